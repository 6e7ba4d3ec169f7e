// The log's journal: records buffered when the program was killed outright
// are appended by the next start, whole, in order and once; a journal whose
// owner runs is left alone; a damaged or foreign one is set aside and named
// in the log, never applied and never a crash.

#include "CrashChildProcess.h"
#include "TracingFixture.h"

#include <Orbalog/TTracing.h>
#include <Orbalog/private/TTextFile.h>
#include <Orbalog/private/TextJournal.h>
#include <Orbalog/private/TraceFormat.h>

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Orbalog;

namespace {

// The numbers of the records "record N" a log holds, in file order.
QList<int> recordsIn(const QByteArray &File)
{
    static const QRegularExpression line(QStringLiteral("^ *\\d+  record (\\d+)\\r$"),
                                         QRegularExpression::MultilineOption);
    QList<int> numbers;
    for (auto match = line.globalMatch(QString::fromUtf8(File)); match.hasNext();)
        numbers << match.next().captured(1).toInt();
    return numbers;
}

QList<int> range(int From, int To)
{
    QList<int> numbers;
    for (int i = From; i < To; ++i)
        numbers << i;
    return numbers;
}

void Run(bool Restart, const QString &FileName = QStringLiteral("Trace.log"))
{
    TTracing tracer;
    tracer.FileName = FileName;
    if (Restart)
        tracer.RestartTrace();
    else
        tracer.StartTrace();
    tracer.Trace(1, "%s", "next run");
    tracer.StopTrace();
}

const QString Journal = QStringLiteral("Trace.log.journal");

} // namespace

class JournalTest : public QObject
{
    Q_OBJECT

    TracingFixture fx;

