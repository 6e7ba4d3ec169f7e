// The file tracer: paths, the run lifecycle, records, events, accessors and
// I/O failures.

#include "SignalTrail.h"
#include "TracingFixture.h"

#include <Orbalog/Exception.h>
#include <Orbalog/TTracing.h>

#include <QMetaProperty>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/resource.h>
#include <thread>

using namespace Orbalog;

namespace {

// Counts how often each of the tracer's four event handlers runs, so a test can compare calls per
// kind. The handlers keep a pointer to this struct, so it must stay alive while the tracer can
// still fire them.
struct EventCounts
{
    int start = 0, level = 0, error = 0, trace = 0;
    // Assigning the handlers replaces any the tracer already had.
    void attach(TTracing &t)
    {
        t.OnStart = [this](QObject *) { ++start; };
        t.OnLevelChange = [this](QObject *) { ++level; };
        t.OnTraceError = [this](QObject *) { ++error; };
        t.OnTrace = [this](QObject *) { ++trace; };
    }
};

QByteArray banner()
{
    return QByteArray(TTracing::Banner.data(), qsizetype(TTracing::Banner.size()));
}

} // namespace

// Each test slot runs between init and cleanup, and test files are named relative to the fixture;
// fx.path turns such a name into the path the tracer reports.
class TTracingTest : public QObject
{
    Q_OBJECT

    TracingFixture fx;

private Q_SLOTS:
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    // The tracer is given a parent, so owner deletes it when the test returns.
    void defaultsAndPublishedOrder()
    {
        QObject owner;
        auto *tracer = new TTracing(&owner);
        QCOMPARE(tracer->FileName, QStringLiteral("Trace.log"));
        QCOMPARE(tracer->TraceLevel(), quint16(1));
        QCOMPARE(tracer->MaxSizeTrace, 1000000);
        QCOMPARE(tracer->FallBackAfterLine, quint16(100));
        QVERIFY(!tracer->FilesOpen());
        QCOMPARE(TTracing::Banner.size(), std::size_t(80));

        // The designer lists and stores properties in this order.
        const QStringList expected = {"objectName",        "FileName",       "AutoRestart",    "AlwaysCommit",
                                      "DisableOnDate",     "AutoDisabling",  "RestartLevel",   "AutoReset",
                                      "MaxSizeTrace",      "SaveOnError",    "AutoFallBack",   "FallBackLevel",
                                      "FallBackAfterLine", "BacktraceLevel", "BacktraceLines", "TraceLevel"};
        QStringList names;
        const QMetaObject *meta = tracer->metaObject();
        // The loop starts at 0 rather than at propertyOffset, so the inherited objectName comes
        // first in the list.
        for (int i = 0; i < meta->propertyCount(); ++i)
            names << QString::fromLatin1(meta->property(i).name());
        QCOMPARE(names, expected);
        // Writing through the meta-object returns true only when the property accepts the value,
        // and the getter then reflects it.
        QVERIFY(tracer->setProperty("TraceLevel", 3));
        QCOMPARE(tracer->TraceLevel(), quint16(3));
    }

