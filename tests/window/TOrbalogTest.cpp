// The window tracer component: its properties and operations act on the
// watch tracer of the window ViewTracing designates at the moment of the
// call; its window's life, and several components at once.

#include "TracingFixture.h"

#include <Orbalog/Exception.h>
#include <Orbalog/MessageHandler.h>
#include <Orbalog/TComponent.h>
#include <Orbalog/TOrbalog.h>
#include <Orbalog/TViewTracing.h>
#include <Orbalog/TWatchTracing.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMetaProperty>
#include <QPointer>
#include <QTest>

#include <array>
#include <memory>

using namespace Orbalog;

namespace {

// Copies the tracer's lines, index 0 up to Count() - 1, into a QStringList so that tests can
// compare, join or search them with Qt's own calls; an empty line list gives an empty QStringList.
QStringList Lines(const TTraceLines &List)
{
    QStringList out;
    for (int i = 0; i < List.Count(); ++i)
        out << List.Line(i);
    return out;
}

// Dereferences the watch tracer of whatever window the global ViewTracing points at when it is
// called, not when the component was made. It needs ViewTracing to be set, so call it only while a
// component or window is alive.
TWatchTracing &Watch()
{
    return *ViewTracing->KXWatchTracing;
}

} // namespace

class TOrbalogTest : public QObject
{
    Q_OBJECT

    TracingFixture fx;

    // Writes the settings file that StartTrace and RestartTrace read. It creates the config folder
    // under the fixture's directory first, then writes a [Demo] header with CRLF before Section.
    // Section must supply its own key=value lines, each ending in CRLF, as the callers do.
    void StoreSettings(const QByteArray &Section)
    {
        QDir().mkpath(fx.path(QStringLiteral("config")));
        fx.write(QStringLiteral("config/ORBALOG.INI"), "[Demo]\r\n" + Section);
    }
    // Tomorrow in DateToStr's format, the form the date setters and the settings file accept. It
    // is worked out again at each call, so it always matches the tracer's own idea of today.
    QString Tomorrow() { return QString::fromStdString(DateToStr(Date() + 1)); }

private Q_SLOTS:
    // StoreSettings writes under [Demo], the display name set here once before any test; the tests
    // that read stored settings expect the component to find them under that name.
    void initTestCase() { QGuiApplication::setApplicationDisplayName(QStringLiteral("Demo")); }
    void init() { fx.setUp(); }
    void cleanup()
    {
        // Each test must have destroyed every component it made and, with the last of them, the
        // shared window. A window left behind would change what the next test's new component
        // finds in ViewTracing.
        QCOMPARE(ViewTracing, nullptr); // every test frees its components
        fx.tearDown();
    }

    void defaults();
    void publishedInOrder();
    void propertiesForward_data();
    void propertiesForward();
    void actsOnTheWindowDesignatedNow();
    void levelsReachStatusBar();
    void otherSettersChangeNothingOnScreen();
    void traceReachesDisplayLogAndStatusBar();
    void storedSettingsWinAtEachStart();
    void fileNameAndFullPath();
    void disableDateOrder();
    void showTraceLeavesViewMark();
    void showAndHide();
    void errorsReachTheCaller();
    void signalsPassedOn();
    void qtMessagesIntoTheWindow();
    void destructionNeitherStopsNorSaves();
    void componentsShareOneWindow();
    void ownerHandsTheWindowOn();
    void windowFreedElsewhere();
    void designMode();
};

