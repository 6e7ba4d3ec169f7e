// The backtrace: records above the trace level and within the backtrace level
// kept in a ring, written as one block before an error record or at
// DumpBacktrace, and nothing of it while it is off.

#include <Orbalog/TTracing.h>
#include <Orbalog/private/TraceFormat.h>

#include "TracingFixture.h"

#include <QProcess>
#include <QTest>

#include <cstdlib>
#include <new>
#include <thread>

#include <AllocationCounter.h>

using namespace Orbalog;

namespace {

std::string_view View(const QByteArray &Bytes)
{
    return {Bytes.constData(), std::size_t(Bytes.size())};
}

// The log read back through the format unit, a token a line: "n message" for
// a record, "[n" and "]" for a block's ends, "| message" for a kept line.
// Separators, the lines of a dump after its header, and the records of the
// start and of the end are left out.
QByteArrayList Tokens(const QByteArray &Log)
{
    QByteArrayList tokens;
    for (QByteArray line : Log.split('\n')) {
        line.chop(1);
        const std::string_view text = View(line);
        if (const auto record = TraceFormat::ReadRecordLine(text)) {
            QByteArray message(record->Message.data(), qsizetype(record->Message.size()));
            if (message.startsWith("TraceBuffer: ")) // a dump's header, without the address
                message.truncate(message.indexOf('['));
            if (record->Number >= 2 && !message.startsWith("<<<<<<"))
                tokens << QByteArray::number(record->Number) + ' ' + message;
        } else if (const auto count = TraceFormat::ReadBacktraceBegin(text))
            tokens << '[' + QByteArray::number(*count);
        else if (TraceFormat::IsBacktraceEnd(text))
            tokens << "]";
        else if (const auto kept = TraceFormat::ReadBacktraceLine(text))
            tokens << "| " + QByteArray(kept->Message.data(), qsizetype(kept->Message.size()));
        else if (!line.isEmpty() && !TraceFormat::SeparatorText(text) && !TraceFormat::IsDumpLine(text))
            tokens << "? " + line;
    }
    return tokens;
}

} // namespace

class BacktraceTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { F.setUp(); }
    void cleanup() { F.tearDown(); }

    void keepsTheRecordsBeforeAnError_data();
    void keepsTheRecordsBeforeAnError();
    void blockHasEachLineWithItsTime();
    void dumpBacktraceWritesAndEmpties();
    void keepingARecordAllocatesNothing();
    void keepsRecordsOfOtherThreads();
    void crashWritesTheBacktrace();

private:
    TracingFixture F;
};

void BacktraceTest::keepsTheRecordsBeforeAnError_data()
{
    QTest::addColumn<int>("traceLevel");
    QTest::addColumn<int>("backtraceLevel");
    QTest::addColumn<int>("backtraceLines");
    QTest::addColumn<QByteArrayList>("records"); // "level message"
    QTest::addColumn<QByteArrayList>("log");

    const QByteArrayList levels{"1 a", "2 b", "3 c", "4 d", "0 error"};
    QTest::newRow("off by default") << 1 << 0 << 0 << levels << QByteArrayList{"2 a", "3 error"};
    QTest::newRow("level without lines") << 1 << 3 << 0 << levels << QByteArrayList{"2 a", "3 error"};
    QTest::newRow("lines without level") << 1 << 0 << 5 << levels << QByteArrayList{"2 a", "3 error"};
    QTest::newRow("window above the trace level")
        << 1 << 3 << 10 << levels << QByteArrayList{"2 a", "[2", "| b", "| c", "]", "3 error"};
    QTest::newRow("backtrace level under the trace level")
        << 2 << 1 << 10 << levels << QByteArrayList{"2 a", "3 b", "4 error"};
    QTest::newRow("ring wraps round") << 0 << 5 << 3 << QByteArrayList{"1 a", "2 b", "1 c", "3 d", "1 e", "0 error"}
                                      << QByteArrayList{"[3", "| c", "| d", "| e", "]", "2 error"};
    QTest::newRow("emptied by the error")
        << 1 << 2 << 4 << QByteArrayList{"2 a", "0 first", "0 second", "2 b", "1 c", "0 third"}
        << QByteArrayList{"[1", "| a", "]", "2 first", "3 second", "4 c", "[1", "| b", "]", "5 third"};
    QTest::newRow("error dump") << 1 << 2 << 4 << QByteArrayList{"2 a", "0 dump"}
                                << QByteArrayList{"[1", "| a", "]", "2 TraceBuffer: dump"};
    QTest::newRow("system records call for nothing") << 1 << 2 << 4 << QByteArrayList{"2 a", "-1 system", "0 error"}
                                                     << QByteArrayList{"2 system", "[1", "| a", "]", "3 error"};
}