    // An empty name or a bare folder falls back to trace.log. A name without an extension gets
    // .LOG. The error file swaps the extension for .ERR. A dot inside a folder name is not taken
    // as an extension.
    void paths_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << "" << "trace.log" << "trace.ERR";
        QTest::newRow("folder only") << "logs/" << "trace.log" << "trace.ERR";
        QTest::newRow("no extension") << "run" << "run.LOG" << "run.ERR";
        QTest::newRow("default") << "Trace.log" << "Trace.log" << "Trace.ERR";
        QTest::newRow("dot in folder") << "my.dir/run" << "my.dir/run.LOG" << "my.dir/run.ERR";
    }
    void paths()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, log);
        QFETCH(QString, error);
        // Only the "dot in folder" row needs my.dir, but creating it for every row does no harm.
        QDir().mkpath(QStringLiteral("my.dir"));
        TTracing tracer;
        tracer.FileName = fileName;
        tracer.StartTrace();
        QCOMPARE(tracer.TracePath(), fx.path(log));
        QCOMPARE(tracer.ErrorPath(), fx.path(error));
        QCOMPARE(tracer.GetFileName(), fx.path(log));
        QCOMPARE(tracer.FileName, fileName);
        QVERIFY(QFile::exists(fx.path(log)) && QFile::exists(fx.path(error)));
        tracer.StopTrace();
        // The resolved log path is cleared by stopping, while FileName keeps what the user set.
        QVERIFY(tracer.GetFileName().isEmpty());
    }

    void workedExample()
    {
        TTracing tracer;
        EventCounts events;
        events.attach(tracer);
        // The time is read before the start, so the first separator carries dt1.
        const QByteArray dt1 = fx.now();
        tracer.StartTrace();
        // The default trace level is 1, so the level 2 record next is dropped and the level 0
        // record becomes log record 3.
        tracer.Trace(1, "Opening %s", "data.db");
        tracer.Trace(2, "Polling %d", 5);
        fx.advance(1);
        const QByteArray dt2 = fx.now();
        tracer.Trace(0, "Cannot open %s", "data.db");
        tracer.CommitTrace();
        // After a commit, the reported size equals the bytes on disk.
        QCOMPARE(tracer.GetTraceSize(), qint32(fx.read("Trace.log").size()));
        tracer.StopTrace();

        QCOMPARE(fx.read("Trace.log"),
                 crlf({"------  " + dt1 + " ------", "     0  " + banner(), "     1  <<<<<< Start Tracing >>>>>>",
                       "     2  Opening data.db", "------  " + dt2 + " ------", "     3  Cannot open data.db",
                       "     4  <<<<<< End Tracing >>>>>>"}));
        // Each error line shows the error file's own counter and then the log record number, so
        // "2:     3" is the third error line copying log record 3.
        QCOMPARE(fx.read("Trace.ERR"),
                 crlf({"------ ------ " + dt1 + " ------", "     0:     0 " + banner(),
                       "     1:     1 <<<<<< Start Tracing >>>>>>", "------ ------ " + dt2 + " ------",
                       "     2:     3 Cannot open data.db", "     3:     4 <<<<<< End Tracing >>>>>>"}));
        // Records 0 to 4 are the banner, the start marker, two kept records and the end marker.
        // Four of them go to the error file, but only the user's level 0 record counts as an
        // error.
        QCOMPARE(tracer.RecordCount(), 5);
        QCOMPARE(tracer.ErrorLineCount(), 4);
        QCOMPARE(tracer.ErrorCount(), 1);
        QCOMPARE(events.error, 4);
        QCOMPARE(events.trace, 5);
        QCOMPARE(events.level, 1);
        QCOMPARE(events.start, 1);
        // Separator lines count their text and 15, records their message and 8.
        const int expected = 2 * (dt1.size() + 15) + (80 + 8) + (27 + 8) + (15 + 8) + (19 + 8) + (25 + 8);
        QCOMPARE(tracer.GetTraceFileSize(), QString::number(expected));
        QCOMPARE(tracer.GetTraceSize(), 0); // no log path once stopped
    }

    // A positive level is logged when it is at most the trace level, and it is never copied. Level
    // 0 is copied and counted as an error. Other negative levels are logged and copied but not
    // counted. The level 70000 is compared whole, not cut to 16 bits (as 4464 it would pass).
    void levels_data()
    {
        QTest::addColumn<int>("traceLevel");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("logged");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<int>("errors");
        QTest::newRow("ordinary within") << 3 << 3 << true << false << 0;
        QTest::newRow("ordinary above") << 1 << 2 << false << false << 0;
        QTest::newRow("level 0, trace level 0") << 0 << 0 << true << true << 1;
        QTest::newRow("system") << 0 << -1 << true << true << 0;
        QTest::newRow("other negative") << 0 << -7 << true << true << 0;
        QTest::newRow("beyond 16 bits") << 65535 << 70000 << false << false << 0;
    }
    void levels()
    {
        QFETCH(int, traceLevel);
        QFETCH(int, level);
        QFETCH(bool, logged);
        QFETCH(bool, copied);
        QFETCH(int, errors);
        TTracing tracer;
        tracer.SetTraceLevel(quint16(traceLevel));
        tracer.StartTrace();
        EventCounts events;
        // Events are attached after the start, so only the record under test is counted.
        events.attach(tracer);
        const qint32 records = tracer.RecordCount();
        const qint32 errorLines = tracer.ErrorLineCount();
        // The comma expression commits before reading, so logBefore holds what the start wrote.
        const QByteArray logBefore = (tracer.CommitTrace(), fx.read("Trace.log"));
        const QByteArray errBefore = fx.read("Trace.ERR");
        tracer.Trace(level, "record at %d", level);
        tracer.CommitTrace();
        const QByteArray message = "record at " + QByteArray::number(level);
        QCOMPARE(fx.read("Trace.log") == logBefore, !logged);
        if (logged)
            QVERIFY(fx.read("Trace.log").endsWith("     2  " + message + "\r\n"));
        QCOMPARE(fx.read("Trace.ERR") == errBefore, !copied);
        if (copied)
            QVERIFY(fx.read("Trace.ERR").endsWith("     2:     2 " + message + "\r\n"));
        QCOMPARE(tracer.RecordCount(), records + (logged ? 1 : 0));
        QCOMPARE(tracer.ErrorLineCount(), errorLines + (copied ? 1 : 0));
        QCOMPARE(tracer.ErrorCount(), errors);
        QCOMPARE(events.trace, logged ? 1 : 0);
        QCOMPARE(events.error, copied ? 1 : 0);
    }

    void separators()
    {
        TTracing first;
        first.FileName = QStringLiteral("first.log");
        first.StartTrace();
        first.Trace(1, "one");
        first.Trace(1, "two");
        // A second tracer of the process in the same second shares the separator.
        TTracing second;
        second.FileName = QStringLiteral("second.log");
        second.StartTrace();
        // After the clock moves a second, first's next record is preceded by a fresh separator
        // with the new time.
        fx.advance(1);
        const QByteArray later = fx.now();
        first.Trace(1, "three");
        first.StopTrace();
        second.StopTrace();
        const QByteArray log = fx.read("first.log");
        QCOMPARE(log.count("------  "), 2);
        QVERIFY(log.contains("------  " + later + " ------\r\n     4  three\r\n"));
        // The second tracer started in the same second, so its log does not begin with a
        // separator.
        QVERIFY(!fx.read("second.log").startsWith("------"));
        // The error file got nothing in the later second until the end markers.
        QCOMPARE(fx.read("first.ERR").count("------ ------ "), 2);
    }

    void recordText_data()
    {
        QTest::addColumn<QByteArray>("fmt");
        QTest::addColumn<QByteArray>("expected");
        // An embedded CRLF is written unchanged and does not start a new numbered record. "%%"
        // shows that a single-argument Trace still goes through formatting. UTF-8 bytes pass
        // through as they are.
        QTest::newRow("line break kept") << QByteArray("two\r\nlines") << QByteArray("     2  two\r\nlines\r\n");
        QTest::newRow("percent") << QByteArray("100%%") << QByteArray("     2  100%\r\n");
        QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9") << QByteArray("     2  caf\xc3\xa9\r\n");
    }
    void recordText()
    {
        QFETCH(QByteArray, fmt);
        QFETCH(QByteArray, expected);
        TTracing tracer;
        tracer.StartTrace();
        tracer.Trace(1, fmt.toStdString());
        tracer.CommitTrace();
        QVERIFY2(fx.read("Trace.log").endsWith(expected), fx.read("Trace.log").constData());
        // Banner, start marker and the one record: the line break inside it adds no record.
        QCOMPARE(tracer.RecordCount(), 3);
    }

    void wideRecordNumbers()
    {
        TTracing tracer;
        tracer.StartTrace();
        // The loop starts at 2 because the start used 0 and 1, so the last "r" is record 999999.
        for (int i = 2; i < 1000000; ++i)
            tracer.Trace(1, "r");
        const qint32 before = tracer.EstimatedSize();
        tracer.Trace(1, "wide");
        // "wide" becomes record 1000000, whose seven digits overflow the six-wide field. The
        // estimate still adds 8 for the prefix plus the message's 4 bytes.
        QCOMPARE(tracer.EstimatedSize(), before + 4 + 8);
        tracer.CommitTrace();
        QVERIFY(fx.read("Trace.log").endsWith("999999  r\r\n1000000  wide\r\n"));
    }

    // Every event is followed at once by its signal; the level and date
    // properties notify a change of value, however they are set.
    void signalsBesideEvents()
    {
        TTracing tracer;
        SignalTrail<TTracing> trail(tracer);
        using Trail = SignalTrail<TTracing>;
        tracer.StartTrace();
        // The start fires OnStart, then an error copy and a log event for the banner and for the
        // start marker, then a level change even though the level stays the same.
        QCOMPARE(trail.Take(), Trail::Pairs({"OnStart", "OnTraceError", "OnTrace", "OnTraceError", "OnTrace",
                                             "OnLevelChange"})); // the level it had: no change
        tracer.SetTraceLevel(2);
        QCOMPARE(trail.Take(), Trail::Pairs({"OnLevelChange"}) << "TraceLevelChanged 2");
        QVERIFY(tracer.setProperty("TraceLevel", 2));
        QCOMPARE(trail.Take(), Trail::Pairs({"OnLevelChange"}));
        tracer.Trace(2, "shown");
        // Level 3 is above level 2, so it adds nothing.
        tracer.Trace(3, "above the level");
        QCOMPARE(trail.Take(), Trail::Pairs({"OnTrace"}));
        tracer.Trace(0, "error");
        QCOMPARE(trail.Take(), Trail::Pairs({"OnTraceError", "OnTrace"}));
        tracer.TraceBuffer(0, "Dump", "bytes", "abc", 0, 2, 0);
        // A level 0 buffer dump is copied to the error file like a level 0 Trace.
        QCOMPARE(trail.Take(), Trail::Pairs({"OnTraceError", "OnTrace"}));
        tracer.AutoDisabling = true;
        tracer.SetDisableDate(QStringLiteral("01/01/2099"));
        tracer.SetDisableDate(QStringLiteral("01/01/2099"));
        // Setting the same date twice notifies once, and no event handler is involved.
        QCOMPARE(trail.Take(), QStringList{"DisableOnDateChanged 01/01/2099"});

        // A record from another thread: the events and signals come on the
        // tracer's thread, when it takes the record.
        QThread *signalled = nullptr;
        connect(&tracer, &TTracing::Traced, this, [&] { signalled = QThread::currentThread(); });
        // The worker is joined before the check, so nothing was delivered on the worker. Delivery
        // waits until this thread processes events.
        std::thread([&] { tracer.Trace(1, "from a worker"); }).join();
        QCOMPARE(trail.Take(), QStringList());
        QCoreApplication::processEvents();
        QCOMPARE(trail.Take(), Trail::Pairs({"OnTrace"}));
        QCOMPARE(signalled, QThread::currentThread());

        tracer.StopTrace();
        // Stopping writes the end marker, which is copied and then logged.
        QCOMPARE(trail.Take(), Trail::Pairs({"OnTraceError", "OnTrace"}));
        QCOMPARE(NotifySignalOf(tracer, "TraceLevel"), QByteArray("TraceLevelChanged"));
        QCOMPARE(NotifySignalOf(tracer, "DisableOnDate"), QByteArray("DisableOnDateChanged"));
    }

    void formatMismatch()
    {
        TTracing tracer;
        tracer.StartTrace();
        tracer.CommitTrace();
        const QByteArray log = fx.read("Trace.log");
        EventCounts events;
        events.attach(tracer);
        fx.advance(1);
        try {
            // Passed as a string_view, the format is not checked at compile time, so the mismatch
            // surfaces as an exception.
            const std::string_view misfit = "%d items"; // a format from a variable: checked at run time
            tracer.Trace(1, misfit, "seven");
            QFAIL("no exception");
        } catch (const EConvertError &e) {
            QVERIFY2(QByteArray(e.what()).contains("%d items"), e.what());
        }
        // The failed call adds no record and fires no trace event.
        QCOMPARE(tracer.RecordCount(), 2);
        QCOMPARE(events.trace, 0);
        tracer.CommitTrace();
        // Only the separator of the new second may have been written.
        QCOMPARE(fx.read("Trace.log"), log + "------  " + fx.now() + " ------\r\n");
        const std::string_view tooFew = "%s and %s";
        QVERIFY_THROWS_EXCEPTION(EConvertError, tracer.Trace(0, tooFew, "one"));
        // A level 0 call whose format fails adds no error line and is not counted as an error.
        QCOMPARE(tracer.ErrorLineCount(), 2);
        QCOMPARE(tracer.ErrorCount(), 0);
    }

    void outsideRun()
    {
        TTracing tracer;
        EventCounts events;
        events.attach(tracer);
        // Stopping before any start does nothing. Later Trace, TraceBuffer and CommitTrace calls
        // outside a run create no file and fire no event.
        tracer.StopTrace();
        tracer.Trace(0, "ignored");
        tracer.TraceBuffer(0, "c", "b", "abc", 0, 2, 0);
        tracer.CommitTrace();
        QCOMPARE(events.start + events.level + events.error + events.trace, 0);
        QVERIFY(!QFile::exists(fx.path("Trace.log")));
        QCOMPARE(tracer.GetTraceSize(), 0);
        QCOMPARE(tracer.GetTraceFileSize(), QStringLiteral("0"));
    }

    void secondStartDuringRun()
    {
        TTracing tracer;
        tracer.StartTrace();
        tracer.Trace(1, "first run");
        tracer.FileName = QStringLiteral("other.log");
        // A start during a run reports the new path, but it renumbers from 0 into the files
        // already open.
        tracer.StartTrace();
        tracer.Trace(1, "second run");
        QCOMPARE(tracer.TracePath(), fx.path("other.log"));
        tracer.StopTrace();
        // The files opened by the first start are still the ones written.
        QVERIFY(!QFile::exists(fx.path("other.log")));
        const QByteArray log = fx.read("Trace.log");
        QVERIFY(!log.contains("first run"));
        QVERIFY(log.contains("     2  second run\r\n"));
        // The count is banner, start, "second run" and end. The first run's record is not in the
        // log.
        QCOMPARE(tracer.RecordCount(), 4);
    }

    void restart()
    {
        {
            TTracing tracer;
            // With no log on disk, RestartTrace writes the Start marker, and the count 4 covers
            // banner, start, "one" and end.
            tracer.RestartTrace(); // no log yet: a start
            tracer.Trace(1, "one");
            tracer.StopTrace();
            QVERIFY(fx.read("Trace.log").contains("<<<<<< Start Tracing >>>>>>"));
            QCOMPARE(tracer.RecordCount(), 4);

            const qint32 size = qint32(fx.read("Trace.log").size());
            tracer.RestartTrace();
            // The estimate begins from the existing file's size and then adds the banner (80+8)
            // and the Restart marker (29+8).
            QCOMPARE(tracer.EstimatedSize(), size + (80 + 8) + (29 + 8)); // from the disk, then the banner and marker
            tracer.Trace(1, "two");
            tracer.StopTrace();
            const QByteArray log = fx.read("Trace.log");
            // The earlier contents are kept, and numbering continues after the end marker (3) with
            // 4, 5 and 6.
            QVERIFY(log.startsWith("------  "));
            QVERIFY(log.contains("     3  <<<<<< End Tracing >>>>>>\r\n     4  " + banner()
                                 + "\r\n     5  <<<<<< Restart Tracing >>>>>>\r\n     6  two\r\n"));
            QVERIFY(fx.read("Trace.ERR").contains("     2:     3 <<<<<< End Tracing >>>>>>\r\n     3:     4 "));
        }
        // A new tracer restarting an existing log numbers from 0 again.
        TTracing fresh;
        // The estimate of a fresh tracer has only the banner and the Restart marker, so its count
        // is 2.
        fresh.RestartTrace();
        QCOMPARE(fresh.RecordCount(), 2);
        fresh.StopTrace();
    }

    void levelChangeAlwaysFires()
    {
        TTracing tracer;
        int fired = 0;
        tracer.OnLevelChange = [&](QObject *sender) {
            QCOMPARE(sender, &tracer);
            ++fired;
        };
        // OnLevelChange fires on every set, even when the value is unchanged. The sender passed to
        // it is the tracer itself.
        tracer.SetTraceLevel(tracer.TraceLevel());
        QVERIFY(tracer.setProperty("TraceLevel", 1));
        QCOMPARE(fired, 2);
    }

    void startHandlerAbortsStart()
    {
        TTracing tracer;
        tracer.OnStart = [](QObject *) { throw EOrbalogError("refused"); };
        // The handler's exception propagates out of StartTrace before any file is created.
        QVERIFY_THROWS_EXCEPTION(EOrbalogError, tracer.StartTrace());
        QVERIFY(!tracer.FilesOpen());
        QVERIFY(!QFile::exists(fx.path("Trace.log")));
    }

    void diskSpace()
    {
        TTracing tracer;
        // The disk space is returned as a decimal string. Before a start it refers to the current
        // folder's volume, and after the start to the log's folder.
        QVERIFY(tracer.GetDiskSpace().toLongLong() > 0); // the current folder's volume
        QDir().mkpath(QStringLiteral("logs"));
        tracer.FileName = QStringLiteral("logs/app.log");
        tracer.StartTrace();
        QVERIFY(tracer.GetDiskSpace().toLongLong() > 0);
        tracer.StopTrace();
    }

    void destroyDuringRunKeepsRecords()
    {
        {
            TTracing tracer;
            tracer.StartTrace();
            tracer.Trace(1, "buffered record");
        }
        const QByteArray log = fx.read("Trace.log");
        QVERIFY(log.endsWith("     2  buffered record\r\n"));
        QVERIFY(!log.contains("End Tracing"));
    }

    void createFailures_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("missing folder") << "missing/app.log";
        QTest::newRow("folder is a file") << "plain/app.log";
    }
    void createFailures()
    {
        QFETCH(QString, fileName);
        // Writing a plain file named "plain" makes "plain/app.log" impossible to create.
        fx.write(QStringLiteral("plain"), "not a folder");
        TTracing tracer;
        tracer.FileName = fileName;
        try {
            tracer.StartTrace();
            QFAIL("no exception");
        } catch (const EInOutError &e) {
            // The message contains the full failing path, and the code is non-zero.
            QVERIFY2(QString::fromUtf8(e.what()).contains(fx.path(fileName)), e.what());
            QVERIFY(e.ErrorCode() != 0);
        }
        // The paths stay assigned: once the cause is gone a start succeeds.
        QVERIFY(tracer.FilesOpen());
        QFile::remove(fx.path("plain"));
        // This creates "missing", or "plain" again as a folder now that the file is gone.
        QVERIFY(QDir().mkpath(ExtractDir(fileName)));
        tracer.StartTrace();
        tracer.Trace(1, "recovered");
        tracer.StopTrace();
        QVERIFY(fx.read(fileName).contains("     2  recovered\r\n"));
    }

    void fullDevice()
    {
        // Writes through this link fail because the device is full.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), fx.path("full.log")));
        TTracing tracer;
        tracer.FileName = QStringLiteral("full.log");
        // With AlwaysCommit, the start's first writes are flushed at once, so the failure surfaces
        // inside StartTrace.
        tracer.AlwaysCommit = true;
        try {
            tracer.StartTrace();
            QFAIL("no exception");
        } catch (const EInOutError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(fx.path("full.log")), e.what());
        }
        // The files still point at the full device, so stopping throws too.
        QVERIFY_THROWS_EXCEPTION(EInOutError, tracer.StopTrace());
        // With the cause gone, the next start writes a clean log.
        QFile::remove(fx.path("full.log"));
        tracer.StartTrace();
        tracer.StopTrace();
        QVERIFY(fx.read("full.log").contains("<<<<<< End Tracing >>>>>>"));
    }

    void fileSizeLimit()
    {
        struct rlimit old;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process.
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = old;
        // 300 bytes is too little for the start lines plus twenty records.
        limited.rlim_cur = 300;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        TTracing tracer;
        tracer.AlwaysCommit = true;
        bool raised = false;
        try {
            tracer.StartTrace();
            for (int i = 0; i < 20; ++i)
                tracer.Trace(1, "filling the log %d", i);
        } catch (const EInOutError &e) {
            raised = QString::fromUtf8(e.what()).contains(fx.path("Trace.log"));
        }
        // The limit and the signal handler are restored before the checks, so a failing check
        // cannot leave them in place.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        QVERIFY(raised);
        // The file never grows past the limit.
        QVERIFY(fx.read("Trace.log").size() <= 300);
    }

private:
    // Returns the part before the first '/', or the whole name when it has none.
    static QString ExtractDir(const QString &fileName) { return fileName.section(QLatin1Char('/'), 0, 0); }
};

QTEST_GUILESS_MAIN(TTracingTest)
#include "TTracingTest.moc"
