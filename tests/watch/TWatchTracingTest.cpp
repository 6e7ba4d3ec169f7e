// The watch tracer: a text control that traces like the file tracer and
// shows the newest records.

#include "SignalTrail.h"
#include "ThreadedRecords.h"
#include "TracingFixture.h"

#include <Orbalog/Exception.h>
#include <Orbalog/MessageHandler.h>
#include <Orbalog/TComponent.h>
#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/TWatchTracing.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QMetaProperty>
#include <QScrollBar>
#include <QTest>

#include <thread>

using namespace Orbalog;

namespace {

// Copies every line of a TTraceLines into a QStringList, so whole displays compare in one
// QCOMPARE.
QStringList lines(const TTraceLines &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list.Line(i);
    return out;
}

// Reads the tracer's Banner as Latin-1 with its explicit size.
QString banner()
{
    return QString::fromLatin1(TWatchTracing::Banner.data(), qsizetype(TWatchTracing::Banner.size()));
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    // Counts Paint events, then returns false so the viewport still paints.
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

} // namespace

// Each test gets a fresh TracingFixture, whose clock (now, advance) and folder (path, read, write)
// the tracer's files and stamps go through.
class TWatchTracingTest : public QObject
{
    Q_OBJECT

    TracingFixture fx;

    // The separator the tracer writes at a start, built from the fixture's clock; taken just
    // before StartTrace, it matches the separator written at that moment.
    QString sep() { return QStringLiteral("------  ") + QString::fromUtf8(fx.now()) + QStringLiteral(" ------"); }

private Q_SLOTS:
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    // Checks the control's layout, its defaults and its published properties.
    void control()
    {
        QWidget form;
        form.resize(400, 300);
        auto *watch = new TWatchTracing(&form);
        form.show();
        // Compared again after the resize, so the control follows its parent's size.
        QCOMPARE(watch->geometry(), form.contentsRect()); // fills its parent
        form.resize(500, 200);
        QCOMPARE(watch->geometry(), form.contentsRect());
        QVERIFY(QFontInfo(watch->font()).fixedPitch());
        QCOMPARE(watch->font().pointSize(), 9);
        QCOMPARE(watch->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(watch->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(watch->TraceLevel(), quint16(0));
        QCOMPARE(watch->WatchLevel(), quint16(0));
        QCOMPARE(watch->LinesStored, quint16(100));
        QVERIFY(watch->AutoScroll() && watch->ShowTrace && !watch->ShowOnStart);

        // Names the properties in declaration order; the loop starts past the property count of
        // TTraceMemo's superclass, so it lists TTraceMemo's properties and TWatchTracing's own.
        const QStringList published = {
            "Align",         "FileName",          "ShowOnStart",    "AutoRestart",    "AlwaysCommit", "DisableOnDate",
            "AutoDisabling", "RestartLevel",      "AutoReset",      "MaxSizeTrace",   "SaveOnError",  "AutoFallBack",
            "FallBackLevel", "FallBackAfterLine", "BacktraceLevel", "BacktraceLines", "LinesStored",  "TraceLevel",
            "WatchLevel",    "ShowTrace",         "AutoScroll"};
        const QMetaObject *meta = watch->metaObject();
        QStringList names;
        for (int i = TTraceMemo::staticMetaObject.superClass()->propertyCount(); i < meta->propertyCount(); ++i)
            names << QString::fromLatin1(meta->property(i).name());
        QCOMPARE(names, published);
        // Align is set through the meta-object system with a plain int.
        QVERIFY(watch->setProperty("Align", int(TTraceMemo::alNone)));
        QCOMPARE(watch->Align(), TTraceMemo::alNone);
    }

    // Each event followed at once by its signal, the watch level's setter
    // included; the level, scrolling and date properties notify a change.
    void signalsBesideEvents()
    {
        TWatchTracing watch;
        SignalTrail<TWatchTracing> trail(watch);
        using Trail = SignalTrail<TWatchTracing>;
        // The second call, with the same value, still fires OnLevelChange but not
        // WatchLevelChanged, giving event, signal, event.
        watch.SetWatchLevel(2);
        watch.SetWatchLevel(2);
        QCOMPARE(trail.Take(), Trail::Pairs({"OnLevelChange"})
                                   << "WatchLevelChanged 2" << Trail::Pairs({"OnLevelChange"}));
        watch.StartTrace(); // loads the settings, which set both levels again
        QCOMPARE(trail.Take(), Trail::Pairs({"OnLevelChange", "OnLevelChange", "OnStart", "OnTraceError", "OnTrace",
                                             "OnTraceError", "OnTrace", "OnLevelChange"}));
        watch.SetTraceLevel(3);
        watch.Trace(3, "shown and logged");
        watch.Trace(0, "error");
        QCOMPARE(trail.Take(), Trail::Pairs({"OnLevelChange"})
                                   << "TraceLevelChanged 3" << Trail::Pairs({"OnTrace", "OnTraceError", "OnTrace"}));
        // Two false calls give one signal, since only a change notifies.
        watch.SetAutoScroll(false);
        watch.SetAutoScroll(false);
        watch.SetAutoScroll(true);
        QCOMPARE(trail.Take(), (QStringList{"AutoScrollChanged false", "AutoScrollChanged true"}));
        watch.StopTrace();
        QCOMPARE(trail.Take(), Trail::Pairs({"OnTraceError", "OnTrace"}));
        // Each property's notify signal is named as the property plus "Changed".
        for (const char *property : {"TraceLevel", "WatchLevel", "AutoScroll", "DisableOnDate"})
            QCOMPARE(NotifySignalOf(watch, property), QByteArray(property) + "Changed");
    }

    void workedExample()
    {
        TWatchTracing watch;
        // With watch level 2 and trace level 1, a level-2 record is shown but not logged, level 1
        // is shown and logged, and level 3 is neither. Each shown number is that of the next
        // logged record, so "Polling" shows 2 and then "Opening" is logged as record 2.
        watch.SetWatchLevel(2);
        watch.SetTraceLevel(1);
        const QString dt1 = sep();
        watch.StartTrace();
        watch.Trace(2, "Polling %d", 5);
        watch.Trace(1, "Opening %s", "data.db");
        watch.Trace(3, "Ignored");
        QCOMPARE(lines(watch.Lines()), (QStringList{dt1, "     0  " + banner(), "     1  <<<<<< Start Tracing >>>>>>",
                                                    "     2  Polling 5", "     2  Opening data.db"}));
        watch.CommitTrace();
        QCOMPARE(fx.read("Trace.log"), crlf({dt1.toUtf8(), "     0  " + banner().toUtf8(),
                                             "     1  <<<<<< Start Tracing >>>>>>", "     2  Opening data.db"}));
    }

    // Qt's messages, from this thread and a worker, shown and logged.
    void qtMessagesShownAndLogged()
    {
        TWatchTracing watch;
        watch.StartTrace();
        watch.SetTraceLevel(1);
        watch.SetWatchLevel(2);
        // The handler is installed after StartTrace and removed before the last qWarning, which is
        // therefore not traced.
        InstallMessageHandler(watch);
        qWarning("from the GUI thread");
        // The worker is joined, and processEvents lets its message reach the display through the
        // tracer's thread.
        std::thread([] { qCritical("from a worker"); }).join();
        QCoreApplication::processEvents();
        UninstallMessageHandler();
        qWarning("not traced");
        // mid(3) skips the separator, the banner and the start marker.
        const QStringList shown = lines(watch.Lines()).mid(3);
        QCOMPARE(shown, (QStringList{"     2  Warning: from the GUI thread", "     3  Critical: from a worker"}));
        watch.StopTrace();
        QVERIFY(fx.read("Trace.log")
                    .contains("     2  Warning: from the GUI thread\r\n     3  Critical: from a worker\r\n"));
        QVERIFY(fx.read("Trace.ERR").contains("     2:     3 Critical: from a worker\r\n"));
    }

    void errorsShowInTheLogForm()
    {
        TWatchTracing watch;
        watch.StartTrace();
        watch.Trace(0, "Cannot open %s", "data.db");
        // A level-0 record is shown in the ordinary display form and also ends the error file.
        QCOMPARE(watch.Lines().Line(watch.Lines().Count() - 1), QStringLiteral("     2  Cannot open data.db"));
        watch.CommitTrace();
        QVERIFY(fx.read("Trace.ERR").endsWith("     2:     2 Cannot open data.db\r\n"));
    }

    void holdList()
    {
        TWatchTracing watch;
        watch.SetWatchLevel(5);
        watch.SetTraceLevel(5);
        watch.StartTrace();
        watch.SetAutoScroll(false);
        watch.SetAutoScroll(false); // the same value: nothing
        // Holding keeps at most LinesStored (100) lines: of 150 records the first 50 are dropped,
        // so the oldest kept is "held 50", numbered 52 after the banner (0) and the start marker
        // (1).
        for (int i = 0; i < 150; ++i)
            watch.Trace(1, "held %d", i);
        QCOMPARE(watch.Lines().Count(), 3); // separator, banner, start marker
        QCOMPARE(watch.HoldLines().Count(), 100);
        QCOMPARE(watch.HoldLines().Line(0), QStringLiteral("    52  held 50"));
        // Resuming moves all 100 held lines into the display, giving 3 + 100 = 103; the next Trace
        // trims the display to 100, with "next" numbered 152.
        watch.SetAutoScroll(true);
        QCOMPARE(watch.HoldLines().Count(), 0);
        QCOMPARE(watch.Lines().Count(), 103);
        QCOMPARE(watch.Lines().Line(3), QStringLiteral("    52  held 50"));
        watch.Trace(1, "next");
        QCOMPARE(watch.Lines().Count(), 100);
        QCOMPARE(watch.Lines().Line(99), QStringLiteral("   152  next"));
    }

    void startWhileHolding()
    {
        TWatchTracing watch;
        watch.SetWatchLevel(5);
        watch.SetTraceLevel(5);
        watch.StartTrace();
        watch.Trace(1, "shown");
        watch.SetAutoScroll(false);
        watch.Trace(1, "held");
        watch.RestartTrace(); // keeps the display
        // The separator, banner, start marker and "shown" make 4; RestartTrace leaves them.
        QCOMPARE(watch.Lines().Count(), 4);
        watch.StartTrace(); // clears it; the new banner is held behind the older lines
        QCOMPARE(watch.Lines().Count(), 0);
        QStringList held = lines(watch.HoldLines());
        // "held" keeps its number 3, and the new start marker comes last, behind it.
        QCOMPARE(held.first(), QStringLiteral("     3  held"));
        QCOMPARE(held.last(), QStringLiteral("     1  <<<<<< Start Tracing >>>>>>"));
        watch.SetAutoScroll(true);
        QCOMPARE(lines(watch.Lines()), held);
    }

    void linesStoredZero()
    {
        TWatchTracing watch;
        // With LinesStored 0, the start shows nothing. While holding, neither a record nor a dump
        // is kept, and the line shown earlier stays.
        watch.LinesStored = 0;
        watch.StartTrace();
        QCOMPARE(watch.Lines().Count(), 0);
        watch.LinesStored = 100;
        watch.Trace(0, "kept on display");
        watch.LinesStored = 0;
        watch.SetAutoScroll(false);
        watch.Trace(0, "trimmed away");
        watch.TraceBuffer(0, "Dump", "d", "abc", 0, 2, 0);
        QCOMPARE(watch.HoldLines().Count(), 0);
        QCOMPARE(lines(watch.Lines()), QStringList{"     2  kept on display"});
    }

    void notShown_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("ShowTrace off") << false;
        QTest::newRow("control hidden") << true;
    }
    // Either ShowTrace off or a hidden control stops records from reaching the display, but the
    // log still gets them.
    void notShown()
    {
        QFETCH(bool, hidden);
        QWidget form;
        auto *watch = new TWatchTracing(&form);
        form.show();
        watch->SetWatchLevel(9);
        watch->SetTraceLevel(9);
        watch->StartTrace();
        watch->SetAutoScroll(false);
        watch->Trace(1, "held");
        watch->SetAutoScroll(true);
        // The separator, banner, start marker and the resumed "held" line make 4.
        QCOMPARE(watch->Lines().Count(), 4);
        if (hidden)
            watch->hide();
        else
            watch->ShowTrace = false;
        watch->LinesStored = 2;
        watch->Trace(1, "not shown");
        QCOMPARE(watch->Lines().Count(), 4); // Trace neither shows nor trims
        watch->TraceBuffer(1, "Dump", "d", "abc", 0, 2, 0);
        QCOMPARE(watch->Lines().Count(), 2); // a dump still trims
        watch->CommitTrace();
        QVERIFY(fx.read("Trace.log").contains("  not shown\r\n"));
    }

    void dumpBatch()
    {
        QWidget form;
        auto *watch = new TWatchTracing(&form);
        form.show();
        // processEvents settles the shown form before tracing starts.
        QCoreApplication::processEvents();
        watch->SetWatchLevel(5);
        watch->LinesStored = 10;
        watch->StartTrace();
        int changes = 0;
        // OnChange is set after StartTrace, so only the dump's changes are counted.
        watch->Lines().OnChange = [&] { ++changes; };
        QByteArray block(40 * 16, 'q');
        fx.advance(1);
        // 640 bytes dumped in one call give a single OnChange, and the display is then trimmed to
        // LinesStored 10.
        watch->TraceBuffer(1, "Block", "b", block.constData(), 0, int(block.size()) - 1, 0);
        QCOMPARE(changes, 1); // one batch
        QCOMPARE(watch->Lines().Count(), 10);
        QVERIFY(watch->Lines().Line(9).startsWith(QStringLiteral("          27- 71")));
        // Shown, not logged: the same lines, and the number of the next logged record.
        watch->SetTraceLevel(0);
        watch->LinesStored = 100;
        watch->Lines().Clear();
        watch->TraceBuffer(3, "Shown", "s", block.constData(), 0, -1, 0);
        QCOMPARE(watch->Lines().Count(), 3);
        QVERIFY(watch->Lines().Line(0).startsWith(QStringLiteral("     2  Shown: s[")));
        watch->CommitTrace();
        QVERIFY(!fx.read("Trace.log").contains("Shown"));
    }

    // The records kept before an error reach the display as they reach the
    // log: the same block, at the same place, before what called for it.
    void backtraceShownAsLogged_data()
    {
        QTest::addColumn<int>("trigger"); // 0: an error record, 1: an error dump, 2: DumpBacktrace
        QTest::addColumn<bool>("autoScroll");
        QTest::newRow("error record") << 0 << true;
        QTest::newRow("error record, holding") << 0 << false;
        QTest::newRow("error dump") << 1 << true;
        QTest::newRow("error dump, holding") << 1 << false;
        QTest::newRow("DumpBacktrace") << 2 << true;
    }
    void backtraceShownAsLogged()
    {
        QFETCH(int, trigger);
        QFETCH(bool, autoScroll);
        TWatchTracing watch;
        watch.SetTraceLevel(1);
        // BacktraceLevel 3 keeps the last BacktraceLines (3) level-3 records that were not logged,
        // so of "kept 0" to "kept 4" the block holds 2, 3 and 4.
        watch.BacktraceLevel = 3;
        watch.BacktraceLines = 3;
        watch.StartTrace();
        watch.SetAutoScroll(autoScroll);
        watch.Trace(1, "logged");
        for (int i = 0; i < 5; ++i) {
            // Advancing the clock gives each kept record its own stamp.
            fx.advance(1);
            watch.Trace(3, "kept %d", i);
        }
        fx.advance(1);
        if (trigger == 0)
            watch.Trace(0, "failed");
        else if (trigger == 1)
            watch.TraceBuffer(0, "Reply", "r", "abc", 0, 2, 1);
        else
            watch.DumpBacktrace();
        watch.CommitTrace();

        // Splitting on CRLF leaves an empty last element, because the log ends in CRLF.
        const QStringList logged = QString::fromUtf8(fx.read("Trace.log")).split(QStringLiteral("\r\n"));
        // The header line gives the count; the block's first line is "kept 2" and its end line is
        // 4 lines on.
        const qsizetype begin = logged.indexOf(QStringLiteral("------ Backtrace: 3 lines ------"));
        QVERIFY(begin >= 0);
        QVERIFY(logged[begin + 1].endsWith(QStringLiteral(" | kept 2")));
        QCOMPARE(logged[begin + 4], QStringLiteral("------ Backtrace end ------"));
        // The lines from the block's header to the end of the log; the display or hold list must
        // end with exactly these lines, so the block and what triggered it appear in the same
        // place and order.
        const QStringList fromBlock = logged.mid(begin, logged.size() - 1 - begin); // the last is empty

        const QStringList shown = lines(autoScroll ? watch.Lines() : watch.HoldLines());
        const qsizetype at = shown.indexOf(fromBlock.first());
        QVERIFY2(at >= 0, qPrintable(shown.join(QLatin1Char('\n'))));
        QCOMPARE(shown.mid(at), fromBlock);
    }

    void autoResetFromTrace_data()
    {
        QTest::addColumn<bool>("autoScroll");
        QTest::newRow("scrolling") << true;
        QTest::newRow("holding") << false;
    }
    void autoResetFromTrace()
    {
        QFETCH(bool, autoScroll);
        TWatchTracing watch;
        watch.SetWatchLevel(1);
        watch.SetTraceLevel(1);
        watch.AutoReset = true;
        // A 250-byte limit makes a few records fill the log; once RecordCount is back at 2 after
        // the reset, only the banner and start marker are logged.
        watch.MaxSizeTrace = 250;
        watch.StartTrace();
        watch.SetAutoScroll(autoScroll);
        for (int i = 0; i < 50; ++i) {
            watch.Trace(1, "filling the log, record %d", i);
            if (watch.RecordCount() == 2)
                break; // reset
        }
        if (autoScroll) {
            QCOMPARE(lines(watch.Lines()), (QStringList{"     0  " + banner(), "     1  <<<<<< Start Tracing >>>>>>"}));
        } else {
            // Holding: the restart cleared the display, and the third-from-last held line is still
            // a record from before the reset.
            QVERIFY(watch.HoldLines().Line(watch.HoldLines().Count() - 3).contains("filling the log"));
            QCOMPARE(watch.Lines().Count(), 0);
        }
    }

    void autoResetFromDump_data()
    {
        QTest::addColumn<bool>("autoScroll");
        QTest::newRow("scrolling") << true;
        QTest::newRow("holding") << false;
    }
    void autoResetFromDump()
    {
        QFETCH(bool, autoScroll);
        TWatchTracing watch;
        watch.SetWatchLevel(1);
        watch.SetTraceLevel(1);
        watch.AutoReset = true;
        // A 400-byte limit lets this one 64-byte dump cause the reset.
        watch.MaxSizeTrace = 400;
        watch.StartTrace();
        watch.SetAutoScroll(autoScroll);
        const QByteArray block(64, 'd');
        watch.TraceBuffer(1, "Dump", "d", block.constData(), 0, 63, 0);
        const QStringList start = {"     0  " + banner(), "     1  <<<<<< Start Tracing >>>>>>"};
        // Scrolling, the fresh start shows first and the held dump moves in
        // below it; holding, the start's lines are held behind the dump.
        const QStringList shown = lines(autoScroll ? watch.Lines() : watch.HoldLines());
        // The count adds the 2 start lines to 8 dump lines.
        QCOMPARE(shown.size(), 2 + 1 + 3 + 4);
        const QStringList dump = autoScroll ? shown.mid(2) : shown.mid(0, 8);
        QCOMPARE(autoScroll ? shown.mid(0, 2) : shown.mid(8), start);
        QVERIFY(dump.at(0).startsWith(QStringLiteral("------  ")));
        QVERIFY(dump.at(1).startsWith(QStringLiteral("     2  Dump: d[")));
        if (autoScroll) {
            QCOMPARE(watch.HoldLines().Count(), 0);
        } else {
            QCOMPARE(watch.Lines().Count(), 0); // the start cleared it
        }
        watch.CommitTrace();
        // The dump that caused the reset is absent from the new log.
        QVERIFY(!fx.read("Trace.log").contains("Dump"));
    }

    void sharedDisplaySeparators()
    {
        TWatchTracing first, second;
        first.FileName = QStringLiteral("first.log");
        second.FileName = QStringLiteral("second.log");
        first.StartTrace();
        second.StartTrace();
        // Only the first tracer's display begins with a separator; the second's begins with its
        // banner.
        QVERIFY(first.Lines().Line(0).startsWith(QStringLiteral("------")));
        QCOMPARE(second.Lines().Line(0), "     0  " + banner());
    }

    void settingsWinAtEveryStart()
    {
        QDir().mkpath(fx.path("config"));
        const QString section = QCoreApplication::applicationName();
        // The settings file has a section named after the application; its values replace the
        // FileName and levels set in code when StartTrace loads them.
        fx.write(QStringLiteral("config/ORBALOG.INI"),
                 QStringLiteral("[%1]\nFileName=stored.log\nShowOnStart=1\nTraceLevel=3\nWatchLevel=4\n")
                     .arg(section)
                     .toUtf8());
        TWatchTracing watch;
        int levelChanges = 0;
        watch.OnLevelChange = [&](QObject *) { ++levelChanges; };
        watch.FileName = QStringLiteral("design.log");
        watch.StartTrace();
        QCOMPARE(watch.FileName, QStringLiteral("stored.log"));
        QCOMPARE(watch.TracePath(), fx.path("stored.log"));
        QVERIFY(watch.ShowOnStart);
        QCOMPARE(watch.WatchLevel(), quint16(4));
        // The trace level, then the watch level, then the start applying the level make three
        // OnLevelChange calls.
        QCOMPARE(levelChanges, 3); // trace level, watch level, then the start applies the level
        watch.SetTraceLevel(1);
        // RestartTrace loads the settings again, so the stored trace level 3 replaces the 1 set
        // just before.
        watch.RestartTrace();
        QCOMPARE(watch.TraceLevel(), quint16(3));
        watch.StopTrace();

        watch.SetWatchLevel(7);
        // Saved here and loaded into a fresh tracer, the watch level comes back under the same
        // application name.
        watch.Save();
        TWatchTracing other;
        other.Load();
        QCOMPARE(other.WatchLevel(), quint16(7));
        QCOMPARE(other.GetAppName(), section);
    }

    void rejectedDateStopsTheStart()
    {
        QDir().mkpath(fx.path("config"));
        const QString yesterday = QString::fromStdString(DateToStr(Date() - 1));
        // With AutoDisabling on and DisableOnDate set to the day before, StartTrace throws
        // EConvertError with this message, before OnStart fires and before any file is opened.
        fx.write(QStringLiteral("config/ORBALOG.INI"), QStringLiteral("[%1]\nAutoDisabling=1\nDisableOnDate=%2\n")
                                                           .arg(QCoreApplication::applicationName(), yesterday)
                                                           .toUtf8());
        TWatchTracing watch;
        bool started = false;
        watch.OnStart = [&](QObject *) { started = true; };
        try {
            watch.StartTrace();
            QFAIL("no exception");
        } catch (const EConvertError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), yesterday + " is not a valid Date");
        }
        QVERIFY(!started);
        QVERIFY(!watch.FilesOpen());
        QVERIFY(!QFile::exists(fx.path("Trace.log")));
    }

