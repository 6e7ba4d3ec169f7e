// What the engine promises beyond the file formats: records that survive a
// crash, records from any thread, an auto reset that recovers from a passing
// failure, a log kept when its copy cannot be made, and a trace path that
// allocates nothing once warm.

#include "FaultyFiles.h"
#include "ThreadedRecords.h"
#include "TracingFixture.h"

#include <Orbalog/Exception.h>
#include <Orbalog/TTracing.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <stdexcept>
#include <thread>

using namespace Orbalog;

// Counts the heap blocks a thread takes while its Counting flag is set.
namespace {
thread_local bool Counting = false;
std::atomic<long> Allocations{0};
} // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);

void *malloc(std::size_t Size)
{
    if (Counting)
        ++Allocations;
    return __libc_malloc(Size);
}

void *calloc(std::size_t Count, std::size_t Size)
{
    if (Counting)
        ++Allocations;
    return __libc_calloc(Count, Size);
}

void *realloc(void *Block, std::size_t Size)
{
    if (Counting)
        ++Allocations;
    return __libc_realloc(Block, Size);
}
}
constexpr bool CanCountAllocations = true;
#else
constexpr bool CanCountAllocations = false;
#endif

namespace {

// The numbers of the records "record N" a file holds, in file order. Log
// lines read "%6d  record N", error-file lines "%6d:%6d record N".
QList<int> recordsIn(const QByteArray &File)
{
    static const QRegularExpression line(QStringLiteral("^ *\\d+(?:: *\\d+ |  )record (\\d+)\\r$"),
                                         QRegularExpression::MultilineOption);
    QList<int> numbers;
    for (auto match = line.globalMatch(QString::fromUtf8(File)); match.hasNext();)
        numbers << match.next().captured(1).toInt();
    return numbers;
}

QList<int> range(int From, int To, int Step = 1)
{
    QList<int> numbers;
    for (int i = From; i < To; i += Step)
        numbers << i;
    return numbers;
}

// Counts the events posted to the tracer's own children: its posted work.
class PostedWorkCounter : public QObject
{
public:
    explicit PostedWorkCounter(QObject *Tracer)
        : FTracer(Tracer)
    {
        qApp->installEventFilter(this);
    }
    ~PostedWorkCounter() override { qApp->removeEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched->parent() == FTracer && Event->type() >= QEvent::User)
            ++Count;
        return false;
    }

private:
    QObject *FTracer;
};

} // namespace

class TTracerEngineTest : public QObject
{
    Q_OBJECT

    TracingFixture fx;

private Q_SLOTS:
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    // ---- records that survive a crash ------------------------------------------