void TOrbalogTest::defaults()
{
    // One component on its own makes the window, is recorded as its owner, leaves it hidden and
    // exposes the initial values checked below.
    TOrbalog orbalog;
    QVERIFY(ViewTracing);
    QCOMPARE(ViewTracing->Owner(), &orbalog);
    QVERIFY(!ViewTracing->isVisible());
    QVERIFY(orbalog.GetActive());
    QCOMPARE(orbalog.GetLogFileName(), QStringLiteral("Trace.log"));
    QVERIFY(!orbalog.GetShowOnStart() && !orbalog.GetAllwaysCommit() && !orbalog.GetAutoDisabling());
    QVERIFY(!orbalog.GetAutoRestart() && !orbalog.GetAutoReset() && !orbalog.GetSaveOnError()
            && !orbalog.GetAutoStop());
    QCOMPARE(orbalog.GetDisableOnDate(), QString());
    QCOMPARE(orbalog.GetRestartLevel(), quint16(1));
    QCOMPARE(orbalog.GetMaxSizeTrace(), 1000000);
    QCOMPARE(orbalog.GetDefaultTraceLevel(), quint16(1));
    QCOMPARE(orbalog.GetMaxLine(), quint16(100));
    QCOMPARE(orbalog.GetLinesStored(), quint16(100));
    QCOMPARE(orbalog.GetTraceLevel(), quint16(0));
    QCOMPARE(orbalog.GetWatchLevel(), quint16(0));
    QVERIFY(orbalog.GetShowTrace() && orbalog.GetAutoScroll());
}

void TOrbalogTest::publishedInOrder()
{
    const QMetaObject &meta = TOrbalog::staticMetaObject;
    QStringList names;
    // Starts counting at QObject's property count, so only the properties TOrbalog adds are
    // listed, in declaration order.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta.propertyCount(); ++i)
        names << QString::fromLatin1(meta.property(i).name());
    // The order matters: a loaded form writes its stored properties in this order, and
    // disableDateOrder depends on DisableOnDate coming before AutoDisabling.
    QCOMPARE(names,
             QStringList({"FileName",     "ShowOnStart",   "AlwaysCommit",      "DisableOnDate",  "AutoDisabling",
                          "AutoRestart",  "RestartLevel",  "AutoReset",         "MaxSizeTrace",   "SaveOnError",
                          "AutoFallBack", "FallBackLevel", "FallBackAfterLine", "BacktraceLevel", "BacktraceLines",
                          "LinesStored",  "TraceLevel",    "WatchLevel",        "ShowTrace",      "AutoScroll"}));
    // Every added property must be writable, designable and stored, so that a form designer can
    // both edit it and save it.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta.propertyCount(); ++i)
        QVERIFY(meta.property(i).isWritable() && meta.property(i).isDesignable() && meta.property(i).isStored());
}

void TOrbalogTest::propertiesForward_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    // Several values are ones a checking setter could refuse or clamp: a negative MaxSizeTrace, 0
    // for LinesStored, 1000 for TraceLevel and the 16-bit top, 65535, for FallBackAfterLine. They
    // prove the component passes them through as they are.
    QTest::newRow("FileName") << "FileName" << QVariant(QStringLiteral("some/where.log"));
    QTest::newRow("ShowOnStart") << "ShowOnStart" << QVariant(true);
    QTest::newRow("AlwaysCommit") << "AlwaysCommit" << QVariant(true);
    QTest::newRow("AutoDisabling") << "AutoDisabling" << QVariant(true);
    QTest::newRow("AutoRestart") << "AutoRestart" << QVariant(true);
    QTest::newRow("RestartLevel") << "RestartLevel" << QVariant::fromValue(quint16(300));
    QTest::newRow("AutoReset") << "AutoReset" << QVariant(true);
    QTest::newRow("MaxSizeTrace") << "MaxSizeTrace" << QVariant::fromValue(qint32(-5));
    QTest::newRow("SaveOnError") << "SaveOnError" << QVariant(true);
    QTest::newRow("AutoFallBack") << "AutoFallBack" << QVariant(true);
    QTest::newRow("FallBackLevel") << "FallBackLevel" << QVariant::fromValue(quint16(7));
    QTest::newRow("FallBackAfterLine") << "FallBackAfterLine" << QVariant::fromValue(quint16(65535));
    QTest::newRow("BacktraceLevel") << "BacktraceLevel" << QVariant::fromValue(quint16(4));
    QTest::newRow("BacktraceLines") << "BacktraceLines" << QVariant::fromValue(quint16(500));
    QTest::newRow("LinesStored") << "LinesStored" << QVariant::fromValue(quint16(0));
    QTest::newRow("TraceLevel") << "TraceLevel" << QVariant::fromValue(quint16(1000));
    QTest::newRow("WatchLevel") << "WatchLevel" << QVariant::fromValue(quint16(3));
    QTest::newRow("ShowTrace") << "ShowTrace" << QVariant(false);
    QTest::newRow("AutoScroll") << "AutoScroll" << QVariant(false);
}