    void narrowFallBackCounter()
    {
        TWatchTracing watch;
        watch.AutoFallBack = true;
        watch.FallBackAfterLine = 65535;
        watch.FallBackLevel = 0;
        watch.SetTraceLevel(1);
        // ShowTrace off keeps the long loops from filling the display.
        watch.ShowTrace = false;
        watch.StartTrace();
        int falls = 0;
        // Set after StartTrace, so the start's level changes are not counted.
        watch.OnLevelChange = [&](QObject *) { ++falls; };
        for (int i = 0; i < 65534; ++i)
            watch.Trace(1, "x");
        QCOMPARE(watch.LinesSinceFallBack(), 0); // 2 + 65534 wrapped
        // Even after 70000 more records, no fallback changes the level.
        for (int i = 0; i < 70000; ++i)
            watch.Trace(1, "x");
        QCOMPARE(falls, 0);
        QCOMPARE(watch.TraceLevel(), quint16(1));
    }

    // Records from four threads: written and shown by the tracer's thread.
    void recordsFromAnyThread()
    {
        TWatchTracing watch;
        watch.SetTraceLevel(1);
        watch.SetWatchLevel(1);
        watch.StartTrace();
        // Four threads with 100000 records each; CheckThreadedLog checks the log, and the display
        // must hold exactly LinesStored lines, ending in the end marker.
        TraceFromThreads(watch, 4, 100000);
        watch.StopTrace();
        const QByteArray log = fx.read("Trace.log");
        CheckThreadedLog(log, 4, 100000);
        QCOMPARE(watch.Lines().Count(), int(watch.LinesStored));
        const QString last = watch.Lines().Line(watch.Lines().Count() - 1);
        QVERIFY2(last.endsWith(QLatin1String("  <<<<<< End Tracing >>>>>>")), qPrintable(last));
        for (int i = 0; i < watch.Lines().Count(); ++i) {
            const QByteArray shown = watch.Lines().Line(i).toUtf8();
            // Every shown line other than a separator must be a whole log line, bounded by "\n"
            // before it and CRLF after it.
            QVERIFY2(shown.startsWith("------") || log.contains("\n" + shown + "\r\n"), shown.constData());
        }
    }