void BacktraceTest::keepsTheRecordsBeforeAnError()
{
    QFETCH(int, traceLevel);
    QFETCH(int, backtraceLevel);
    QFETCH(int, backtraceLines);
    QFETCH(QByteArrayList, records);
    QFETCH(QByteArrayList, log);

    TTracing tracer;
    tracer.SetTraceLevel(quint16(traceLevel));
    tracer.BacktraceLevel = quint16(backtraceLevel);
    tracer.BacktraceLines = quint16(backtraceLines);
    tracer.StartTrace();
    for (const QByteArray &record : records) {
        const qsizetype blank = record.indexOf(' ');
        const QByteArray message = record.mid(blank + 1);
        if (message == "dump")
            tracer.TraceBuffer(record.left(blank).toInt(), "TraceBuffer", "dump", nullptr, 0, -1, 0);
        else
            tracer.Trace(record.left(blank).toInt(), "%s", message.constData());
    }
    tracer.StopTrace();
    QCOMPARE(Tokens(F.read(QStringLiteral("Trace.log"))), log);
    // The error file has no block.
    QVERIFY(!F.read(QStringLiteral("Trace.ERR")).contains("Backtrace"));
}

// Byte for byte: the block between the error's separator and the record
// before, each kept line under the time it was traced at.
void BacktraceTest::blockHasEachLineWithItsTime()
{
    TTracing tracer;
    tracer.BacktraceLevel = 2;
    tracer.BacktraceLines = 8;
    const QByteArray t1 = F.now();
    tracer.StartTrace();
    tracer.Trace(2, "Reading %d bytes", 12);
    F.advance(1);
    const QByteArray t2 = F.now();
    tracer.Trace(2, "Short read");
    F.advance(1);
    const QByteArray t3 = F.now();
    tracer.Trace(0, "Cannot parse header");
    tracer.StopTrace();
    QCOMPARE(
        F.read(QStringLiteral("Trace.log")),
        crlf({"------  " + t1 + " ------", "     0  " + QByteArray(TTracerEngine::Banner.data()),
              "     1  <<<<<< Start Tracing >>>>>>", "------ Backtrace: 2 lines ------",
              "      | " + t1 + " | Reading 12 bytes", "      | " + t2 + " | Short read", "------ Backtrace end ------",
              "------  " + t3 + " ------", "     2  Cannot parse header", "     3  <<<<<< End Tracing >>>>>>"}));
}

void BacktraceTest::dumpBacktraceWritesAndEmpties()
{
    TTracing tracer;
    tracer.BacktraceLevel = 3;
    tracer.BacktraceLines = 2;
    tracer.DumpBacktrace(); // outside a run: nothing, no failure
    tracer.StartTrace();
    tracer.DumpBacktrace(); // an empty ring writes no block
    tracer.Trace(3, "kept");
    tracer.DumpBacktrace();
    tracer.DumpBacktrace(); // emptied by the first
    tracer.Trace(1, "written");
    tracer.Trace(2, "kept again");
    tracer.BacktraceLines = 3; // a new size drops what was kept
    tracer.Trace(2, "after the change");
    tracer.DumpBacktrace();
    tracer.StopTrace();
    QCOMPARE(Tokens(F.read(QStringLiteral("Trace.log"))),
             (QByteArrayList{"[1", "| kept", "]", "2 written", "[1", "| after the change", "]"}));

    // A start empties what the run before kept.
    tracer.StartTrace();
    tracer.Trace(2, "of the first run");
    tracer.StartTrace();
    tracer.Trace(0, "error");
    tracer.StopTrace();
    QCOMPARE(Tokens(F.read(QStringLiteral("Trace.log"))), (QByteArrayList{"2 error"}));
}