// Each property reads and writes the tracer's property of the same name,
// unchanged and unchecked.
void TOrbalogTest::propertiesForward()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    TOrbalog orbalog;
    const QByteArray property = name.toLatin1();
    // Before the write, the component reports exactly what the tracer holds. After the write, both
    // report the new value, so the component keeps no copy of its own.
    QCOMPARE(orbalog.property(property), Watch().property(property));
    QVERIFY(orbalog.setProperty(property, value));
    QCOMPARE(Watch().property(property), value);
    QCOMPARE(orbalog.property(property), value);
}

void TOrbalogTest::actsOnTheWindowDesignatedNow()
{
    TOrbalog orbalog;
    // Points ViewTracing at a second window while orbalog is alive. The setters then change that
    // window's tracer and status bar, and the component's own window keeps the default 1000000.
    TViewTracing *own = ViewTracing;
    TViewTracing other;
    ViewTracing = &other;
    orbalog.SetMaxSizeTrace(4242);
    orbalog.SetTraceLevel(2);
    QCOMPARE(other.KXWatchTracing->MaxSizeTrace, 4242);
    QCOMPARE(other.KXStatusTraceLevel->text(), QStringLiteral("Trace Level: 2"));
    QCOMPARE(own->KXWatchTracing->MaxSizeTrace, 1000000);
    // Put back before the scope ends, so that the getter reads the own window again and orbalog
    // frees its own window on the way out.
    ViewTracing = own;
    QCOMPARE(orbalog.GetMaxSizeTrace(), 1000000);
}

void TOrbalogTest::levelsReachStatusBar()
{
    TOrbalog orbalog;
    orbalog.SetTraceLevel(3);
    // The two labels differ in layout: the trace label puts one space before the number, the watch
    // label two.
    QCOMPARE(ViewTracing->KXStatusTraceLevel->text(), QStringLiteral("Trace Level: 3"));
    orbalog.SetWatchLevel(2);
    QCOMPARE(ViewTracing->KXStatusWatchLevel->text(), QStringLiteral("Watch Level:  2"));
}

void TOrbalogTest::otherSettersChangeNothingOnScreen()
{
    TOrbalog orbalog;
    orbalog.StartTrace();
    // Waits until the size label has been filled in after StartTrace, so a late update from the
    // start cannot be mistaken for a change made by the setters below.
    QTRY_VERIFY(ViewTracing->KXStatusTraceSize->text() != QStringLiteral("Trace Size:"));
    int events = 0;
    // Both tracer callbacks bump the same counter; none of the thirteen setters that follow may
    // fire either of them.
    Watch().OnLevelChange = [&events](QObject *) { ++events; };
    Watch().OnTrace = [&events](QObject *) { ++events; };
    // Captured before the setters run, so that neither SetLogFileName nor any other setter may
    // change the window's title or the lines on show.
    const QString caption = ViewTracing->windowTitle();
    const QStringList shown = Lines(Watch().Lines());
    orbalog.SetDefaultTraceLevel(9);
    orbalog.SetRestartLevel(9);
    orbalog.SetMaxLine(9);
    orbalog.SetLinesStored(1);
    orbalog.SetMaxSizeTrace(9);
    orbalog.SetShowOnStart(true);
    orbalog.SetAllwaysCommit(true);
    orbalog.SetAutoRestart(true);
    orbalog.SetAutoReset(true);
    orbalog.SetSaveOnError(true);
    orbalog.SetAutoStop(true);
    orbalog.SetShowTrace(false);
    orbalog.SetLogFileName(QStringLiteral("other.log"));
    QCOMPARE(events, 0);
    QCOMPARE(ViewTracing->windowTitle(), caption);
    QCOMPARE(Lines(Watch().Lines()), shown); // LinesStored trims nothing until the next line
    QVERIFY(!ViewTracing->isVisible());
    orbalog.StopTrace();
}