    void designModeOnlyHoldsValues()
    {
        QWidget form;
        // In design mode StartTrace opens no file and writes nothing.
        SetDesigning(&form, true);
        auto *watch = new TWatchTracing(&form);
        watch->StartTrace();
        QVERIFY(!watch->FilesOpen());
        QVERIFY(!QFile::exists(fx.path("Trace.log")));
    }

    void selectAndCopy()
    {
        TWatchTracing watch;
        watch.show();
        watch.StartTrace();
        watch.Trace(0, "copied line");
        // Ctrl+A then Ctrl+C copies every display line, joined by '\n'.
        QTest::keyClick(&watch, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&watch, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), lines(watch.Lines()).join('\n'));
        // Shift+Up from the end selects the last line's text and the line before's end.
        QTest::keyClick(&watch, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&watch, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(&watch, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("     2  copied line"));
    }

    // The display reads as the viewer reads the log: UTF-8 where the bytes
    // are valid, character by character, Latin-1 (C1 as U+FFFD) where not,
    // tabs to eight columns, control bytes as their pictures.
    void mixedBytesReadAsInTheViewer()
    {
        TWatchTracing watch;
        watch.StartTrace();
        watch.Trace(0, "%s", "caf\xC3\xA9 \xFF \x85\tend \x01 \xF0\x9F\x98\x80 \xE2\x82");
        watch.CommitTrace();
        const int last = watch.Lines().Count() - 1;
        QCOMPARE(watch.Lines().Line(last),
                 QString::fromUtf16(u"     2  caf\u00e9 \u00ff \ufffd        end \u2401 \U0001F600 \u00e2\ufffd"));
        // A viewer reads the committed log, and each of its printable lines must equal the display
        // line with the same index.
        TTextFileViewer viewer;
        viewer.SetFileName(fx.path("Trace.log"));
        viewer.SetIsOpen(true);
        // CountLines runs first, so LineCount is known synchronously.
        viewer.CountLines();
        QCOMPARE(viewer.LineCount(), watch.Lines().Count());
        for (int i = 0; i <= last; ++i)
            QCOMPARE(watch.Lines().Line(i), viewer.PrintableLine(i, 1024));
        // Copied, the tab and the control byte are themselves again.
        QTest::keyClick(&watch, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&watch, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(&watch, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(),
                 QString::fromUtf16(u"     2  caf\u00e9 \u00ff \ufffd\tend \u0001 \U0001F600 \u00e2\ufffd"));
    }

    void paintsOncePerTurnAndShowsTheNewest()
    {
        QWidget form;
        form.resize(520, 220);
        auto *watch = new TWatchTracing(&form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        watch->SetWatchLevel(1);
        watch->StartTrace();
        QCoreApplication::processEvents();
        PaintCounter counter;
        // The filter is installed after the start's events have been processed.
        watch->viewport()->installEventFilter(&counter);
        for (int i = 0; i < 500; ++i)
            watch->Trace(1, "record %d of the burst", i);
        // The 500 records run with no turn of the event loop, so nothing is painted yet.
        QCOMPARE(counter.paints, 0); // nothing painted while the burst runs
        QScrollBar *bar = watch->verticalScrollBar();
        // Polled until the scroll range covers every line and the bar sits at the end.
        QTRY_COMPARE(bar->maximum() + bar->pageStep(), watch->Lines().Count());
        QTRY_COMPARE(bar->value(), bar->maximum());
        QTest::qWait(50);
        // One paint for the burst (and at most one left from the start's lines).
        QVERIFY2(counter.paints >= 1 && counter.paints <= 2, qPrintable(QString::number(counter.paints)));

        // Under a steady flood the screen catches up some sixty times a second,
        // not at every turn of the loop.
        QElapsedTimer clock;
        clock.start();
        counter.paints = 0;
        // Floods for up to 300 ms, with an event loop turn after every 20 records.
        for (int turn = 0; turn < 2000 && clock.elapsed() < 300; ++turn) {
            for (int i = 0; i < 20; ++i)
                watch->Trace(1, "flood %d", i);
            QCoreApplication::processEvents();
        }
        // The bound allows one paint per 16 ms of run time, about sixty a second, plus 2 extra.
        QVERIFY2(counter.paints <= clock.elapsed() / 16 + 2, qPrintable(QString::number(counter.paints)));
        QTRY_COMPARE(watch->Lines().Line(watch->Lines().Count() - 1), QStringLiteral("     2  flood 19"));
        QTRY_COMPARE(bar->value(), bar->maximum());
        // Saves a screenshot only when the environment variable names a folder.
        const QString dir = QString::fromLocal8Bit(qgetenv("ORBALOG_SCREENSHOTS"));
        if (!dir.isEmpty())
            form.grab().save(dir + QStringLiteral("/watch-tracer-burst.png"));
    }

    void readerScrolledUpKeepsTheLines()
    {
        QWidget form;
        form.resize(400, 150);
        auto *watch = new TWatchTracing(&form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        watch->SetWatchLevel(1);
        watch->SetTraceLevel(1);
        watch->StartTrace();
        for (int i = 0; i < 60; ++i)
            watch->Trace(1, "line %d", i);
        QScrollBar *bar = watch->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 40);
        QCOMPARE(bar->value(), bar->maximum());
        // 60 records plus the separator, banner and start marker make 63, so the next ten records
        // trim ten old lines.
        watch->LinesStored = 63;
        bar->setValue(40); // the reader looks at older lines
        const QString top = watch->Lines().Line(40);
        for (int i = 60; i < 70; ++i)
            watch->Trace(1, "line %d", i); // ten more, and ten old ones trimmed away
        QCOMPARE(watch->Lines().Count(), 63);
        // The scroll value moves with the trim, so the row at the top still shows the same text.
        QTRY_COMPARE(watch->Lines().Line(bar->value()), top);
        // Back at the maximum, the view follows new lines again.
        bar->setValue(bar->maximum()); // back at the end: following again
        watch->Trace(1, "newest");
        QTRY_COMPARE(bar->value(), bar->maximum());
        QCOMPARE(bar->maximum() + bar->pageStep(), watch->Lines().Count());
    }

    // A few records on a small form, saved for a person to look at when
    // ORBALOG_SCREENSHOTS names a folder.
    void smallFormScreenshot()
    {
        QWidget form;
        form.setWindowTitle(QStringLiteral("Watch tracer"));
        form.resize(560, 200);
        auto *watch = new TWatchTracing(&form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        watch->SetTraceLevel(2);
        watch->SetWatchLevel(2);
        watch->StartTrace();
        watch->Trace(1, "Connecting to %s:%d", "files.example.org", 2121);
        watch->Trace(2, "  block %d, %u bytes", 0, 4096u);
        watch->Trace(0, "Transfer failed: server said %d", 426);
        const unsigned char reply[] = "426 Connection closed\r\n";
        // A 23-byte reply, offsets 0 to 22, dumped alongside a few ordinary records.
        watch->TraceBuffer(2, "Server reply", "reply", reply, 0, 22, 4);
        QTRY_COMPARE(watch->verticalScrollBar()->value(), watch->verticalScrollBar()->maximum());
        QTRY_VERIFY(watch->verticalScrollBar()->isVisible() && watch->horizontalScrollBar()->isVisible());
        const QImage shot = form.grab().toImage();
        QVERIFY(!shot.isNull());
        const QString dir = QString::fromLocal8Bit(qgetenv("ORBALOG_SCREENSHOTS"));
        if (!dir.isEmpty())
            shot.save(dir + QStringLiteral("/watch-tracer.png"));
    }
};

// Creates the QApplication and runs each private slot, with each _data row as its own case.
QTEST_MAIN(TWatchTracingTest)
#include "TWatchTracingTest.moc"