    // Kills a child holding Records records in its buffer; false when it
    // would not run.
    bool killedHolding(int Records)
    {
        CrashChildProcess child(fx.path(QString()), Records);
        return child.Ready() && child.Kill();
    }

private Q_SLOTS:
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    // 500 records lie in the buffer alone; 5000 overflow it, so that pieces
    // of 64 KiB went out on the way and the last line in the file may be cut.
    void killedMidTurnRecovers_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("restart");
        QTest::newRow("buffered, StartTrace") << 500 << false;
        QTest::newRow("buffered, RestartTrace") << 500 << true;
        QTest::newRow("past the buffer, StartTrace") << 5000 << false;
    }
    void killedMidTurnRecovers()
    {
        QFETCH(int, records);
        QFETCH(bool, restart);
        QVERIFY(killedHolding(records));
        // A line the kill cut counts as recovered.
        const QByteArray left = fx.read("Trace.log");
        const int before = recordsIn(left.left(left.lastIndexOf('\n') + 1)).size();
        QVERIFY(before < records); // without the journal, these were lost
        QVERIFY(QFile::exists(fx.path(Journal)));

        Run(restart);
        const QByteArray log = fx.read("Trace.log");
        QCOMPARE(recordsIn(log), range(0, records));
        const QByteArray recovered = QByteArray::fromStdString(TraceFormat::RecoveredText(records - before));
        // The mark follows the last recovered record, before the new run's banner.
        const qsizetype last = log.indexOf("  record " + QByteArray::number(records - 1) + "\r\n");
        const qsizetype mark = log.indexOf(recovered);
        QVERIFY2(last > 0 && mark > last, qPrintable(QStringLiteral("%1 %2 %3").arg(before).arg(last).arg(mark)));
        QVERIFY(log.indexOf(QByteArray(TTracerEngine::Banner.data()), last) > mark);
        QVERIFY(!QFile::exists(fx.path(Journal)));

        // A second start finds nothing more.
        Run(true);
        const QByteArray again = fx.read("Trace.log");
        QCOMPARE(recordsIn(again), range(0, records));
        QCOMPARE(again.count("records recovered"), 1);
    }

    // The log reached by another spelling of its path (a link in a folder's
    // name) is the same file: its journal is applied, not set aside.
    void sameLogByAnotherPath()
    {
        QVERIFY(killedHolding(500));
        QVERIFY(QFile::link(fx.path(QString()), fx.path(QStringLiteral("via"))));
        Run(true, QStringLiteral("via/Trace.log"));
        QCOMPARE(recordsIn(fx.read("Trace.log")), range(0, 500));
        QVERIFY(!QFile::exists(fx.path(Journal)));
        QVERIFY(!QFile::exists(fx.path(Journal + ".bad")));
    }

    // A killed owner that its parent has not collected yet (a zombie) still
    // answers to its process id, but holds nothing: its journal is applied.
    void uncollectedOwnerCountsAsEnded()
    {
        int out[2];
        QCOMPARE(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const QByteArray folder = QFile::encodeName(fx.path(QString()));
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
        char *argv[]
            = {const_cast<char *>(CRASH_CHILD), const_cast<char *>("hold"), const_cast<char *>("500"), nullptr};
        pid_t pid = 0;
        QCOMPARE(posix_spawn(&pid, CRASH_CHILD, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char ready[6] = {};
        const bool started = ::read(out[0], ready, sizeof ready) == 6;
        ::close(out[0]);
        ::kill(pid, SIGKILL);
        // Ended, and not collected until the check below is done.
        siginfo_t info = {};
        ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
        QVERIFY(started);
        Run(true);
        ::waitpid(pid, nullptr, 0);
        QCOMPARE(recordsIn(fx.read("Trace.log")), range(0, 500));
        QVERIFY(!QFile::exists(fx.path(Journal)));
    }

    // Records that other threads handed over, and the tracer's thread had
    // not yet taken, come back after the buffer's, numbered on, in order.
    void handedOverRecordsRecover()
    {
        CrashChildProcess child(fx.path(QString()), 300, QStringLiteral("handed"));
        QVERIFY(child.Ready() && child.Kill());
        QVERIFY(recordsIn(fx.read("Trace.log")).size() < 100);

        Run(true);
        const QByteArray log = fx.read("Trace.log");
        QCOMPARE(recordsIn(log), range(0, 700));
        QVERIFY(log.contains(QByteArray::fromStdString(TraceFormat::RecoveredText(700))));
        // Numbered on from the records before them, each once.
        QList<int> numbers;
        for (const QByteArray &line : log.split('\n'))
            if (const auto record
                = TraceFormat::ReadRecordLine(line.chopped(line.endsWith('\r') ? 1 : 0).toStdString());
                record && line.contains(" record "))
                numbers << record->Number;
        QCOMPARE(numbers.size(), 700);
        for (int i = 1; i < numbers.size(); ++i)
            QCOMPARE(numbers[i], numbers[i - 1] + 1);
        QVERIFY(!QFile::exists(fx.path(Journal)));
    }

    // The backtrace lives in the journal too: after a kill, and after a crash
    // on a thread that is not the tracer's (whose handler cannot touch the
    // ring), the next start writes it as its block, with the record handed
    // over for it, before the mark of the recovery.
    void backtraceSurvives_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("killed") << "keeps";
        QTest::newRow("crash on another thread") << "thread-segv";
    }
    void backtraceSurvives()
    {
        QFETCH(QString, mode);
        CrashChildProcess child(fx.path(QString()), 20, mode);
        if (mode == "keeps")
            QVERIFY(child.Ready() && child.Kill());
        else
            QVERIFY(child.Crashed());
        QVERIFY(!fx.read("Trace.log").contains("Backtrace"));

        {
            TTracing tracer;
            tracer.FileName = QStringLiteral("Trace.log");
            tracer.BacktraceLevel = 2;
            tracer.BacktraceLines = 10;
            tracer.RestartTrace();
            tracer.StopTrace();
        }
        const QByteArray log = fx.read("Trace.log");
        const qsizetype begin = log.indexOf("------ Backtrace: 6 lines ------\r\n");
        QVERIFY2(begin > 0, log.right(800).constData());
        const QList<QByteArray> lines = log.mid(begin).split('\n').mid(1, 7);
        const char *kept[] = {"record 11", "record 13", "record 15", "record 17", "record 19", "worker 0"};
        for (int i = 0; i < 6; ++i) {
            const std::string text = lines[i].chopped(1).toStdString();
            const auto line = TraceFormat::ReadBacktraceLine(text);
            QVERIFY2(line && line->Message == kept[i], lines[i].constData());
        }
        QCOMPARE(lines[6], QByteArray(TraceFormat::BacktraceEndLine.data()) + '\r');
        QVERIFY(log.indexOf("records recovered after the program ended", begin) > begin);
        QCOMPARE(log.count("------ Backtrace"), 2);
        QCOMPARE(recordsIn(log), QList<int>({0, 2, 4, 6, 8, 10, 12, 14, 16, 18}));
    }

    // A fresh start of an auto reset empties the log by putting a new file
    // in its place: the journal follows it to the new file.
    void journalFollowsAnAutoReset()
    {
        QProcess child;
        child.setWorkingDirectory(fx.path(QString()));
        child.start(QStringLiteral(CRASH_CHILD), {QStringLiteral("resets"), QStringLiteral("5000")});
        QVERIFY(child.waitForStarted(30000) && child.waitForReadyRead(30000));
        QCOMPARE(child.readAllStandardOutput(), QByteArray("ready\n"));
        QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
        QVERIFY(child.waitForFinished(30000));
        const QList<int> left = recordsIn(fx.read("Trace.log"));
        QVERIFY(left.isEmpty() || left.last() < 4999);

        Run(true);
        const QList<int> records = recordsIn(fx.read("Trace.log"));
        // The log holds the run since the last reset, up to the last record.
        QVERIFY(!records.isEmpty() && records.size() < 5000);
        QCOMPARE(records, range(records.first(), 5000));
        QVERIFY(fx.read("Trace.log").contains("records recovered after the program ended"));
    }

    // A start killed while it appended a journal's bytes leaves the journal
    // and a log that ends partway; the next start appends the rest only.
    void interruptedRecoveryRepeatsAndLosesNothing()
    {
        QVERIFY(killedHolding(5000));
        const QByteArray journal = fx.read(Journal);
        const qsizetype before = fx.read("Trace.log").size();
        Run(true);
        const QByteArray whole = fx.read("Trace.log");
        const qsizetype end = whole.indexOf("\r\n", whole.indexOf("  record 4999\r\n") + 2) + 2;
        QVERIFY(end > before);
        for (const qsizetype cut : {before + 1, (before + end) / 2, end - 1, end}) {
            fx.write("Trace.log", whole.left(cut));
            fx.write(Journal, journal);
            Run(true);
            const QByteArray log = fx.read("Trace.log");
            QVERIFY2(log.left(end) == whole.left(end), qPrintable(QString::number(cut)));
            QCOMPARE(recordsIn(log), range(0, 5000));
            QVERIFY(!QFile::exists(fx.path(Journal)));
        }
    }

    // While the process that owns a journal runs, another start leaves it as
    // it is and keeps none of its own.
    void liveJournalIsLeftAlone()
    {
        CrashChildProcess child(fx.path(QString()), 500);
        QVERIFY(child.Ready());
        const QByteArray journal = fx.read(Journal);
        QVERIFY(journal.size() > 4096);
        Run(true);
        QCOMPARE(fx.read(Journal), journal);
        QVERIFY(fx.read("Trace.log")
                    .contains(QByteArray::fromStdString(TraceFormat::JournalInUseText(Journal, child.Pid()))));
        QVERIFY(child.Kill());
        // The other run wrote the log where the journal's bytes belonged:
        // they no longer have their place, so the journal is set aside.
        Run(true);
        QVERIFY(!QFile::exists(fx.path(Journal)));
        QVERIFY(QFile::exists(fx.path(Journal + ".bad")));
        QVERIFY(fx.read("Trace.log").contains("set aside: the file was written by another since"));
    }

    void damagedOrForeignJournalIsSetAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("truncated") << "truncated" << QByteArray("shorter than its header");
        QTest::newRow("garbage") << "garbage" << QByteArray("not a journal");
        QTest::newRow("wrong magic") << "magic" << QByteArray("not a journal");
        QTest::newRow("cut short") << "short" << QByteArray("a layout this version does not read, or cut short");
        QTest::newRow("records handed over cut") << "handed" << QByteArray("a record handed over is cut");
        QTest::newRow("backtrace out of range") << "ring" << QByteArray("its backtrace's bounds are out of range");
        QTest::newRow("another log's") << "foreign" << QByteArray("it belongs to ");
        QTest::newRow("log replaced") << "replaced" << QByteArray("the file at its name is another one now");
    }
    void damagedOrForeignJournalIsSetAside()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, reason);
        QString log = QStringLiteral("Trace.log");
        if (kind == "garbage") {
            QByteArray bytes(4096 + int(TTextFile::BufferSize), '\0');
            for (int i = 0; i < bytes.size(); ++i)
                bytes[i] = char(i * 7 + 3);
            fx.write(Journal, bytes);
        } else {
            QVERIFY(killedHolding(500));
            QByteArray bytes = fx.read(Journal);
            if (kind == "truncated")
                bytes.truncate(100);
            else if (kind == "magic")
                bytes[0] = 'X';
            else if (kind == "short")
                bytes.chop(1);
            else if (kind == "handed" || kind == "ring") {
                // The header's words, changed through the layout's own type.
                auto header = std::make_unique<TJournalHeader>();
                std::memcpy(static_cast<void *>(header.get()), bytes.constData(), sizeof(TJournalHeader));
                if (kind == "handed")
                    header->HandedUsed.store(24);
                else
                    header->BacktraceRing.store(5);
                std::memcpy(bytes.data(), static_cast<const void *>(header.get()), sizeof(TJournalHeader));
            }
            if (kind == "foreign") {
                log = QStringLiteral("Other.log");
                QFile::remove(fx.path(Journal));
            } else if (kind == "replaced") {
                // Made while the old one still exists, so its inode differs.
                fx.write(QStringLiteral("new.log"), "another file\r\n");
                QVERIFY(std::rename(qPrintable(fx.path("new.log")), qPrintable(fx.path(log))) == 0);
            }
            fx.write(log + ".journal", bytes);
        }
        const QByteArray damaged = fx.read(log + ".journal");
        Run(true, log);
        const QByteArray text = fx.read(log);
        QVERIFY2(text.contains("set aside: " + reason), text.constData());
        QCOMPARE(fx.read(log + ".journal.bad"), damaged);
        QVERIFY(!QFile::exists(fx.path(log + ".journal")));
        QVERIFY(text.contains("  next run\r\n"));
        QVERIFY(!text.contains("records recovered"));
    }

    // A link planted at the journal's name, leading to a journal a killed run
    // left elsewhere: never followed, neither to recover from nor to write
    // into; it is set aside like any journal that cannot be read.
    void plantedLinkIsNeitherReadNorWritten()
    {
        QVERIFY(killedHolding(500));
        const QString elsewhere = fx.path("elsewhere.journal");
        QVERIFY(QFile::rename(fx.path(Journal), elsewhere));
        const QByteArray held = fx.read("elsewhere.journal");
        QVERIFY(QFile::link(elsewhere, fx.path(Journal)));
        Run(true);
        const QByteArray text = fx.read("Trace.log");
        QVERIFY2(text.contains("Journal Trace.log.journal set aside: "), text.constData());
        QVERIFY(!text.contains("records recovered"));
        QVERIFY(text.contains("  next run\r\n"));
        QCOMPARE(fx.read("elsewhere.journal"), held);
        QVERIFY(QFileInfo(fx.path(Journal + ".bad")).isSymLink());
    }

    // A run keeps its journal beside the log while it traces, and takes it
    // away when it stops: a record still goes to the file at the end of the turn.
    void journalLivesWithTheRun()
    {
        auto tracer = std::make_unique<TTracing>();
        tracer->StartTrace();
        QVERIFY(QFile::exists(fx.path(Journal)));
        tracer->Trace(1, "record %d", 0);
        QCoreApplication::processEvents();
        QCOMPARE(recordsIn(fx.read("Trace.log")), range(0, 1));
        tracer->StopTrace();
        QVERIFY(!QFile::exists(fx.path(Journal)));
        tracer->StartTrace();
        QVERIFY(QFile::exists(fx.path(Journal)));
        tracer.reset(); // destroyed without stopping: the lines are written, the journal goes
        QVERIFY(!QFile::exists(fx.path(Journal)));
    }
};

QTEST_GUILESS_MAIN(JournalTest)
#include "JournalTest.moc"