void TOrbalogTest::traceReachesDisplayLogAndStatusBar()
{
    TOrbalog orbalog;
    // Both levels are 2, so lines at levels 1 and 2 are shown and logged, while the level 3 line
    // below must reach neither.
    orbalog.SetTraceLevel(2);
    orbalog.SetWatchLevel(2);
    orbalog.StartTrace();
    orbalog.Trace(1, "Opening %s (%d)", "data.db", 3);
    const std::array<unsigned char, 4> bytes = {0x41, 0x42, 0x43, 0x0D};
    orbalog.TraceBuffer(2, "Reply", "bytes", bytes, 0, 3, 1);
    orbalog.Trace(3, "not shown, not logged");
    const QStringList shown = Lines(Watch().Lines());
    // The exact text, leading spaces and all, is checked on screen here and again in the log file
    // below, where each line ends in CRLF.
    QVERIFY(shown.contains(QStringLiteral("     2  Opening data.db (3)")));
    QVERIFY(shown.join(u'\n').contains(QStringLiteral("Reply")));
    QVERIFY(!shown.join(u'\n').contains(QStringLiteral("not shown")));
    // The size label is updated later than the trace call, so QTRY_COMPARE retries until it reads
    // the same size the component reports.
    QTRY_COMPARE(ViewTracing->KXStatusTraceSize->text(), QStringLiteral("Trace Size: ") + orbalog.GetTraceFileSize());
    // Commits the pending lines so the file can be read while tracing goes on. StopTrace then
    // appends the end marker checked at the bottom.
    orbalog.CommitTrace();
    const QByteArray log = fx.read(QStringLiteral("Trace.log"));
    QVERIFY(log.contains("     2  Opening data.db (3)\r\n"));
    QVERIFY(!log.contains("not shown"));
    QVERIFY(orbalog.GetDiskSpace().toLongLong() > 0);
    orbalog.StopTrace();
    QVERIFY(fx.read(QStringLiteral("Trace.log")).contains("<<<<<< End Tracing >>>>>>"));
}

void TOrbalogTest::storedSettingsWinAtEachStart()
{
    TOrbalog orbalog;
    // Both values are set in code before the start. The file stores only TraceLevel and
    // WatchLevel, so only those two are replaced.
    orbalog.SetTraceLevel(3);
    orbalog.SetMaxSizeTrace(5000);
    StoreSettings("TraceLevel=1\r\nWatchLevel=2\r\n");
    orbalog.StartTrace();
    QCOMPARE(orbalog.GetTraceLevel(), quint16(1));
    QCOMPARE(orbalog.GetWatchLevel(), quint16(2));
    QCOMPARE(orbalog.GetMaxSizeTrace(), 5000); // no stored value: the property stays
    QCOMPARE(ViewTracing->KXStatusTraceLevel->text(), QStringLiteral("Trace Level: 1"));
    orbalog.SetTraceLevel(4);
    // A restart reads the file again, so the 4 set in code is replaced by the stored 1 once more.
    orbalog.RestartTrace();
    QCOMPARE(orbalog.GetTraceLevel(), quint16(1));
    orbalog.StopTrace();
}

void TOrbalogTest::fileNameAndFullPath()
{
    TOrbalog orbalog;
    // The name is kept as assigned. GetFileName resolves it against the fixture's directory, so
    // the sub/.. detour falls away in the absolute path that the title also shows.
    orbalog.SetLogFileName(QStringLiteral("./sub/../session.log"));
    QCOMPARE(orbalog.GetLogFileName(), QStringLiteral("./sub/../session.log")); // exactly as assigned
    orbalog.StartTrace();
    QCOMPARE(orbalog.GetFileName(), QFileInfo(fx.path(QStringLiteral("session.log"))).absoluteFilePath());
    QCOMPARE(ViewTracing->windowTitle(), QStringLiteral("Orbalog - ") + orbalog.GetFileName());
    orbalog.StopTrace();
}

