// The tracing window: its design, its menu commands, the tracer's events in
// the caption and the status bar, closing and showing it again.

#include "AnsweringRunner.h"
#include "TracingFixture.h"

#include <Orbalog/TComponent.h>
#include <Orbalog/TFileViewer.h>
#include <Orbalog/TKXVViewer.h>
#include <Orbalog/TQELAboutBox.h>
#include <Orbalog/TViewTracing.h>
#include <Orbalog/TWatchTracing.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Orbalog;

namespace {

// Copies the display's lines into a QStringList, taking each index from 0 to Count() - 1, so the
// tests below can join them or take the last one.
QStringList Lines(const TTraceLines &List)
{
    QStringList out;
    for (int i = 0; i < List.Count(); ++i)
        out << List.Line(i);
    return out;
}

// One row a menu entry: its name, its caption ("-" for a separator), and
// "ticked" for the two items shown with a check mark; submenus are followed
// by their items, indented by two blanks.
void WalkMenu(const QList<QAction *> &Actions, const QString &Indent, QStringList &Out)
{
    // Each submenu gives one row of its own objectName and title. The function then recurses into
    // it with two more blanks of indent, and `continue` keeps the submenu's action from getting a
    // second row. For example, Level, then Trace, then Error become "KXLevel &Level", "  KXTrace
    // &Trace" and "    KXTraceErrorLevel &Error".
    for (QAction *action : Actions) {
        if (QMenu *menu = action->menu()) {
            Out << Indent + menu->objectName() + u' ' + menu->title();
            WalkMenu(menu->actions(), Indent + QStringLiteral("  "), Out);
            continue;
        }
        QString row
            = Indent + action->objectName() + u' ' + (action->isSeparator() ? QStringLiteral("-") : action->text());
        // Only checkable or checked items get a suffix: " ticked" if checked, otherwise "
        // checkable". The expected table has no " checkable" row, so every checkable item must
        // start out ticked.
        if (action->isCheckable() || action->isChecked())
            row += action->isChecked() ? QStringLiteral(" ticked") : QStringLiteral(" checkable");
        Out << row;
    }
}

// The settings file as text, read from the fixture's config folder; used to inspect what closing
// the window saved.
QString IniText(TracingFixture &Fx)
{
    return QString::fromUtf8(Fx.read(QStringLiteral("config/ORBALOG.INI")));
}

} // namespace

// Each test gets a freshly set-up fixture, a new window and a new answering runner in init.
// cleanup tears them down, so no level, closed viewer or saved setting carries over to the next
// test.
class TViewTracingTest : public QObject
{
    Q_OBJECT

    TracingFixture fx;
    std::unique_ptr<TViewTracing> FWindow;
    // Non-owning: the runner's unique_ptr is moved into the window in init, so this pointer is
    // only read while FWindow exists, which is why cleanup checks it before resetting FWindow.
    TAnsweringRunner *FRunner = nullptr;

    TViewTracing &Window() { return *FWindow; }
    TWatchTracing &Watch() { return *FWindow->KXWatchTracing; }
    // Writes the INI with CRLF line ends under a "[Demo]" header. That header matches the display
    // name set in initTestCase, which closeHidesSavesAndTracingGoesOn expects the window to write
    // back. Section holds the key lines, each ending in "\r\n".
    void StoreSettings(const QByteArray &Section)
    {
        QDir().mkpath(fx.path(QStringLiteral("config")));
        fx.write(QStringLiteral("config/ORBALOG.INI"), "[Demo]\r\n" + Section);
    }

private Q_SLOTS:
    // The display name only picks the settings section; the window's caption stays "Orbalog", as
    // design checks.
    void initTestCase() { QGuiApplication::setApplicationDisplayName(QStringLiteral("Demo")); }
    void init()
    {
        fx.setUp();
        FWindow = std::make_unique<TViewTracing>();
        auto runner = std::make_unique<TAnsweringRunner>();
        FRunner = runner.get();
        FWindow->SetDialogRunner(std::move(runner));
    }
    void cleanup()
    {
        // Both runner counts must be zero, checked before the window is destroyed.
        QCOMPARE(FRunner->Unexpected, 0);
        QCOMPARE(FRunner->LeftOpen, 0);
        FWindow.reset();
        fx.tearDown();
    }