void BacktraceTest::keepingARecordAllocatesNothing()
{
    TTracing tracer;
    tracer.BacktraceLevel = 2;
    tracer.BacktraceLines = 4;
    tracer.StartTrace();
    const QByteArray long_(2000, 'x'); // cut to the kept line's limit
    tracer.Trace(2, "%s", long_.constData());
    tracer.Trace(2, "Reading %d of %s", 1, "data.db");
    const long before = AllocationCounter::Count;
    for (int i = 0; i < 10; ++i) {
        tracer.Trace(2, "Reading %d of %s", i, "data.db");
        tracer.Trace(2, "%s", long_.constData());
    }
    const long kept = AllocationCounter::Count - before;
    tracer.Trace(0, "error");
    tracer.StopTrace();
    QCOMPARE(kept, 0L);
    const QByteArrayList log = Tokens(F.read(QStringLiteral("Trace.log")));
    QCOMPARE(log.size(), 7);
    QCOMPARE(log[0], QByteArray("[4"));
    QCOMPARE(log[3], QByteArray("| Reading 9 of data.db"));
    QCOMPARE(log[4].size(), qsizetype(TraceFormat::BacktraceLineLimit) - qsizetype(F.now().size()) - 9);
}

// Records handed over from another thread are kept like the tracer's own, in
// their order, when the tracer's thread takes them.
void BacktraceTest::keepsRecordsOfOtherThreads()
{
    TTracing tracer;
    tracer.BacktraceLevel = 2;
    tracer.BacktraceLines = 3;
    tracer.StartTrace();
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i)
            tracer.Trace(2, "worker %d", i);
    });
    worker.join();
    tracer.Trace(0, "error");
    tracer.StopTrace();
    QCOMPARE(Tokens(F.read(QStringLiteral("Trace.log"))),
             (QByteArrayList{"[3", "| worker 2", "| worker 3", "| worker 4", "]", "2 error"}));
}

// A crash on the tracer's thread: the records of the turn under way, then the
// newest kept lines as a block at the log's end.
void BacktraceTest::crashWritesTheBacktrace()
{
    QProcess child;
    child.setWorkingDirectory(F.path(QString()));
    child.start(QStringLiteral(CRASH_CHILD), {QStringLiteral("backtrace"), QStringLiteral("20")});
    QVERIFY(child.waitForFinished(30000));
    QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0,
             child.readAllStandardError().constData());
    QByteArrayList expected;
    for (int i = 0; i < 20; i += 2)
        expected << QByteArray::number(2 + i / 2) + " record " + QByteArray::number(i);
    expected << "[5";
    for (int i = 11; i < 20; i += 2)
        expected << "| record " + QByteArray::number(i);
    expected << "]";
    QCOMPARE(Tokens(F.read(QStringLiteral("Trace.log"))), expected);

    // The block went through the log's journal like any line: the next start
    // finds it in the log already, and appends nothing twice.
    const QByteArray crashed = F.read(QStringLiteral("Trace.log"));
    TTracing tracer;
    tracer.RestartTrace();
    tracer.StopTrace();
    const QByteArray log = F.read(QStringLiteral("Trace.log"));
    QVERIFY(log.startsWith(crashed));
    QVERIFY2(!log.mid(crashed.size()).contains("Journal") && !log.mid(crashed.size()).contains("recovered"),
             log.mid(crashed.size()).constData());
    QVERIFY(!QFile::exists(F.path(TraceFormat::JournalName(QStringLiteral("Trace.log")))));
}

QTEST_GUILESS_MAIN(BacktraceTest)
#include "BacktraceTest.moc"