void TOrbalogTest::disableDateOrder()
{
    // A form loaded applies its stored values in the published order: the
    // date comes before AutoDisabling and is not taken.
    {
        TOrbalog orbalog;
        const QMetaObject &meta = *orbalog.metaObject();
        const QVariantMap stored = {{QStringLiteral("DisableOnDate"), Tomorrow()},
                                    {QStringLiteral("AutoDisabling"), true},
                                    {QStringLiteral("TraceLevel"), QVariant::fromValue(quint16(2))}};
        // Acts like a form being loaded: it walks every property in metaobject order and writes
        // only those in stored. DisableOnDate is written while AutoDisabling is still off, so the
        // date is dropped.
        for (int i = 0; i < meta.propertyCount(); ++i) {
            const QString name = QString::fromLatin1(meta.property(i).name());
            if (stored.contains(name))
                QVERIFY(meta.property(i).write(&orbalog, stored[name]));
        }
        QVERIFY(orbalog.GetAutoDisabling());
        QCOMPARE(orbalog.GetDisableOnDate(), QString());
        // Assigned in code once AutoDisabling is on, it is taken.
        orbalog.SetDisableOnDate(Tomorrow());
        QCOMPARE(orbalog.GetDisableOnDate(), Tomorrow());
    }
    // The settings file sets AutoDisabling before the date.
    {
        TOrbalog orbalog;
        // Here the keys come in the opposite order, AutoDisabling first, so the date read at the
        // start is taken.
        StoreSettings("AutoDisabling=1\r\nDisableOnDate=" + Tomorrow().toUtf8() + "\r\n");
        orbalog.StartTrace();
        QCOMPARE(orbalog.GetDisableOnDate(), Tomorrow());
        orbalog.StopTrace();
    }
}

void TOrbalogTest::showTraceLeavesViewMark()
{
    TOrbalog orbalog;
    orbalog.StartTrace();
    // With ShowTrace off, even a level 0 line stays off the screen. The View menu's check still
    // stays ticked, so the property and the action are not kept in step.
    orbalog.SetShowTrace(false);
    orbalog.Trace(0, "hidden error");
    QVERIFY(!Lines(Watch().Lines()).join(u'\n').contains(QStringLiteral("hidden error")));
    QVERIFY(ViewTracing->KXShowTrace->isChecked());
    orbalog.StopTrace();
}

void TOrbalogTest::showAndHide()
{
    TOrbalog orbalog;
    orbalog.Show();
    QVERIFY(QTest::qWaitForWindowExposed(ViewTracing));
    // A second Show on a visible window must not hide it or toggle it.
    orbalog.Show(); // already visible: still shown, brought to the front
    QVERIFY(ViewTracing->isVisible());
    orbalog.Hide();
    QVERIFY(!ViewTracing->isVisible());
    QVERIFY(ViewTracing->KXFileViewer); // no close handling
    QVERIFY(orbalog.GetShowTrace());
    orbalog.Show();
    QVERIFY(ViewTracing->isVisible());
    QVERIFY(orbalog.GetShowTrace());
    // Neither showing nor hiding writes the settings file.
    QCOMPARE(fx.read(QStringLiteral("config/ORBALOG.INI")), QByteArray("<missing>"));
    // ShowOnStart shows the window at the start.
    orbalog.Hide();
    // The window is hidden first, so it can only be the start that shows it again.
    orbalog.SetShowOnStart(true);
    orbalog.StartTrace();
    QVERIFY(ViewTracing->isVisible());
    orbalog.StopTrace();
}