    void design();
    void menuTable();
    void designedTracer();
    void levelCommands_data();
    void levelCommands();
    void levelCommandsRefreshFields();
    void startShowsCaption();
    void showOnStartShowsWindow();
    void viewFlipsItsOwnMark();
    void autoFlipsItsOwnMark();
    void hideThenShow();
    void newFileName_data();
    void newFileName();
    void viewerTwiceAndAfterClose();
    void closeHidesSavesAndTracingGoesOn();
    void showAfterCloseIsLive();
    void failedCloseReportsAndHides();
    void failedShowReports();
    void commandErrorsReachTheHandler();
    void traceSizeField();
    void aboutBox();
    void designMode();
    void screenshot();
};

void TViewTracingTest::design()
{
    TViewTracing &w = Window();
    QCOMPARE(w.objectName(), QStringLiteral("ViewTracing"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Orbalog"));
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(w.minimumSize() != w.maximumSize()); // sizeable
    QVERIFY(!w.windowIcon().isNull());
    QVERIFY(!w.isVisible());
    QCOMPARE(w.menuBar(), w.KXMainMenu);
    QCOMPARE(w.KXStatusTraceLevel->text(), QStringLiteral("Trace Level:"));
    QCOMPARE(w.KXStatusWatchLevel->text(), QStringLiteral("Watch Level: "));
    QCOMPARE(w.KXStatusTraceSize->text(), QStringLiteral("Trace Size:"));
    // Showing the window refreshes the level fields.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // After showing, the client area is fixed: the tracing control is 333x93 and the status bar
    // 333x24. The status bar's top equals the control's top + 93, and its bottom equals the
    // window's height, so the bar is the window's last strip.
    QCOMPARE(w.width(), 333);
    QCOMPARE(w.KXWatchTracing->size(), QSize(333, 93));
    QCOMPARE(w.KXStatusBar->size(), QSize(333, 24));
    QCOMPARE(w.KXStatusBar->mapTo(&w, QPoint(0, 0)).y(), w.KXWatchTracing->mapTo(&w, QPoint(0, 93)).y());
    QCOMPARE(w.KXStatusBar->mapTo(&w, QPoint(0, 24)).y(), w.height());

    // Bevels start at x 4, 100 and 196 with widths 93, 93 and 133. Each one begins 3 pixels after
    // the previous ends (4 + 93 = 97, next at 100), and 196 + 133 = 329 leaves 4 pixels to the
    // width of 333. Each label sits 4 right and 3 down inside its bevel.
    const struct
    {
        QFrame *Bevel;
        QRect BevelRect;
        QLabel *Label;
        QPoint LabelPos;
        QString Text;
    } fields[] = {
        {w.KXBevel1, {4, 3, 93, 18}, w.KXStatusTraceLevel, {8, 6}, QStringLiteral("Trace Level: 0")},
        {w.KXBevel2, {100, 3, 93, 18}, w.KXStatusWatchLevel, {104, 6}, QStringLiteral("Watch Level:  0")},
        {w.KXBevel3, {196, 3, 133, 18}, w.KXStatusTraceSize, {200, 6}, QStringLiteral("Trace Size:")},
    };
    // The expected texts are the captions refreshed on show: "Watch Level: " already ends in a
    // blank, so the refreshed field reads "Watch Level:  0" with two.
    for (const auto &field : fields) {
        QCOMPARE(field.Bevel->parentWidget(), w.KXStatusBar);
        QCOMPARE(field.Bevel->geometry(), field.BevelRect);
        QCOMPARE(field.Bevel->frameShape(), QFrame::Box);
        QCOMPARE(field.Label->parentWidget(), w.KXStatusBar);
        QCOMPARE(field.Label->pos(), field.LabelPos);
        QCOMPARE(field.Label->text(), field.Text);
        QCOMPARE(field.Label->size(), field.Label->sizeHint()); // sized to its text
        QCOMPARE(field.Label->palette().color(QPalette::WindowText), QColor(Qt::black));
        QVERIFY(field.Label->font().pixelSize() <= 11);
        // Strictly left of the bevel's right edge, so the text never touches the box line.
        QVERIFY(field.Label->geometry().right() < field.BevelRect.right());
    }

    // The highest levels of the menus still fit their bevels, whatever the font.
    w.SetTraceLevel(255);
    w.SetWatchLevel(255);
    QVERIFY(w.KXStatusTraceLevel->geometry().right() < w.KXBevel1->geometry().right());
    QVERIFY(w.KXStatusWatchLevel->geometry().right() < w.KXBevel2->geometry().right());

    QCOMPARE(w.KXOpenFileDialog->windowTitle(), QStringLiteral("Orbalog"));
    // A single filter string, compared as the whole list.
    QCOMPARE(w.KXOpenFileDialog->nameFilters(), QStringList{QStringLiteral("Log files(*.LOG) (*.log)")});
    QCOMPARE(w.KXOpenFileDialog->parentWidget(), &w);
    QVERIFY(w.KXFileViewer);
    QCOMPARE(w.KXFileViewer->parent(), &w);
    // The viewer object exists from construction, but its window stays hidden until the Viewer
    // command.
    QVERIFY(!w.KXFileViewer->ViewerForm()->isVisible());
}

void TViewTracingTest::menuTable()
{
    QStringList actual;
    // Walks the whole menu bar, including nested submenus, so the order, captions, separators and
    // check marks are all pinned by one comparison.
    WalkMenu(Window().KXMainMenu->actions(), QString(), actual);
    const QStringList expected = {
        "KXFile &File",
        "  KXNewFileName &New...",
        "  KXShowViewer &Viewer",
        "KXControl &Control",
        "  KXRestart &Restart",
        "  KXStart &Start",
        "  KXStop S&top",
        "  KXN1 -",
        "  KXShowTrace &View ticked",
        "  KXAutoScroll &Auto ticked",
        "  KXN4 -",
        "  KXHideViewer &Hide",
        "KXLevel &Level",
        "  KXTrace &Trace",
        "    KXTraceErrorLevel &Error",
        "    KXTraceLevel1 Level &1",
        "    KXTraceLevel2 Level &2",
        "    KXN2 -",
        "    KXTraceLevelUp &Up",
        "    KXTraceLevelDown &Down",
        "  KXWatch &Watch",
        "    KXWatchErrorLevel &Error",
        "    KXWatchLevel1 Level &1",
        "    KXWatchLevel2 Level &2",
        "    KXN3 -",
        "    KXWatchLevelUp &Up",
        "    KXWatchLevelDown &Down",
        "KXOption &Options",
        "KXHelp &Help",
        "  KXAbout &About...",
    };
    QCOMPARE(actual, expected);
    // No item has a shortcut key; every member points at its item.
    for (QAction *action : Window().KXMainMenu->findChildren<QAction *>())
        QVERIFY(action->shortcut().isEmpty());
    TViewTracing &w = Window();
    QCOMPARE(w.KXN1->objectName(), QStringLiteral("KXN1"));
    QCOMPARE(w.KXN4->objectName(), QStringLiteral("KXN4"));
    // Options is a plain action on the bar with no submenu; the expected table lists it with no
    // indented items under it.
    QCOMPARE(w.KXOption->menu(), nullptr);
    QVERIFY(w.KXMainMenu->actions().contains(w.KXOption));
}

void TViewTracingTest::designedTracer()
{
    // The tracer's designed property values, as the window builds it, before any settings are
    // loaded.
    TWatchTracing &t = Watch();
    QCOMPARE(t.FileName, QStringLiteral("Trace.log"));
    QVERIFY(!t.ShowOnStart && !t.AutoRestart && !t.AlwaysCommit && !t.AutoDisabling && !t.AutoReset);
    QVERIFY(!t.SaveOnError && !t.AutoFallBack);
    QCOMPARE(t.RestartLevel, quint16(1));
    QCOMPARE(t.MaxSizeTrace, 1000000);
    QCOMPARE(t.FallBackLevel, quint16(1));
    QCOMPARE(t.FallBackAfterLine, quint16(100));
    QCOMPARE(t.LinesStored, quint16(100));
    QCOMPARE(t.TraceLevel(), quint16(0));
    QCOMPARE(t.WatchLevel(), quint16(0));
    QVERIFY(t.ShowTrace && t.AutoScroll());
    QCOMPARE(t.DisableOnDate(), QString());
    QCOMPARE(t.Align(), TTraceMemo::alClient);
    // The window's one control takes the focus from the keyboard too, so a
    // keyboard and a screen reader reach the log.
    QCOMPARE(t.focusPolicy(), Qt::StrongFocus);
    // The window wires OnTrace, OnLevelChange and OnStart, but leaves OnTraceError unset.
    QVERIFY(t.OnTrace && t.OnLevelChange && t.OnStart);
    QVERIFY(!t.OnTraceError);
}

void TViewTracingTest::levelCommands_data()
{
    QTest::addColumn<bool>("watch");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    // Every row is added once for the trace level and once for the watch level, named like "trace
    // up at 255". Worked cases: Error takes 7 to 0, and Level 2 takes 9 to 2. Up stops at 255, and
    // a level already above it stays, so 300 stays 300. Down goes from 300 to 299, so it is
    // bounded only at 0.
    for (const bool watch : {false, true}) {
        const char *kind = watch ? "watch " : "trace ";
        const QString prefix = watch ? QStringLiteral("KXWatch") : QStringLiteral("KXTrace");
        QTest::addRow("%serror", kind) << watch << prefix + "ErrorLevel" << 7 << 0;
        QTest::addRow("%slevel 1", kind) << watch << prefix + "Level1" << 0 << 1;
        QTest::addRow("%slevel 2", kind) << watch << prefix + "Level2" << 9 << 2;
        QTest::addRow("%sup", kind) << watch << prefix + "LevelUp" << 3 << 4;
        QTest::addRow("%sup to 255", kind) << watch << prefix + "LevelUp" << 254 << 255;
        QTest::addRow("%sup at 255", kind) << watch << prefix + "LevelUp" << 255 << 255;
        QTest::addRow("%sup above 255", kind) << watch << prefix + "LevelUp" << 300 << 300;
        QTest::addRow("%sdown", kind) << watch << prefix + "LevelDown" << 3 << 2;
        QTest::addRow("%sdown at 0", kind) << watch << prefix + "LevelDown" << 0 << 0;
        QTest::addRow("%sdown above 255", kind) << watch << prefix + "LevelDown" << 300 << 299;
    }
}

void TViewTracingTest::levelCommands()
{
    QFETCH(bool, watch);
    QFETCH(QString, command);
    QFETCH(int, before);
    QFETCH(int, after);
    TViewTracing &w = Window();
    if (watch)
        w.SetWatchLevel(quint16(before));
    else
        w.SetTraceLevel(quint16(before));
    int changes = 0;
    // Replaces the tracer's handler with one that counts calls and still forwards to
    // TracingLevelChange, so the status field is refreshed as the window's own handler would do
    // it.
    Watch().OnLevelChange = [&w, &changes](QObject *Sender) {
        ++changes;
        w.TracingLevelChange(Sender);
    };
    QAction *item = w.findChild<QAction *>(command);
    QVERIFY(item);
    item->trigger();
    const quint16 level = watch ? Watch().WatchLevel() : Watch().TraceLevel();
    QCOMPARE(int(level), after);
    // Up and Down at their bounds set nothing; every other command sets the level.
    QCOMPARE(changes, before == after && command.endsWith(QStringLiteral("LevelUp"))     ? 0
                      : before == after && command.endsWith(QStringLiteral("LevelDown")) ? 0
                                                                                         : 1);
    const QString field = watch ? w.KXStatusWatchLevel->text() : w.KXStatusTraceLevel->text();
    // The watch field has two blanks after the colon and the trace field one, matching the design
    // captions.
    QCOMPARE(field,
             (watch ? QStringLiteral("Watch Level:  ") : QStringLiteral("Trace Level: ")) + QString::number(after));
}

void TViewTracingTest::levelCommandsRefreshFields()
{
    TViewTracing &w = Window();
    w.SetTraceLevel(1);
    w.SetWatchLevel(3);
    QCOMPARE(w.KXStatusWatchLevel->text(), QStringLiteral("Watch Level:  3"));
    // Error, Level 1 and Level 2 refresh both fields even when nothing changes.
    for (QAction *item : {w.KXTraceLevel1, w.KXWatchLevel1, w.KXTraceErrorLevel}) {
        w.KXStatusTraceLevel->setText(QStringLiteral("stale"));
        w.KXStatusWatchLevel->setText(QStringLiteral("stale"));
        item->trigger();
        QVERIFY(w.KXStatusTraceLevel->text().startsWith(QStringLiteral("Trace Level: ")));
        QVERIFY(w.KXStatusWatchLevel->text().startsWith(QStringLiteral("Watch Level:  ")));
    }
    // Up and Down at their bounds change nothing, not even the fields.
    w.SetTraceLevel(0);
    w.KXStatusTraceLevel->setText(QStringLiteral("stale"));
    w.KXTraceLevelDown->trigger();
    QCOMPARE(w.KXStatusTraceLevel->text(), QStringLiteral("stale"));
}

void TViewTracingTest::startShowsCaption()
{
    TViewTracing &w = Window();
    // Set on the tracer directly, bypassing the window, so the status field is only refreshed if
    // Start refreshes it.
    Watch().SetTraceLevel(2);
    w.KXStatusTraceLevel->setText(QStringLiteral("stale"));
    w.KXStart->trigger();
    QVERIFY(!w.isVisible());
    const QString log = QFileInfo(fx.path(QStringLiteral("Trace.log"))).absoluteFilePath();
    // The caption becomes "Orbalog - " followed by the log's absolute path, while Start leaves the
    // window hidden.
    QCOMPARE(w.windowTitle(), QStringLiteral("Orbalog - ") + log);
    QCOMPARE(w.KXStatusTraceLevel->text(), QStringLiteral("Trace Level: 2"));
    QVERIFY(Watch().FilesOpen());
    w.KXStop->trigger();
    QVERIFY(!Watch().FilesOpen());
    QVERIFY(fx.read(QStringLiteral("Trace.log")).contains("<<<<<< End Tracing >>>>>>"));
    // Restart appends to the log that exists.
    w.KXRestart->trigger();
    QVERIFY(Watch().FilesOpen());
    // Committing first, so the records written since Restart are in the file when it is read.
    Watch().CommitTrace();
    QVERIFY(fx.read(QStringLiteral("Trace.log")).contains("<<<<<< Start Tracing >>>>>>"));
    QVERIFY(fx.read(QStringLiteral("Trace.log")).contains("<<<<<< Restart Tracing >>>>>>"));
}

void TViewTracingTest::showOnStartShowsWindow()
{
    TViewTracing &w = Window();
    Watch().ShowOnStart = true;
    w.KXStart->trigger();
    QVERIFY(w.isVisible());
    QVERIFY(w.windowTitle().endsWith(QStringLiteral("Trace.log")));
    // The window showing itself on Start reports no message through the runner.
    QCOMPARE(FRunner->Messages, QStringList());
}

void TViewTracingTest::viewFlipsItsOwnMark()
{
    TViewTracing &w = Window();
    w.KXStart->trigger();
    w.KXShowTrace->trigger();
    QVERIFY(!w.KXShowTrace->isChecked());
    QVERIFY(!Watch().ShowTrace);
    // With View off, a traced record is not added to the displayed lines.
    Watch().Trace(0, "hidden");
    QVERIFY(!Lines(Watch().Lines()).join(u'\n').contains(QStringLiteral("hidden")));
    w.KXShowTrace->trigger();
    QVERIFY(w.KXShowTrace->isChecked());
    QVERIFY(Watch().ShowTrace);

    // ShowTrace switched off elsewhere while View is ticked: the first View
    // only clears the mark, the second switches the display back on.
    Watch().ShowTrace = false;
    w.KXShowTrace->trigger();
    QVERIFY(!w.KXShowTrace->isChecked());
    QVERIFY(!Watch().ShowTrace);
    w.KXShowTrace->trigger();
    QVERIFY(w.KXShowTrace->isChecked());
    QVERIFY(Watch().ShowTrace);
    Watch().Trace(0, "shown");
    QVERIFY(Lines(Watch().Lines()).last().endsWith(QStringLiteral("shown")));

    // The handler called from code is the whole command too.
    w.KXShowTraceClick();
    QVERIFY(!w.KXShowTrace->isChecked());
    QVERIFY(!Watch().ShowTrace);
}

void TViewTracingTest::autoFlipsItsOwnMark()
{
    TViewTracing &w = Window();
    w.KXStart->trigger();
    w.KXAutoScroll->trigger();
    QVERIFY(!w.KXAutoScroll->isChecked());
    QVERIFY(!Watch().AutoScroll());
    // With Auto off, a new record goes to the held lines (count 1) instead of the shown ones.
    // Switching Auto back on moves it across, so the held count drops to 0 and the record becomes
    // the last shown line.
    const int shown = Watch().Lines().Count();
    Watch().Trace(0, "held back");
    QCOMPARE(Watch().Lines().Count(), shown);
    QCOMPARE(Watch().HoldLines().Count(), 1);
    w.KXAutoScroll->trigger();
    QVERIFY(w.KXAutoScroll->isChecked());
    QVERIFY(Watch().AutoScroll());
    QCOMPARE(Watch().HoldLines().Count(), 0);
    QVERIFY(Lines(Watch().Lines()).last().endsWith(QStringLiteral("held back")));

    // Switched off elsewhere: the first Auto brings the mark into line.
    Watch().SetAutoScroll(false);
    w.KXAutoScroll->trigger();
    QVERIFY(!w.KXAutoScroll->isChecked());
    QVERIFY(!Watch().AutoScroll());
}

void TViewTracingTest::hideThenShow()
{
    TViewTracing &w = Window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QPointer<TFileViewer> viewer = w.KXFileViewer;
    // Hide only hides: the viewer object, ShowTrace and the View mark are all kept.
    w.KXHideViewer->trigger();
    QVERIFY(!w.isVisible());
    QVERIFY(viewer);
    QCOMPARE(w.KXFileViewer, viewer.data());
    QVERIFY(Watch().ShowTrace);
    // No settings file was written, so the fixture's read returns its "<missing>" marker.
    QCOMPARE(fx.read(QStringLiteral("config/ORBALOG.INI")), QByteArray("<missing>")); // nothing saved
    w.show();
    QVERIFY(w.isVisible());
    QVERIFY(Watch().ShowTrace);
    QVERIFY(w.KXShowTrace->isChecked());
}

void TViewTracingTest::newFileName_data()
{
    QTest::addColumn<bool>("stored"); // the settings hold a FileName for the application
    QTest::addColumn<bool>("closed"); // the window was closed between New... and Start
    QTest::addColumn<bool>("cancelled"); // the dialog was cancelled
    QTest::addColumn<QString>("expected");
    // "stored name wins" means that a FileName in the settings overrides the chosen one at Start.
    // "close saves the chosen one" means that closing between New... and Start writes the chosen
    // name over the stored one first.
    QTest::newRow("no stored name") << false << false << false << "chosen.log";
    QTest::newRow("stored name wins") << true << false << false << "stored.log";
    QTest::newRow("close saves the chosen one") << true << true << false << "chosen.log";
    QTest::newRow("cancelled") << false << false << true << "Trace.log";
}

void TViewTracingTest::newFileName()
{
    QFETCH(bool, stored);
    QFETCH(bool, closed);
    QFETCH(bool, cancelled);
    QFETCH(QString, expected);
    if (stored)
        StoreSettings("FileName=stored.log\r\n");
    TViewTracing &w = Window();
    w.show(); // the command is given from the window on the screen
    const QString chosen = fx.path(QStringLiteral("chosen.log"));
    QString title;
    // Queued answer for the next dialog the runner shows. It records the caption, then either
    // presses Escape to cancel or selects the file and accepts, as the Open button would.
    FRunner->Answers.push_back([&](QDialog &Dialog) {
        title = Dialog.windowTitle();
        auto &files = static_cast<QFileDialog &>(Dialog);
        if (cancelled) {
            QTest::keyClick(&Dialog, Qt::Key_Escape);
            return;
        }
        files.selectFile(chosen);
        Dialog.accept(); // QFileDialog::accept, as its Open button does
    });
    w.KXNewFileName->trigger();
    QCOMPARE(title, QStringLiteral("Orbalog"));
    // New... only sets the tracer's FileName, to the full chosen path. It reopens no file.
    QCOMPARE(Watch().FileName, cancelled ? QStringLiteral("Trace.log") : chosen); // kept as chosen
    QVERIFY(!Watch().FilesOpen()); // no restart
    if (closed) {
        QVERIFY(w.close());
        w.show();
    }
    w.KXStart->trigger();
    QCOMPARE(FRunner->Messages, QStringList());
    // Start resolves the file name, possibly from the settings, and creates that file in the
    // fixture folder.
    QCOMPARE(QFileInfo(Watch().GetFileName()).fileName(), expected);
    QVERIFY(QFile::exists(fx.path(expected)));
}

void TViewTracingTest::viewerTwiceAndAfterClose()
{
    TViewTracing &w = Window();
    QPointer<TFileViewer> first = w.KXFileViewer;
    QPointer<TKXVViewer> firstWindow = first->ViewerForm();
    w.KXShowViewer->trigger();
    QVERIFY(firstWindow->isVisible());
    // A second Viewer command reuses the same viewer and its window instead of making new ones.
    w.KXShowViewer->trigger();
    QCOMPARE(w.KXFileViewer, first.data());
    QCOMPARE(w.KXFileViewer->ViewerForm(), firstWindow.data());

    w.show();
    // Closing destroys the viewer together with its window and clears the member. The next Viewer
    // command builds a new one owned by the window and shows it.
    QVERIFY(w.close());
    QVERIFY(first.isNull());
    QVERIFY(firstWindow.isNull()); // its window went with it
    QCOMPARE(w.KXFileViewer, nullptr);

    w.KXShowViewer->trigger();
    QVERIFY(w.KXFileViewer);
    QCOMPARE(w.KXFileViewer->parent(), &w);
    QVERIFY(w.KXFileViewer->ViewerForm()->isVisible());
    // Hidden again so the test does not end with the viewer's window on screen.
    w.KXFileViewer->ViewerForm()->hide();
}

void TViewTracingTest::closeHidesSavesAndTracingGoesOn()
{
    TViewTracing &w = Window();
    QPointer<TViewTracing> alive(&w);
    w.KXStart->trigger();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Watch().SetTraceLevel(4);
    // close() returns true, yet the object survives (the QPointer stays set). ShowTrace goes off
    // without touching the View mark, and the current levels are saved, here TraceLevel=4.
    QVERIFY(w.close());
    QVERIFY(alive);
    QVERIFY(!w.isVisible());
    QVERIFY(!Watch().ShowTrace);
    QVERIFY(w.KXShowTrace->isChecked()); // the mark is not touched
    const QString ini = IniText(fx);
    QVERIFY2(ini.contains(QStringLiteral("[Demo]")) && ini.contains(QStringLiteral("TraceLevel=4")), qPrintable(ini));
    // Tracing goes on, without the display.
    const int shown = Watch().Lines().Count();
    // A traced record still reaches the log file after commit, but the displayed line count stays
    // the same.
    Watch().Trace(1, "after the close");
    QVERIFY(Watch().FilesOpen());
    QCOMPARE(Watch().Lines().Count(), shown);
    Watch().CommitTrace();
    QVERIFY(fx.read(QStringLiteral("Trace.log")).contains("after the close"));
}

void TViewTracingTest::showAfterCloseIsLive()
{
    TViewTracing &w = Window();
    w.KXStart->trigger();
    w.show();
    QVERIFY(w.close());
    // Settings changed meanwhile are loaded when the window comes back.
    StoreSettings("TraceLevel=2\r\nWatchLevel=3\r\n");
    w.KXStatusTraceLevel->setText(QStringLiteral("stale"));
    w.show();
    QCOMPARE(FRunner->Messages, QStringList());
    QVERIFY(Watch().ShowTrace);
    QCOMPARE(Watch().TraceLevel(), quint16(2));
    QCOMPARE(w.KXStatusTraceLevel->text(), QStringLiteral("Trace Level: 2"));
    QCOMPARE(w.KXStatusWatchLevel->text(), QStringLiteral("Watch Level:  3"));
    Watch().Trace(3, "live again");
    QVERIFY(Lines(Watch().Lines()).last().endsWith(QStringLiteral("live again")));
}

void TViewTracingTest::failedCloseReportsAndHides()
{
    TViewTracing &w = Window();
    // A settings folder that cannot be made: a file stands in its way.
    fx.write(QStringLiteral("blocker"), "x");
    SetIniDirectory(fx.path(QStringLiteral("blocker/config")));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Even when saving fails, close succeeds and hides the window. The failure arrives as exactly
    // one runner message naming the INI file.
    QVERIFY(w.close()); // never refused: the application could not quit
    QVERIFY(!w.isVisible());
    QCOMPARE(FRunner->Messages.size(), 1);
    QVERIFY2(FRunner->Messages[0].contains(QStringLiteral("ORBALOG.INI")), qPrintable(FRunner->Messages[0]));
}

void TViewTracingTest::failedShowReports()
{
    TViewTracing &w = Window();
    // The stored date is rejected while the settings load on show. The window still shows, and the
    // runner receives the date error as its only message.
    StoreSettings("AutoDisabling=1\r\nDisableOnDate=01/01/2000\r\n");
    w.show(); // the settings are loaded: the stored date is refused
    QVERIFY(w.isVisible());
    QCOMPARE(FRunner->Messages, QStringList{QStringLiteral("01/01/2000 is not a valid Date")});
}

void TViewTracingTest::commandErrorsReachTheHandler()
{
    TViewTracing &w = Window();
    // The folder does not exist, so opening the log fails inside the Start handler, and the runner
    // gets one message naming the file.
    Watch().FileName = fx.path(QStringLiteral("no such folder/x.log"));
    w.KXStart->trigger(); // raises inside the handler; the runner shows it
    QCOMPARE(FRunner->Messages.size(), 1);
    QVERIFY2(FRunner->Messages[0].contains(QStringLiteral("x.log")), qPrintable(FRunner->Messages[0]));
    // What was done before the failure stays: the caption names the new log.
    QVERIFY(w.windowTitle().endsWith(QStringLiteral("x.log")));
}

void TViewTracingTest::traceSizeField()
{
    TViewTracing &w = Window();
    Watch().SetTraceLevel(1);
    w.KXStart->trigger();
    Watch().Trace(1, "one record");
    // Polled, because the size field updates some time after the record is traced rather than at
    // once. It must end up equal to "Trace Size: " followed by the tracer's current size.
    QTRY_COMPARE(w.KXStatusTraceSize->text(), QStringLiteral("Trace Size: ") + Watch().GetTraceFileSize());
    QVERIFY(Watch().GetTraceFileSize().toInt() > 0);
    // A flood of records refreshes the field once it settles.
    for (int i = 0; i < 500; ++i)
        Watch().Trace(1, "record %d", i);
    QTRY_COMPARE(w.KXStatusTraceSize->text(), QStringLiteral("Trace Size: ") + Watch().GetTraceFileSize());
    // After the flood, the label is resized to fit its longer text.
    QCOMPARE(w.KXStatusTraceSize->size(), w.KXStatusTraceSize->sizeHint());
}

void TViewTracingTest::aboutBox()
{
    TViewTracing &w = Window();
    QWidget *owner = nullptr;
    bool published = false;
    QPointer<QDialog> shown;
    // The answer checks that the dialog shown is the one the global QELAboutBox points to, modal
    // and visible, and records its parent. It then clicks OK.
    FRunner->Answers.push_back([&](QDialog &Dialog) {
        shown = &Dialog;
        owner = Dialog.parentWidget();
        published = QELAboutBox == &Dialog && Dialog.isModal() && Dialog.isVisible();
        QTest::mouseClick(QELAboutBox->OKButton, Qt::LeftButton);
    });
    w.KXAbout->trigger();
    QVERIFY(published);
    QCOMPARE(owner, static_cast<QWidget *>(&w));
    // After OK, the dialog is destroyed and the global pointer is reset to nullptr.
    QVERIFY(shown.isNull());
    QCOMPARE(QELAboutBox, nullptr);
}

void TViewTracingTest::designMode()
{
    TComponent form;
    // While designing, the window builds only the tracing control: no menu, status bar, file
    // dialog or viewer. SetTraceLevel must still work with no fields to refresh.
    SetDesigning(&form, true);
    TViewTracing window(&form);
    QVERIFY(window.KXWatchTracing);
    QCOMPARE(window.KXMainMenu, nullptr);
    QCOMPARE(window.KXStatusBar, nullptr);
    QCOMPARE(window.KXOpenFileDialog, nullptr);
    QCOMPARE(window.KXFileViewer, nullptr);
    QCOMPARE(window.KXWatchTracing->MaxSizeTrace, 1000000);
    QCOMPARE(window.KXWatchTracing->FileName, QStringLiteral("Trace.log"));
    window.SetTraceLevel(3); // no status bar to refresh
    QCOMPARE(window.KXWatchTracing->TraceLevel(), quint16(3));
}

void TViewTracingTest::screenshot()
{
    TViewTracing &w = Window();
    Watch().SetTraceLevel(2);
    w.SetWatchLevel(2);
    w.KXStart->trigger();
    Watch().Trace(1, "Connecting to %s:%d", "files.example.org", 2121);
    Watch().Trace(2, "  block %d of file %d, %u bytes", 0, 1, 4096u);
    Watch().Trace(0, "Transfer of file %d failed: server said %d", 2, 426);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Waits until the size field has been filled in, then 50 ms more so the grab shows a settled
    // window. The image is saved into the folder the build defines.
    QTRY_VERIFY(w.KXStatusTraceSize->text() != QStringLiteral("Trace Size:"));
    QTest::qWait(50);
    QVERIFY(w.grab().save(QStringLiteral(ORBALOG_SCREENSHOT_DIR "/tracing-window.png")));
}

QTEST_MAIN(TViewTracingTest)
#include "TViewTracingTest.moc"