    void errorAndSystemRecordsGoOutAtOnce_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("dump");
        QTest::newRow("error") << 0 << false;
        QTest::newRow("system") << -1 << false;
        QTest::newRow("error dump") << 0 << true;
        QTest::newRow("system dump") << -1 << true;
    }
    void errorAndSystemRecordsGoOutAtOnce()
    {
        QFETCH(int, level);
        QFETCH(bool, dump);
        TTracing tracer;
        tracer.StartTrace();
        tracer.Trace(1, "buffered");
        QVERIFY(!fx.read("Trace.log").contains("buffered"));
        // Read before any flush and before the event loop turns.
        if (dump)
            tracer.TraceBuffer(level, "urgent", "frame", "abcd", 0, 3, 0);
        else
            tracer.Trace(level, "urgent");
        const QByteArray log = fx.read("Trace.log");
        QVERIFY(log.contains("     2  buffered\r\n"));
        QVERIFY(log.contains("     3  urgent"));
        if (dump)
            QVERIFY(log.endsWith(" abcd\r\n"));
        const bool copied = level == 0 || !dump; // a system dump has no error copy
        QCOMPARE(fx.read("Trace.ERR").contains(":     3 urgent") || fx.read("Trace.ERR").contains(":     3  urgent"),
                 copied);
    }

    void othersGoOutAtTheEndOfTheTurn()
    {
        TTracing tracer;
        tracer.StartTrace();
        PostedWorkCounter posted(&tracer);
        for (int i = 0; i < 1000; ++i)
            tracer.Trace(1, "record %d", i);
        QVERIFY(recordsIn(fx.read("Trace.log")).isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(posted.Count, 1); // one flush for the whole turn
        QCOMPARE(recordsIn(fx.read("Trace.log")), range(0, 1000));
        QCoreApplication::processEvents();
        QCOMPARE(posted.Count, 1); // and none for a turn without records
    }

    void crashKeepsTheRecords_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("SIGSEGV") << "segv";
        QTest::newRow("abort") << "abort";
        QTest::newRow("exception out of a slot") << "throw";
        QTest::newRow("kill -9 after the event loop turned") << "kill";
    }
    void crashKeepsTheRecords()
    {
        QFETCH(QString, mode);
        QProcess child;
        child.setWorkingDirectory(fx.path(QString()));
        child.start(QStringLiteral(CRASH_CHILD), {mode, QStringLiteral("500")});
        QVERIFY(child.waitForStarted());
        if (mode == "kill") {
            QVERIFY(child.waitForReadyRead(30000));
            QCOMPARE(child.readAllStandardOutput(), QByteArray("ready\n"));
            QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
        }
        QVERIFY(child.waitForFinished(30000));
        // A crash, or under the sanitizers their report and a failing exit.
        QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0,
                 child.readAllStandardError().constData());
        QCOMPARE(recordsIn(fx.read("Trace.log")), range(0, 500));
        QCOMPARE(recordsIn(fx.read("Trace.ERR")), range(9, 500, 10));
        QVERIFY(fx.read("Trace.log").startsWith("------  "));
    }

    // The handler that was there before runs after the flush; an application
    // that opts out keeps its crash handling untouched (and its buffered
    // records are lost to the crash, as without Orbalog's handlers).
    void crashHandlingChainsOrStaysAway_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("said");
        QTest::addColumn<int>("kept");
        QTest::newRow("handler of the application's own") << "chain" << QByteArray("own handler\n") << 500;
        QTest::newRow("opted out") << "optout" << QByteArray("untouched\n") << 0;
    }
    void crashHandlingChainsOrStaysAway()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, said);
        QFETCH(int, kept);
        QProcess child;
        child.setWorkingDirectory(fx.path(QString()));
        child.start(QStringLiteral(CRASH_CHILD), {mode, QStringLiteral("500")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.readAllStandardOutput(), said);
        if (mode == "chain")
            QCOMPARE(child.exitCode(), 7);
        else
            QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        QCOMPARE(recordsIn(fx.read("Trace.log")).size(), kept);
        QVERIFY(fx.read("Trace.log").contains("  <<<<<< Start Tracing >>>>>>\r\n"));
    }

    // ---- records from any thread -----------------------------------------------

    void recordsFromAnyThread()
    {
        TTracing tracer;
        tracer.StartTrace();
        TraceFromThreads(tracer, 4, 100000);
        tracer.StopTrace();
        CheckThreadedLog(fx.read("Trace.log"), 4, 100000);
    }

    void otherThreadsFormatAndCopyTheirRecords()
    {
        TTracing tracer;
        tracer.StartTrace();
        const void *address = nullptr;
        bool misfitRaisedThere = false;
        std::thread worker([&] {
            try {
                const std::string_view misfit = "%d";
                tracer.Trace(1, misfit, "not a number");
            } catch (const EConvertError &) {
                misfitRaisedThere = true;
            }
            const char frame[4] = {'w', 'x', 'y', 'z'};
            address = frame;
            tracer.TraceBuffer(1, "Frame", "local", frame, 0, 3, 1); // gone once the call returns
        });
        worker.join();
        QVERIFY(misfitRaisedThere);
        tracer.StopTrace();
        const QByteArray log = fx.read("Trace.log");
        QVERIFY(!log.contains("not a number"));
        const QByteArray hex
            = QByteArray::number(quintptr(address), 16).toUpper().rightJustified(2 * sizeof(void *), '0');
        QVERIFY2(log.contains("     2  Frame: local[" + hex + "]\r\n"), log.constData());
        QVERIFY(log.contains("           0-[77|78 79 7A]"));
    }

    void failureOfAHandedOverRecordReachesTheTracersThread()
    {
        TTracing tracer;
        tracer.StartTrace();
        bool refuse = true;
        tracer.OnTrace = [&](QObject *) {
            if (refuse)
                throw std::runtime_error("handler refused");
        };
        std::thread([&] { tracer.Trace(1, "from a worker"); }).join();
        QCoreApplication::processEvents(); // the record is written, the handler raises
        refuse = false;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, tracer.Trace(1, "next on the tracer's thread"));
        tracer.Trace(1, "and then as usual");
        tracer.StopTrace();
        QCOMPARE(fx.read("Trace.log").count("from a worker"), 1);
        QVERIFY(fx.read("Trace.log").contains("     3  and then as usual\r\n"));
    }

    void movedTracerWorksOnItsNewThread()
    {
        QThread thread;
        thread.start();
        auto *tracer = new TTracing;
        tracer->StartTrace();
        tracer->moveToThread(&thread);
        tracer->Trace(1, "handed over from the old thread");
        QMetaObject::invokeMethod(
            tracer,
            [tracer] {
                tracer->Trace(1, "on the new thread");
                tracer->StopTrace();
                delete tracer;
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
        const QByteArray log = fx.read("Trace.log");
        QVERIFY2(log.contains("     2  handed over from the old thread\r\n     3  on the new thread\r\n"),
                 log.constData());
    }

    // ---- faults ----------------------------------------------------------------

    void autoResetRecoversFromAPassingFailure_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("closeFails"); // one close refused
        QTest::addColumn<bool>("openFails"); // every open refused until the cause is gone
        QTest::addColumn<int>("recordsRaising"); // the cause goes after so many
        QTest::addColumn<int>("errorCode");
        QTest::newRow("log close fails") << QByteArray("Trace.log") << true << false << 1 << EIO;
        QTest::newRow("log re-create fails") << QByteArray("Trace.log") << false << true << 1 << EMFILE;
        QTest::newRow("error file re-create fails for a while")
            << QByteArray("Trace.ERR") << false << true << 3 << EMFILE;
    }
    void autoResetRecoversFromAPassingFailure()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, closeFails);
        QFETCH(bool, openFails);
        QFETCH(int, recordsRaising);
        QFETCH(int, errorCode);
        TTracing tracer;
        tracer.AutoReset = true;
        tracer.MaxSizeTrace = 400;
        tracer.StartTrace();
        FaultyFiles faults;
        faults.Match = file;
        faults.CloseFailures = closeFails ? 1 : 0;
        faults.OpenFailures = openFails ? 1000000 : 0;
        int raised = 0;
        for (int i = 0; i < 40; ++i) {
            try {
                tracer.Trace(1, "record %d", i);
            } catch (const EInOutError &e) {
                QCOMPARE(e.ErrorCode(), errorCode);
                QVERIFY2(QByteArray(e.what()).contains(file), e.what());
                if (++raised == recordsRaising)
                    faults.OpenFailures = 0; // the cause is gone
            }
        }
        // The record that crossed the limit raised (it is in the old log), and
        // each record while the cause lasted; then tracing went on.
        QCOMPARE(raised, recordsRaising);
        QVERIFY(tracer.FilesOpen());
        tracer.StopTrace();
        const QByteArray log = fx.read("Trace.log");
        QVERIFY(log.contains("     0  " + QByteArray(TTracing::Banner.data(), 80)));
        QVERIFY2(log.contains("  record 39\r\n"), log.constData());
    }

    void logIsKeptWhenItsCopyCannotBeMade()
    {
        TTracing tracer;
        tracer.AutoReset = true;
        tracer.SaveOnError = true;
        tracer.MaxSizeTrace = 2000;
        tracer.StartTrace();
        {
            FaultyFiles faults;
            faults.Match = "Trace";
            faults.RenameErrno = EROFS; // the folder will take no new name
            tracer.Trace(0, "the error worth keeping");
            for (int i = 0; i < 400; ++i)
                tracer.Trace(1, "record %d", i);
            tracer.CommitTrace();
        }
        QVERIFY(!QFile::exists(fx.path("Trace0.log")));
        const QByteArray kept = fx.read("Trace.log");
        QVERIFY(kept.contains("the error worth keeping"));
        QCOMPARE(recordsIn(kept), range(0, 400));
        QVERIFY(kept.count("<<<<<< Start Tracing >>>>>>") > 2); // fresh starts went on at its end
        // Once the folder allows it, the next reset makes the copy of it all.
        const int before = tracer.RecordCount();
        while (tracer.RecordCount() >= before)
            tracer.Trace(1, "after %d", tracer.RecordCount());
        tracer.StopTrace();
        const QByteArray copy = fx.read("Trace0.log");
        QVERIFY(copy.contains("the error worth keeping"));
        QCOMPARE(recordsIn(copy), range(0, 400));
        QVERIFY(!fx.read("Trace.log").contains("worth keeping"));
    }

    // ---- no allocation once warm -----------------------------------------------

    void tracingAllocatesNothing()
    {
        if (!CanCountAllocations)
            QSKIP("the sanitizers keep their own heap");
        TTracing tracer;
        tracer.StartTrace();
        const std::string text(300, 't');
        const auto traceSome = [&](int Count) {
            for (int i = 0; i < Count; ++i) {
                tracer.Trace(1, "record %d of %s", i, text);
                tracer.Trace(2, "filtered %d", i);
            }
        };
        traceSome(1000);
        Allocations = 0;
        Counting = true;
        traceSome(20000); // several buffers' worth
        Counting = false;
        QCOMPARE(Allocations.load(), 0L);

        // A thread that traces steadily: its first rounds find the room.
        std::atomic<int> round{0}, taken{0};
        long workerAllocations = -1;
        std::thread worker([&] {
            for (int r = 1; r <= 4; ++r) {
                while (taken.load() < r - 1)
                    std::this_thread::yield();
                Counting = r == 4;
                traceSome(1000);
                Counting = false;
                round = r;
            }
            workerAllocations = Allocations.load();
        });
        for (int r = 1; r <= 4; ++r) {
            while (round.load() < r)
                std::this_thread::yield();
            QCoreApplication::processEvents();
            taken = r;
        }
        worker.join();
        QCOMPARE(workerAllocations, 0L);
        tracer.StopTrace();
        QCOMPARE(tracer.RecordCount(), 2 + 21000 + 4000 + 1);
    }
};

QTEST_GUILESS_MAIN(TTracerEngineTest)
#include "TTracerEngineTest.moc"