// The watch tracer's signals reach the component's own.
void TOrbalogTest::signalsPassedOn()
{
    TOrbalog orbalog;
    QStringList seen;
    // Returns a fresh lambda for each signal name. Name is a string literal, so keeping the
    // pointer is enough, and seen is captured by reference.
    auto note = [&](const char *Name) { return [&seen, Name] { seen << QString::fromLatin1(Name); }; };
    connect(&orbalog, &TOrbalog::Starting, this, note("Starting"));
    connect(&orbalog, &TOrbalog::Traced, this, note("Traced"));
    connect(&orbalog, &TOrbalog::ErrorTraced, this, note("ErrorTraced"));
    connect(&orbalog, &TOrbalog::LevelChanged, this, note("LevelChanged"));
    connect(&orbalog, &TOrbalog::TraceLevelChanged, this,
            [&](quint16 v) { seen << QStringLiteral("trace %1").arg(v); });
    connect(&orbalog, &TOrbalog::WatchLevelChanged, this,
            [&](quint16 v) { seen << QStringLiteral("watch %1").arg(v); });
    connect(&orbalog, &TOrbalog::AutoScrollChanged, this, [&](bool v) { seen << QStringLiteral("scroll %1").arg(v); });
    connect(&orbalog, &TOrbalog::DisableOnDateChanged, this, [&](const QString &v) { seen << "date " + v; });
    orbalog.SetWatchLevel(2);
    orbalog.SetTraceLevel(1);
    orbalog.StartTrace();
    orbalog.Trace(0, "error");
    orbalog.SetAutoScroll(false);
    orbalog.SetAutoDisabling(true);
    orbalog.SetDisableOnDate(QStringLiteral("01/01/2099"));
    // The expected order: each level setter emits LevelChanged before its own signal; StartTrace
    // emits two LevelChanged and then Starting; each ErrorTraced comes just before a Traced. The
    // two calls after StartTrace then add their signals to the end.
    QCOMPARE(seen, (QStringList{"LevelChanged", "watch 2", "LevelChanged", "trace 1", "LevelChanged", "LevelChanged",
                                "Starting", "ErrorTraced", "Traced", "ErrorTraced", "Traced", "LevelChanged",
                                "ErrorTraced", "Traced", "scroll 0", "date 01/01/2099"}));
    orbalog.StopTrace();
    // Each of these four properties must name as its notify signal the signal called after it plus
    // "Changed".
    for (const char *property : {"TraceLevel", "WatchLevel", "AutoScroll", "DisableOnDate"}) {
        const QMetaProperty p = orbalog.metaObject()->property(orbalog.metaObject()->indexOfProperty(property));
        QCOMPARE(p.notifySignal().name(), QByteArray(property) + "Changed");
    }
}

// Qt's messages into the window's watch tracer: shown and logged; the
// handler goes with the window.
void TOrbalogTest::qtMessagesIntoTheWindow()
{
    // Installing nullptr returns the current handler, and installing it again at once puts things
    // back; this reads the handler without changing it.
    const QtMessageHandler before = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(before);
    auto orbalog = std::make_unique<TOrbalog>();
    orbalog->StartTrace();
    // From here on, Qt's messages go into this component's tracer, so qCritical below becomes a
    // traced line.
    InstallMessageHandler(orbalog->WatchTracer());
    qCritical("lost the server");
    const TTraceLines &shown = orbalog->WatchTracer().Lines();
    QVERIFY(shown.Line(shown.Count() - 1).endsWith(u"  Critical: lost the server"));
    // Commits so the critical line is in the file before it is read.
    orbalog->CommitTrace();
    QVERIFY(fx.read("Trace.log").contains("  Critical: lost the server\r\n"));
    orbalog.reset(); // the window and its tracer go
    const QtMessageHandler after = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(after);
    // Once the component and its window are gone, the handler in place before the test must be
    // back.
    QVERIFY(after == before);
}

void TOrbalogTest::errorsReachTheCaller()
{
    TOrbalog orbalog;
    orbalog.StartTrace();
    // The %d asks for a number but gets a string, so Trace must throw EConvertError to the caller
    // and not swallow it.
    const std::string_view misfit = "%d";
    QVERIFY_THROWS_EXCEPTION(EConvertError, orbalog.Trace(0, misfit, "not a number"));
    orbalog.SetAutoDisabling(true);
    // A past date is refused only while AutoDisabling is on; the throw leaves the former value in
    // place.
    QVERIFY_THROWS_EXCEPTION(EConvertError, orbalog.SetDisableOnDate(QStringLiteral("01/01/2000")));
    QCOMPARE(orbalog.GetDisableOnDate(), QString()); // the former value stays
    orbalog.StopTrace();
    // With the switch on and no date, a start refuses the empty date itself.
    QVERIFY_THROWS_EXCEPTION(EConvertError, orbalog.StartTrace());
    orbalog.SetAutoDisabling(false);
    // A log file in a folder that does not exist makes StartTrace throw EInOutError.
    orbalog.SetLogFileName(fx.path(QStringLiteral("missing folder/x.log")));
    QVERIFY_THROWS_EXCEPTION(EInOutError, orbalog.StartTrace());
}

void TOrbalogTest::destructionNeitherStopsNorSaves()
{
    QPointer<TViewTracing> window;
    {
        TOrbalog orbalog;
        window = ViewTracing;
        orbalog.SetTraceLevel(1);
        orbalog.StartTrace();
        orbalog.Trace(1, "last words");
    }
    // Leaving the scope destroys the component, and with it the window it alone used.
    QVERIFY(window.isNull());
    QCOMPARE(ViewTracing, nullptr);
    const QByteArray log = fx.read(QStringLiteral("Trace.log"));
    QVERIFY(log.contains("last words")); // flushed on the way out, acknowledged records kept
    QVERIFY(!log.contains("End Tracing"));
    // Destruction writes no settings file and no end marker, although the traced line still
    // reaches the log.
    QCOMPARE(fx.read(QStringLiteral("config/ORBALOG.INI")), QByteArray("<missing>"));
}

void TOrbalogTest::componentsShareOneWindow()
{
    auto first = std::make_unique<TOrbalog>();
    TViewTracing *window = ViewTracing;
    QPointer<TViewTracing> alive(window);
    // A second component reuses the window that is already there and does not make another one.
    auto second = std::make_unique<TOrbalog>();
    QCOMPARE(ViewTracing, window); // the same window serves both
    first->SetTraceLevel(5);
    // Both components read and write the same tracer, so a level set through one is seen through
    // the other.
    QCOMPARE(second->GetTraceLevel(), quint16(5));
    // Freeing either never frees the window the other still uses.
    first.reset();
    QVERIFY(alive);
    QCOMPARE(ViewTracing, window);
    QVERIFY(second->GetActive());
    QCOMPARE(second->GetTraceLevel(), quint16(5));
    // The last component to go frees the window and clears ViewTracing.
    second.reset();
    QVERIFY(alive.isNull());
    QCOMPARE(ViewTracing, nullptr);
    // A component made afterwards gets a fresh window.
    TOrbalog third;
    QVERIFY(ViewTracing);
    // The new window starts from defaults: the 5 set through the freed components is gone.
    QCOMPARE(third.GetTraceLevel(), quint16(0));
}

void TOrbalogTest::ownerHandsTheWindowOn()
{
    auto form = std::make_unique<TComponent>();
    // The first component is owned by form, and the window's Owner is that component.
    auto *first = new TOrbalog(form.get());
    QPointer<TViewTracing> window = ViewTracing;
    QCOMPARE(window->Owner(), first);
    TOrbalog second;
    // The second component does not take the window over while the first is alive.
    QCOMPARE(window->Owner(), first);
    form.reset(); // destroys the first component with its owner
    QVERIFY(window);
    // Destroying form destroys the first component, which hands the window on to the second
    // instead of freeing it.
    QCOMPARE(window->Owner(), &second);
    QCOMPARE(ViewTracing, window.data());
    QVERIFY(second.GetActive());
}

// ViewTracing never designates a freed window, whoever freed it.
void TOrbalogTest::windowFreedElsewhere()
{
    auto orbalog = std::make_unique<TOrbalog>();
    // Deleting the window directly clears ViewTracing. The component becomes inactive, and its
    // destructor has nothing left to free.
    delete ViewTracing;
    QCOMPARE(ViewTracing, nullptr);
    QVERIFY(!orbalog->GetActive());
    orbalog.reset(); // nothing left to free
    TOrbalog next;
    QVERIFY(next.GetActive());
}

void TOrbalogTest::designMode()
{
    TComponent form;
    // Marks the form as being designed, before the component is made in it.
    SetDesigning(&form, true);
    {
        TOrbalog orbalog(&form);
        QVERIFY(orbalog.GetActive());
        // A window made for a component being designed has no main menu.
        QCOMPARE(ViewTracing->KXMainMenu, nullptr);
        QCOMPARE(orbalog.GetMaxSizeTrace(), 1000000);
        orbalog.SetTraceLevel(3); // the designer writes the properties
        QCOMPARE(orbalog.GetTraceLevel(), quint16(3));
        orbalog.StartTrace(); // a component being designed does not trace
        // StartTrace does nothing here, so no file is opened.
        QVERIFY(!Watch().FilesOpen());
    }
    // Leaving the scope frees the component and the window made for it.
    QCOMPARE(ViewTracing, nullptr);
}

QTEST_MAIN(TOrbalogTest)
#include "TOrbalogTest.moc"
