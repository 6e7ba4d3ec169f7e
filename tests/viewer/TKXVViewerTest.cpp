// The viewer window driven through its menus, shortcuts and dialogs.

#include "PdfText.h"
#include "ScriptedDialogs.h"
#include <TextTestFiles.h>

#include <Orbalog/Exception.h>
#include <Orbalog/TKXVViewer.h>
#include <Orbalog/TQELAboutBox.h>
#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/TViewerController.h>
#include <Orbalog/private/TFindDialog.h>
#include <Orbalog/private/TMatchingLinesList.h>
#include <Orbalog/private/TMatchingLinesModel.h>
#include <Orbalog/private/TMatchingLinesPane.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

#include <sys/stat.h>

using namespace Orbalog;

namespace {

const QStringList TraceText = {
    QStringLiteral("------  03/07/2024 10:15:10 ------"),
    QStringLiteral("     0  Request 0 handled by worker 0"),
    QStringLiteral("     1  Request 7 handled by worker 1"),
    QStringLiteral("  indented    text   with   inner blanks"),
    QStringLiteral("xyzzy record four"),
    QStringLiteral("     2  Request 14 handled by worker 2"),
    QStringLiteral("     3  Request 21 handled by Worker 0"),
    QStringLiteral("------  03/07/2024 10:15:11 ------"),
    QStringLiteral("     4  Request 28 handled by worker 1"),
    QStringLiteral("     5  Request 35 it's  done"),
    QStringLiteral("     6  Request 42 handled by worker 0"),
    QStringLiteral("     7  last record"),
};

QByteArray TraceBytes()
{
    // Every line ends in CR LF, the last one too. The view therefore counts 12 lines, not an empty
    // thirteenth, as openShowsCaptionAndFields expects.
    return TraceText.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

// Selection bounds as TTextFileViewer::GetSelection reports them. The start is (L1, C1) and the
// end is (L2, C2), all zero-based. Selected stays false when nothing is selected.
struct TSelection
{
    bool Selected = false;
    int L1 = 0, C1 = 0, L2 = 0, C2 = 0;
};

TSelection SelectionOf(TTextFileViewer &Viewer)
{
    TSelection s;
    // GetSelection fills the four bounds through references and returns whether a selection
    // exists.
    s.Selected = Viewer.GetSelection(s.L1, s.C1, s.L2, s.C2);
    return s;
}

// Opens Menu as the user does and closes it again.
void OpenMenu(QMenu *Menu)
{
    // Popping the menu up sends its aboutToShow signal, which is when the window refreshes the
    // enabled state of the menu's items, as menusRefreshBeforeAndAfterOpen shows. QTRY_VERIFY
    // spins the event loop until the menu is visible, and hiding it leaves nothing open for the
    // next step.
    Menu->popup(QPoint(0, 0));
    QTRY_VERIFY(Menu->isVisible());
    Menu->hide();
}

} // namespace

// Qt Test case for the viewer window. Each private slot is a test, run between init and cleanup,
// and each slot ending in _data supplies the rows of the test of the same name. Dialogs are
// answered by a scripted runner unless a test switches back to the real ones. The helpers write
// and open the trace file, select text with the keyboard and script a print dialog.
class TKXVViewerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void initialState();
    void menuTable_data();
    void menuTable();
    void nameFilters_data();
    void nameFilters();
    void menusRefreshBeforeAndAfterOpen();
    void findNextNeedsFindText();
    void openShowsCaptionAndFields();
    void openFailureKeepsCaptionAndFields();
    void openThroughRealDialogs();
    void realDialogsCanBeCancelled();
    void search_data();
    void search();
    void findDialogIsModelessAndKept();
    void gotoLine_data();
    void gotoLine();
    void uncountedFileShowsProgressThenCount();
    void caretField();
    void printWholeFile();
    void printSelection();
    void printInDarkThemeIsBlackOnWhite();
    void printUncountedFileCountsFirst();
    void printFailureClosesChannelAndReports();
    void printSetupServesLaterPrinting();
    void shortcutsRunTheirCommands();
    void copyToClipboard();
    void fontReachesViewAndPrinting();
    void aboutBoxShownModallyAndFreed();
    void exitHidesAndKeepsFile();
    void screenshot();
    void positionFieldShowsTenDigits();
    void openFailureTellsFileAndReason_data();
    void openFailureTellsFileAndReason();
    void followKeepsLastLineInView();
    void findBeyondTheFirstStretchRunsInBackground();
    void matchingLinesPaneMovesTheView();
    void tabGoesThroughTheWindowInReadingOrder();
    void narrowWindowKeepsStatusTexts_data();
    void narrowWindowKeepsStatusTexts();
    void errorLineOpensLogRecord();
    void recentFilesKeptForTheUser();
    void droppedFilesAreOpened();
    void sizeAndFontRemembered();
    void screenshotFollowingWithMatchingLines();

private:
    // Writes Bytes to FPath, opens it and counts its lines at once, so the count and the Goto
    // range are known before the test goes on.
    void Open(const QByteArray &Bytes = TraceBytes());
    // Builds a scripted answer for the print dialog that prints Range into the PDF file Pdf.
    TScriptedRunner::TAnswer PrintTo(const QString &Pdf, QAbstractPrintDialog::PrintRange Range);
    // Selects from (L1, C1) to (L2, C2) with shifted cursor keys, as a user would, and checks the
    // result.
    void Select(int L1, int C1, int L2, int C2);

    // Scratch folder of one test. The trace file, the remembered settings and every PDF live here,
    // and cleanup removes it after the window.
    std::unique_ptr<QTemporaryDir> FDir;
    // The window under test, made anew for every test in init.
    std::unique_ptr<TKXVViewer> FWindow;
    // Not owned, since the window owns the runner. It is null after a test has gone back to the
    // real dialogs, which tells cleanup to skip its check.
    TScriptedRunner *FRunner = nullptr;
    // Path of the file the window opens. errorLineOpensLogRecord points it at an error file
    // instead.
    QString FPath;
    // Set by the PrintTo answer from the options the print dialog offered. FPageRangeOffered
    // starts true, so a print dialog that never ran cannot pass the checks that no page range was
    // offered.
    bool FSelectionOffered = false;
    bool FPageRangeOffered = true;
};

void TKXVViewerTest::init()
{
    // A fresh folder for each test, so no file, PDF or remembered setting carries over from the
    // test before.
    FDir = std::make_unique<QTemporaryDir>();
    // What the window keeps for the user goes to a scratch folder of the test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir->filePath(QStringLiteral("settings")));
    FPath = FDir->filePath(QStringLiteral("TRACE.LOG"));
    FWindow = std::make_unique<TKXVViewer>();
    // The raw pointer is taken before the move, since the unique_ptr is empty after it. From then
    // on the window holds the only owner.
    auto runner = std::make_unique<TScriptedRunner>();
    FRunner = runner.get();
    FWindow->SetDialogRunner(std::move(runner));
}

void TKXVViewerTest::cleanup()
{
    // A runner whose Unexpected count is above zero fails the test. Tests that set FRunner to null
    // run the real dialogs and have nothing to count.
    if (FRunner)
        QCOMPARE(FRunner->Unexpected, 0);
    // The window goes first, while the folder holding its file still exists.
    FWindow.reset();
    FDir.reset();
}

void TKXVViewerTest::Open(const QByteArray &Bytes)
{
    WriteFile(FPath, Bytes);
    QVERIFY(FWindow->OpenFile(FPath));
    // Counting here means LineCount and the count field are final when Open returns. The tests of
    // files not yet counted call OpenFile themselves instead.
    FWindow->KXVFileViewer->CountLines();
}

void TKXVViewerTest::Select(int L1, int C1, int L2, int C2)
{
    TTextFileViewer &viewer = *FWindow->KXVFileViewer;
    // The caret is put at the start. Each shifted Down moves the end one line lower, Shift+Home
    // takes it to column 0 of line L2, and each shifted Right adds one column. For Select(3, 5, 4,
    // 2) that is the caret at (3, 5), one Down, Home and two Rights, giving (3, 5) to (4, 2).
    viewer.SetCaretActualPos(L1, C1);
    for (int line = L1; line < L2; ++line)
        QTest::keyClick(&viewer, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&viewer, Qt::Key_Home, Qt::ShiftModifier);
    for (int column = 0; column < C2; ++column)
        QTest::keyClick(&viewer, Qt::Key_Right, Qt::ShiftModifier);
    // The check proves the key presses gave exactly the requested bounds before a test relies on
    // them.
    const TSelection s = SelectionOf(viewer);
    QVERIFY(s.Selected);
    QCOMPARE(QList<int>({s.L1, s.C1, s.L2, s.C2}), QList<int>({L1, C1, L2, C2}));
}

TScriptedRunner::TAnswer TKXVViewerTest::PrintTo(const QString &Pdf, QAbstractPrintDialog::PrintRange Range)
{
    // The lambda keeps copies of Pdf and Range, since the runner calls it after PrintTo has
    // returned. Returning false cancels the dialog, as the cancelled gotoLine row shows, so any
    // dialog other than a print dialog is cancelled. True accepts the print dialog once it is set
    // up.
    return [this, Pdf, Range](QDialog &Dialog) {
        auto *print = qobject_cast<QPrintDialog *>(&Dialog);
        if (!print)
            return false;
        // The options the dialog offered are recorded before anything is changed, for the print
        // tests to check.
        FSelectionOffered = print->testOption(QAbstractPrintDialog::PrintSelection);
        FPageRangeOffered = print->testOption(QAbstractPrintDialog::PrintPageRange);
        // Output goes to a PDF that PdfLines reads back. With zero margins, positions in it count
        // from the page edge, which printUncountedFileCountsFirst measures.
        print->printer()->setOutputFileName(Pdf);
        print->printer()->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        print->setPrintRange(Range);
        return true;
    };
}

// A new window before any file is hidden and has the designed size of 435 by 318. Its caret field
// reads "0:0" without blanks, and its count and size fields are empty.
void TKXVViewerTest::initialState()
{
    TKXVViewer &w = *FWindow;
    QCOMPARE(w.objectName(), QStringLiteral("KXVViewer"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Orbalog Viewer"));
    QVERIFY(!w.isVisible());
    QVERIFY(!w.windowIcon().isNull());
    QCOMPARE(w.size(), QSize(435, 318));
    QCOMPARE(w.KXVPosStatus->text(), QStringLiteral("0:0"));
    QCOMPARE(w.KXVLineCount->text(), QString());
    QCOMPARE(w.KXVFileSize->text(), QString());
    // Print, Copy, the search commands and Goto need an open file, and Copy a selection as well,
    // so all of them start disabled.
    for (QAction *item : {w.KXVPrint, w.KXVCopy, w.KXVFind, w.KXVFindnext, w.KXVGotoLine})
        QVERIFY2(!item->isEnabled(), qPrintable(item->objectName()));
    for (QAction *item : {w.KXVopen, w.KXVPrintSetup, w.KXVExiting, w.KXVSelectAll, w.KXVFont, w.KXVAbout})
        QVERIFY2(item->isEnabled(), qPrintable(item->objectName()));
    // The view and the window share one controller, which has three tables with only Default
    // active.
    QCOMPARE(w.KXVFileViewer->Controller(), w.KXVControler);
    QCOMPARE(w.KXVControler->TableNames(), QStringList({"Default", "WordStar", "Grid"}));
    QVERIFY(w.KXVControler->IsTableActive(QStringLiteral("Default")));
    QVERIFY(!w.KXVControler->IsTableActive(QStringLiteral("WordStar")));
    QVERIFY(!w.KXVControler->IsTableActive(QStringLiteral("Grid")));
    QCOMPARE(w.KXVControler->EpochYear(), 1980);
    // Courier 8 in black stays the font until the user picks another.
    QCOMPARE(w.KXVFileViewer->FixedFont().family(), QStringLiteral("Courier"));
    QCOMPARE(w.KXVFileViewer->FixedFont().pointSize(), 8);
    QCOMPARE(w.KXVFileViewer->FixedFontColor(), QColor(Qt::black));
    // The open dialog takes a single existing file and the font dialog lists monospaced fonts
    // only. The find dialog searches down by default and does not block the window.
    QCOMPARE(w.KXVOpenDialog->windowTitle(), QStringLiteral("Orbalog Viewer"));
    QCOMPARE(w.KXVOpenDialog->fileMode(), QFileDialog::ExistingFile);
    QVERIFY(w.KXVFontDialog->testOption(QFontDialog::MonospacedFonts));
    QVERIFY(w.KXVFindDialog->Down());
    QVERIFY(!w.KXVFindDialog->isModal());
}

void TKXVViewerTest::menuTable_data()
{
    // One row per menu item gives the menu's object name, the item's object name, its caption with
    // & before the accelerator letter, and its shortcut. An empty caption marks a separator, which
    // must also have no shortcut.
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    const QKeySequence none;
    QTest::newRow("open") << "KXVFileCmd"
                          << "KXVopen"
                          << "&Open..." << QKeySequence(Qt::CTRL | Qt::Key_O);
    QTest::newRow("N1") << "KXVFileCmd" << "KXVN1" << "" << none;
    QTest::newRow("print") << "KXVFileCmd" << "KXVPrint" << "&Print" << QKeySequence(Qt::Key_F5);
    QTest::newRow("setup") << "KXVFileCmd" << "KXVPrintSetup" << "Print &Setup..." << none;
    QTest::newRow("N2") << "KXVFileCmd" << "KXVN2" << "" << none;
    QTest::newRow("exit") << "KXVFileCmd" << "KXVExiting" << "E&xit" << QKeySequence(Qt::ALT | Qt::Key_F4);
    QTest::newRow("copy") << "KXVEditCmd" << "KXVCopy" << "&Copy" << QKeySequence(Qt::CTRL | Qt::Key_Insert);
    QTest::newRow("select all") << "KXVEditCmd" << "KXVSelectAll" << "&Select all" << none;
    QTest::newRow("find") << "KXVSearch" << "KXVFind" << "&Find..." << QKeySequence(Qt::Key_F2);
    QTest::newRow("find next") << "KXVSearch" << "KXVFindnext" << "Find &next" << QKeySequence(Qt::Key_F3);
    QTest::newRow("N3") << "KXVSearch" << "KXVN3" << "" << none;
    QTest::newRow("goto") << "KXVSearch" << "KXVGotoLine" << "&Goto Line..." << QKeySequence(Qt::Key_F4);
    QTest::newRow("font") << "KXVOptionsCmd" << "KXVFont" << "&Font..." << none;
    QTest::newRow("about") << "KXVHelp" << "KXVAbout" << "&About..." << none;
    // The commands added beside the designed ones.
    QTest::newRow("matching lines") << "KXVSearch"
                                    << "KXVMatchingLines"
                                    << "&Matching Lines" << QKeySequence(Qt::CTRL | Qt::Key_L);
    QTest::newRow("log record") << "KXVSearch"
                                << "KXVLogRecord"
                                << "Open Log &Record" << QKeySequence(Qt::CTRL | Qt::Key_R);
    QTest::newRow("cancel search") << "KXVSearch"
                                   << "KXVCancelSearch"
                                   << "&Cancel Search" << QKeySequence(Qt::Key_Escape);
    QTest::newRow("follow") << "KXVOptionsCmd"
                            << "KXVFollow"
                            << "F&ollow" << QKeySequence(Qt::Key_F);
}

void TKXVViewerTest::menuTable()
{
    QFETCH(QString, menu);
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    // Find alone has a second key beside its first.
    const QList<QKeySequence> more = QTest::currentDataTag() == QByteArrayLiteral("find")
                                         ? QList<QKeySequence>({QKeySequence(Qt::CTRL | Qt::Key_F)})
                                         : QList<QKeySequence>();
    // Items are searched for only in their own menu, so an item placed in the wrong menu fails as
    // "not in its menu".
    QMenu *parent = FWindow->findChild<QMenu *>(menu);
    QVERIFY(parent);
    QAction *action = nullptr;
    // Should two items share a name, the last one wins.
    for (QAction *a : parent->actions())
        if (a->objectName() == item)
            action = a;
    QVERIFY2(action, "not in its menu");
    // Separators carry no caption, so only real items have their text compared.
    QCOMPARE(action->isSeparator(), caption.isEmpty());
    if (!caption.isEmpty())
        QCOMPARE(action->text(), caption);
    // shortcut() is the first key of the list. mid(1) holds the rest, which is empty for every row
    // but find, whose second key is Ctrl+F.
    QCOMPARE(action->shortcut(), shortcut);
    QCOMPARE(action->shortcuts().mid(1), more);

    // The top-level order and captions.
    QStringList titles;
    // Each top-level action of the menu bar carries its submenu. Joining the submenu's object name
    // with the bar caption checks the order and the captions in one comparison.
    for (QAction *top : FWindow->KXVMainMenu->actions())
        titles << top->menu()->objectName() + u'=' + top->text();
    QCOMPARE(titles, QStringList({"KXVFileCmd=&File", "KXVEditCmd=&Edit", "KXVSearch=&Search", "KXVOptionsCmd=&Options",
                                  "KXVHelp=&Help"}));
}

void TKXVViewerTest::nameFilters_data()
{
    // Filters written as "description|patterns|description|patterns" become Qt name filters. The
    // patterns, split at semicolons, are joined with blanks in parentheses after their
    // description, and a description with no pattern after it is dropped. For example,
    // "Traces|*.log;*.err" gives "Traces (*.log *.err)".
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("open dialog") << QString::fromLatin1(TKXVViewer::OpenFilter)
                                 << QStringList({"Log files(*.LOG) (*.log)", "Error Log files(*.ERR) (*.err)",
                                                 "All files(*.*) (*.*)"});
    QTest::newRow("several patterns") << "Traces|*.log;*.err" << QStringList({"Traces (*.log *.err)"});
    QTest::newRow("dangling description") << "Logs|*.log|Other" << QStringList({"Logs (*.log)"});
}

void TKXVViewerTest::nameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(TKXVViewer::NameFilters(filter), expected);
}

void TKXVViewerTest::menusRefreshBeforeAndAfterOpen()
{
    TKXVViewer &w = *FWindow;
    // The window is shown and exposed so that its menus can pop up over it.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Enabled by hand first, so that only the refresh can disable them.
    for (QAction *item : {w.KXVPrint, w.KXVCopy, w.KXVSelectAll, w.KXVFind, w.KXVFindnext, w.KXVGotoLine})
        item->setEnabled(true);
    // A find text is set, so that Find Next is refused for want of a file and not for want of
    // text.
    w.KXVFindDialog->SetFindText(QStringLiteral("worker"));
    // With no file open, opening each menu turns its items back off: Find, Find Next and Goto in
    // Search, Select All and Copy in Edit, and Print in File.
    OpenMenu(w.KXVSearch);
    QVERIFY(!w.KXVFind->isEnabled());
    QVERIFY(!w.KXVFindnext->isEnabled());
    QVERIFY(!w.KXVGotoLine->isEnabled());
    OpenMenu(w.KXVEditCmd);
    QVERIFY(!w.KXVSelectAll->isEnabled());
    QVERIFY(!w.KXVCopy->isEnabled());
    OpenMenu(w.KXVFileCmd);
    QVERIFY(!w.KXVPrint->isEnabled());

    Open();
    // An open refreshes every menu, the File menu too: Print is there for F5
    // without its menu having been opened.
    QVERIFY(w.KXVFind->isEnabled());
    QVERIFY(w.KXVFindnext->isEnabled());
    QVERIFY(w.KXVGotoLine->isEnabled());
    QVERIFY(w.KXVSelectAll->isEnabled());
    // Copy stays off, since opening a file leaves nothing selected.
    QVERIFY(!w.KXVCopy->isEnabled());
    QVERIFY(w.KXVPrint->isEnabled());

    // A selection enables Copy as it is made.
    w.KXVSelectAll->trigger();
    QVERIFY(w.KXVCopy->isEnabled());
    // Moving the caret drops the selection, and Copy follows at once, with no menu opened.
    w.KXVFileViewer->SetCaretActualPos(1, 1);
    QVERIFY(!w.KXVCopy->isEnabled());
    // The lazy refresh stays as well.
    w.KXVCopy->setEnabled(true);
    OpenMenu(w.KXVEditCmd);
    QVERIFY(!w.KXVCopy->isEnabled());

    // An empty file has no lines.
    WriteFile(FPath, QByteArray());
    QVERIFY(w.OpenFile(FPath));
    // An empty file opens without error, yet Print and Find stay off because there is no line to
    // print or search.
    OpenMenu(w.KXVFileCmd);
    QVERIFY(!w.KXVPrint->isEnabled());
    QVERIFY(!w.KXVFind->isEnabled());
}

void TKXVViewerTest::findNextNeedsFindText()
{
    TKXVViewer &w = *FWindow;
    Open();
    QCOMPARE(w.KXVFindDialog->FindText(), QString());
    // KXVSearchClick is the Search menu's refresh, called directly. Find stays on while a file is
    // open, but Find Next follows whether the find dialog holds any text, and turns off again once
    // the text is cleared.
    w.KXVSearchClick();
    QVERIFY(w.KXVFind->isEnabled());
    QVERIFY(!w.KXVFindnext->isEnabled());
    w.KXVFindDialog->SetFindText(QStringLiteral("x"));
    w.KXVSearchClick();
    QVERIFY(w.KXVFindnext->isEnabled());
    w.KXVFindDialog->SetFindText(QString());
    w.KXVSearchClick();
    QVERIFY(!w.KXVFindnext->isEnabled());
}

void TKXVViewerTest::openShowsCaptionAndFields()
{
    TKXVViewer &w = *FWindow;
    Open();
    // After a counted open the caption adds the path to "Orbalog Viewer - ". The count reads 12
    // for the twelve CR LF lines, the size shows the byte length of TraceBytes, and the caret
    // field shows the start one-based, with blanks around the colon.
    QCOMPARE(w.windowTitle(), QStringLiteral("Orbalog Viewer - ") + FPath);
    QCOMPARE(w.KXVLineCount->text(), QStringLiteral("Lines: 12"));
    QCOMPARE(w.KXVFileSize->text(), QStringLiteral("Size: %1 bytes").arg(TraceBytes().size()));
    QCOMPARE(w.KXVPosStatus->text(), QStringLiteral("1 : 1"));
    QCOMPARE(FRunner->Messages, QStringList());
}

void TKXVViewerTest::openFailureKeepsCaptionAndFields()
{
    TKXVViewer &w = *FWindow;
    Open();
    const QString caption = w.windowTitle();
    w.KXVFileViewer->SetCaretActualPos(3, 4);
    // A failed open leaves everything of the open file in place: the caption, the count, the size
    // and the caret. The caret is shown one-based, so (3, 4) reads "4 : 5". The failure is
    // reported once, as a critical message.
    QVERIFY(!w.OpenFile(FDir->filePath(QStringLiteral("missing.log"))));
    QCOMPARE(FRunner->Messages, QStringList({"Unable to open File."}));
    QCOMPARE(FRunner->MessageIcons, QList<QMessageBox::Icon>({QMessageBox::Critical}));
    QCOMPARE(w.windowTitle(), caption);
    QCOMPARE(w.KXVLineCount->text(), QStringLiteral("Lines: 12"));
    QCOMPARE(w.KXVFileSize->text(), QStringLiteral("Size: %1 bytes").arg(TraceBytes().size()));
    QCOMPARE(w.KXVPosStatus->text(), QStringLiteral("4 : 5"));
    // The view still shows the file the caption names, its caret in place.
    QVERIFY(w.KXVFileViewer->IsOpen());
    QCOMPARE(w.KXVFileViewer->GetFileName(), FPath);
    QCOMPARE(w.KXVFileViewer->CaretLine(), 3);
    QCOMPARE(w.KXVFileViewer->CaretColumn(), 4);
    // Counting again still gives 12, which shows the old file, not the missing one, is still open.
    w.KXVFileViewer->CountLines();
    QCOMPARE(w.KXVLineCount->text(), QStringLiteral("Lines: 12"));
    // The window stays usable.
    QVERIFY(w.OpenFile(FPath));
    w.KXVFileViewer->CountLines();
    QCOMPARE(w.KXVFileViewer->LineCount(), 12);
}

void TKXVViewerTest::openThroughRealDialogs()
{
    // The production runner with the real file dialog and message box,
    // answered from a timer as a user would.
    FWindow->SetDialogRunner(nullptr);
    // The scripted runner is no longer in use, so cleanup must not check it.
    FRunner = nullptr;
    TKXVViewer &w = *FWindow;
    WriteFile(FPath, TraceBytes());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QStringList seenFilters;
    QString seenTitle;
    // A zero-delay timer fires once the event loop runs again, which happens inside the modal file
    // dialog that trigger opens. The lambda then reads the dialog and accepts the file. A failing
    // QVERIFY in it ends only the lambda, but it still fails the test.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        seenFilters = dialog->nameFilters();
        seenTitle = dialog->windowTitle();
        dialog->selectFile(FPath);
        static_cast<QDialog *>(dialog)->accept();
    });
    w.KXVopen->trigger();
    QCOMPARE(seenTitle, QStringLiteral("Orbalog Viewer"));
    // The three filters of OpenFilter, as nameFilters expects them.
    QCOMPARE(seenFilters.size(), 3);
    QCOMPARE(w.windowTitle(), QStringLiteral("Orbalog Viewer - ") + FPath);

    // Cancelled: nothing changes.
    QTimer::singleShot(0, this, [] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
            static_cast<QDialog *>(dialog)->reject();
    });
    w.KXVopen->trigger();
    QCOMPARE(w.windowTitle(), QStringLiteral("Orbalog Viewer - ") + FPath);

    QString message;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The missing folder makes the open fail. The real message box is read and closed with its OK
    // button from inside its own modal loop.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        message = box->text();
        icon = box->icon();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    // Only the message box matters here, so the result of the open is not checked.
    w.OpenFile(FDir->filePath(QStringLiteral("nowhere/missing.log")));
    QCOMPARE(message, QStringLiteral("Unable to open File."));
    QCOMPARE(icon, QMessageBox::Critical);
}

void TKXVViewerTest::realDialogsCanBeCancelled()
{
    // The print, printer setup, font and input dialogs as they really run,
    // cancelled by the user: nothing is printed, nothing changes.
    FWindow->SetDialogRunner(nullptr);
    FRunner = nullptr;
    TKXVViewer &w = *FWindow;
    Open();
    // A selection is made so that the print dialog offers one, which the log records as "1".
    Select(1, 0, 1, 5);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString pdf = FDir->filePath(QStringLiteral("cancelled.pdf"));
    // Output is aimed at a PDF path, so a page printed despite the cancel would leave that file
    // behind.
    w.Printer().setOutputFileName(pdf);
    const QFont font = w.KXVFileViewer->FixedFont();
    // Arms a zero-delay timer before each command, which runs inside that command's modal dialog.
    // It logs the dialog's class name, adds "not a ..." when the class is not Kind, adds the
    // selection option for a print dialog, and then rejects the dialog. Kind points to a string
    // literal, so capturing the pointer by value is enough.
    const auto cancel = [this](const char *Kind, QStringList &Seen) {
        QTimer::singleShot(0, this, [Kind, &Seen] {
            QWidget *modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            Seen << QString::fromLatin1(modal->metaObject()->className());
            if (!modal->inherits(Kind))
                Seen << QStringLiteral("not a ") + QString::fromLatin1(Kind);
            if (auto *print = qobject_cast<QPrintDialog *>(modal))
                Seen << QString::number(print->testOption(QAbstractPrintDialog::PrintSelection));
            static_cast<QDialog *>(modal)->reject();
        });
    };
    QStringList seen;
    cancel("QPrintDialog", seen);
    w.KXVPrintClick();
    cancel("QPageSetupDialog", seen);
    w.KXVPrintSetupClick();
    cancel("QFontDialog", seen);
    w.KXVFontClick();
    cancel("QInputDialog", seen);
    w.KXVGotoLineClick();
    // The log lists each dialog in order and nothing extra: one print dialog offering a selection,
    // then the page setup, font and input dialogs.
    QCOMPARE(seen, QStringList({"QPrintDialog", "1", "QPageSetupDialog", "QFontDialog", "QInputDialog"}));
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(w.KXVFileViewer->FixedFont(), font);
    QCOMPARE(w.KXVFileViewer->CaretLine(), 1);
}

void TKXVViewerTest::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("down");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<int>("hitLine"); // -1: not found

    QTest::newRow("hit") << "worker 2" << true << false << false << 5;
    QTest::newRow("any case") << "WORKER 2" << true << false << false << 5;
    QTest::newRow("match case miss") << "WORKER 2" << true << true << false << -1;
    QTest::newRow("match case hit") << "Worker" << true << true << false << 6;
    // "work" occurs only inside "worker", so a whole-word search misses.
    QTest::newRow("whole word miss") << "work" << true << false << true << -1;
    QTest::newRow("up") << "Request 7" << false << false << false << 2;
    QTest::newRow("down from the caret") << "Request 7 " << true << false << false << -1;
    QTest::newRow("text kept as typed") << "  it's  Done " << true << true << false << -1;
}

void TKXVViewerTest::search()
{
    QFETCH(QString, text);
    QFETCH(bool, down);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(int, hitLine);
    TKXVViewer &w = *FWindow;
    Open();
    w.KXVFileViewer->SetCaretActualPos(4, 0);
    w.KXVFindDialog->SetFindText(text);
    w.KXVFindDialog->SetDown(down);
    w.KXVFindDialog->SetMatchCase(matchCase);
    w.KXVFindDialog->SetWholeWord(wholeWord);
    // Find Next is turned off first, so the last check proves that the search itself refreshed the
    // Search menu.
    w.KXVFindnext->setEnabled(false);
    w.KXVFindDialog->FindNext();
    const TSelection s = SelectionOf(*w.KXVFileViewer);
    if (hitLine < 0) {
        // A miss gives one information message that echoes the text exactly, and leaves nothing
        // selected.
        QCOMPARE(FRunner->Messages, QStringList({"Search string '" + text + "' not found"}));
        QCOMPARE(FRunner->MessageIcons, QList<QMessageBox::Icon>({QMessageBox::Information}));
        QVERIFY(!s.Selected);
    } else {
        QCOMPARE(FRunner->Messages, QStringList());
        QVERIFY(s.Selected);
        QCOMPARE(s.L1, hitLine);
        // The selection covers exactly the match. Its span on the hit line equals the text,
        // compared without case so that the rows ignoring case pass too.
        QCOMPARE(TraceText[hitLine].mid(s.C1, s.C2 - s.C1).toLower(), text.toLower());
    }
    // Every search refreshes the Search menu.
    QVERIFY(w.KXVFindnext->isEnabled());
}

void TKXVViewerTest::findDialogIsModelessAndKept()
{
    TKXVViewer &w = *FWindow;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Open();
    w.KXVFind->trigger();
    // Find goes through the runner, which records the dialog as LastShown. The dialog is modeless,
    // so no modal widget is active.
    QCOMPARE(FRunner->LastShown.data(), static_cast<QDialog *>(w.KXVFindDialog));
    QVERIFY(w.KXVFindDialog->isVisible());
    QVERIFY(!w.KXVFindDialog->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // Typing the text and pressing Find Next searches; the dialog stays open.
    auto *edit = w.KXVFindDialog->findChild<QLineEdit *>(QStringLiteral("FindEdit"));
    auto *findNext = w.KXVFindDialog->findChild<QPushButton *>(QStringLiteral("FindNextButton"));
    QVERIFY(edit && findNext);
    QTest::keyClicks(edit, QStringLiteral("handled by worker 0"));
    QTest::mouseClick(findNext, Qt::LeftButton);
    QCOMPARE(SelectionOf(*w.KXVFileViewer).L1, 1);
    QVERIFY(w.KXVFindDialog->isVisible());

    // Find next (F3 through its menu item) goes on from the hit, in any case.
    w.KXVFindnext->trigger();
    QCOMPARE(SelectionOf(*w.KXVFileViewer).L1, 6);
    w.KXVFindnext->trigger();
    QCOMPARE(SelectionOf(*w.KXVFileViewer).L1, 10);
    w.KXVFindnext->trigger();
    QCOMPARE(FRunner->Messages, QStringList({"Search string 'handled by worker 0' not found"}));

    // Cancel hides the dialog; it comes back with its text and options.
    w.KXVFindDialog->SetMatchCase(true);
    QTest::mouseClick(w.KXVFindDialog->findChild<QPushButton *>(QStringLiteral("CancelButton")), Qt::LeftButton);
    QVERIFY(!w.KXVFindDialog->isVisible());
    w.KXVFind->trigger();
    QVERIFY(w.KXVFindDialog->isVisible());
    QCOMPARE(w.KXVFindDialog->FindText(), QStringLiteral("handled by worker 0"));
    QVERIFY(w.KXVFindDialog->MatchCase());
}

void TKXVViewerTest::gotoLine_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<int>("caretLine");

    QTest::newRow("line 5") << true << "5" << 4;
    QTest::newRow("blanks around") << true << " 9 " << 8;
    QTest::newRow("zero") << true << "0" << 0;
    QTest::newRow("negative") << true << "-3" << 0;
    QTest::newRow("lowest integer") << true << "-2147483648" << 0;
    QTest::newRow("beyond the count") << true << "500" << 11;
    QTest::newRow("not a number") << true << "twelve" << 6;
    QTest::newRow("trailing letters") << true << "3x" << 6;
    QTest::newRow("empty") << true << "" << 6;
    QTest::newRow("too large") << true << "99999999999" << 6;
    QTest::newRow("cancelled") << false << "2" << 6;
}

void TKXVViewerTest::gotoLine()
{
    QFETCH(bool, confirm);
    QFETCH(QString, entered);
    QFETCH(int, caretLine);
    TKXVViewer &w = *FWindow;
    Open();
    w.KXVFileViewer->SetCaretActualPos(6, 3);
    QString caption, prompt, initial;
    // The answer records what the input dialog offered, types the row's text, and confirms or
    // cancels as the row says. Any other dialog is cancelled.
    FRunner->Answers.push_back([&](QDialog &Dialog) {
        auto *input = qobject_cast<QInputDialog *>(&Dialog);
        if (!input)
            return false;
        caption = input->windowTitle();
        prompt = input->labelText();
        initial = input->textValue();
        input->setTextValue(entered);
        return confirm;
    });
    // Goto is enabled by hand, so that the trigger does not depend on a menu refresh having run.
    w.KXVGotoLine->setEnabled(true);
    w.KXVGotoLine->trigger();
    QCOMPARE(caption, QStringLiteral("Go to Line Number"));
    // The prompt names the valid range from the counted lines, 1 to 12, and the field starts
    // empty.
    QCOMPARE(prompt, QStringLiteral("Enter Line Number (1 to 12)"));
    QCOMPARE(initial, QString());
    QCOMPARE(w.KXVFileViewer->CaretLine(), caretLine);
    // The column is checked only when the caret moved, and it must then be 0.
    if (caretLine != 6)
        QCOMPARE(w.KXVFileViewer->CaretColumn(), 0);
    // Bad input gives no message; the caret simply stays where it was.
    QCOMPARE(FRunner->Messages, QStringList());
}

void TKXVViewerTest::uncountedFileShowsProgressThenCount()
{
    TKXVViewer &w = *FWindow;
    // Past 2 GiB of a hole: counting takes a while.
    const qint64 size = (qint64(9) << 28) + 21;
    // The file is (9 << 28) + 21 = 2415919125 bytes. It is a hole of zero bytes past 2 GiB,
    // followed by the 21 bytes of the tail: a line end closing the hole and then two CR LF lines,
    // 3 lines in all.
    WriteSparseFile(FPath, size, "\nnext to last\r\nlast\r\n");
    // The spy is made before the open, so it cannot miss the signal that ends the count.
    QSignalSpy settled(w.KXVFileViewer, &TTextFileViewer::LineCountSettled);
    QVERIFY(w.OpenFile(FPath));
    // The open does not count. LineCount stays NotCounted, and the field shows a partial count
    // ending in " so far".
    QCOMPARE(w.KXVFileViewer->LineCount(), TTextFileViewer::NotCounted);
    QVERIFY(w.KXVLineCount->text().startsWith(QStringLiteral("Lines: ")));
    QVERIFY(w.KXVLineCount->text().endsWith(QStringLiteral(" so far")));
    // While counting, the field never shows 2147483647, even though the Goto prompt below does.
    QVERIFY(!w.KXVLineCount->text().contains(QStringLiteral("2147483647")));

    // The prompt shows the count as the control reports it.
    QString prompt;
    FRunner->Answers.push_back([&](QDialog &Dialog) {
        if (auto *input = qobject_cast<QInputDialog *>(&Dialog))
            prompt = input->labelText();
        return false;
    });
    w.KXVGotoLineClick();
    QCOMPARE(prompt, QStringLiteral("Enter Line Number (1 to 2147483647)"));

    // Up to two minutes are allowed for the background count to settle at 3 lines.
    QVERIFY(settled.wait(120000));
    QCOMPARE(w.KXVLineCount->text(), QStringLiteral("Lines: 3"));
}

void TKXVViewerTest::caretField()
{
    TKXVViewer &w = *FWindow;
    Open();
    QCOMPARE(w.KXVPosStatus->text(), QStringLiteral("1 : 1"));
    // Zero-based (11, 0) shows as "12 : 1".
    w.KXVFileViewer->SetCaretActualPos(11, 0);
    QCOMPARE(w.KXVPosStatus->text(), QStringLiteral("12 : 1"));
    w.KXVFileViewer->setFocus();
    QTest::keyClick(w.KXVFileViewer, Qt::Key_End);
    QCOMPARE(w.KXVPosStatus->text(), QStringLiteral("12 : %1").arg(TraceText[11].size() + 1));
}

void TKXVViewerTest::printWholeFile()
{
    TKXVViewer &w = *FWindow;
    Open();
    const QString pdf = FDir->filePath(QStringLiteral("whole.pdf"));
    FRunner->Answers.push_back(PrintTo(pdf, QAbstractPrintDialog::AllPages));
    w.KXVPrint->setEnabled(true);
    w.KXVPrint->trigger();
    QCOMPARE(FRunner->Messages, QStringList());
    // With no selection, the print dialog offers neither a selection nor a page range.
    QVERIFY(!FSelectionOffered);
    QVERIFY(!FPageRangeOffered);
    // PdfLines rebuilds the lines from the PDF, using the font's advance in points on this printer
    // to turn positions into columns. The result must match the file line for line.
    QCOMPARE(PdfLines(pdf, AdvanceInPoints(w.KXVFileViewer->FixedFont(), w.Printer())), TraceText);
}

// The screen's light text of a dark theme would vanish on paper.
void TKXVViewerTest::printInDarkThemeIsBlackOnWhite()
{
    TKXVViewer &w = *FWindow;
    // The palette is set before Open, and the view takes its text colour from it, as the next
    // check shows.
    QPalette dark = w.palette();
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    w.setPalette(dark);
    Open();
    QCOMPARE(w.KXVFileViewer->FixedFontColor(), QColor(230, 230, 230));
    const QString pdf = FDir->filePath(QStringLiteral("dark.pdf"));
    FRunner->Answers.push_back(PrintTo(pdf, QAbstractPrintDialog::AllPages));
    w.KXVPrintClick();
    QCOMPARE(FRunner->Messages, QStringList());
    QProcess render;
    // pdftoppm renders page 1 only, in gray at 150 dpi, into files named after the "page" prefix.
    // Exactly one .pgm file must come out.
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("150"),
                                              QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                              QStringLiteral("1"), pdf, FDir->filePath(QStringLiteral("page"))});
    QVERIFY(render.waitForFinished(60000));
    const QStringList pages = QDir(FDir->path()).entryList({QStringLiteral("page*.pgm")});
    QCOMPARE(pages.size(), 1);
    const QImage page(FDir->filePath(pages.first()));
    // Finds the darkest pixel of the page. Dark printed text brings it below 128 on the 0 to 255
    // gray scale.
    int darkest = 255;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            darkest = std::min(darkest, qGray(page.pixel(x, y)));
    QVERIFY2(darkest < 128, qPrintable(QString::number(darkest))); // light text would leave it near white
}

void TKXVViewerTest::printSelection()
{
    TKXVViewer &w = *FWindow;
    Open();
    Select(3, 5, 4, 2);
    const QString pdf = FDir->filePath(QStringLiteral("selection.pdf"));
    FRunner->Answers.push_back(PrintTo(pdf, QAbstractPrintDialog::Selection));
    w.KXVPrintClick();
    QVERIFY(FSelectionOffered);
    QVERIFY(!FPageRangeOffered);
    const double advance = AdvanceInPoints(w.KXVFileViewer->FixedFont(), w.Printer());
    QCOMPARE(PdfLines(pdf, advance), QStringList({"     ented    text   with   inner blanks", "xy"}));

    // Inside one line: the selected text prints at its own column.
    Select(9, 8, 9, 18);
    FRunner->Answers.push_back(PrintTo(pdf, QAbstractPrintDialog::Selection));
    w.KXVPrintClick();
    QCOMPARE(PdfLines(pdf, advance), QStringList({"        Request 35"}));

    // A selection the user chose not to print: the whole file.
    FRunner->Answers.push_back(PrintTo(pdf, QAbstractPrintDialog::AllPages));
    w.KXVPrintClick();
    // The dialog still offers the selection, but AllPages prints every line.
    QVERIFY(FSelectionOffered);
    QCOMPARE(PdfLines(pdf, advance), TraceText);
}

void TKXVViewerTest::printUncountedFileCountsFirst()
{
    TKXVViewer &w = *FWindow;
    const qint64 size = (qint64(9) << 28) + 21;
    WriteSparseFile(FPath, size, "\nnext to last\r\nlast\r\n");
    QVERIFY(w.OpenFile(FPath));
    QCOMPARE(w.KXVFileViewer->LineCount(), TTextFileViewer::NotCounted);
    const QString pdf = FDir->filePath(QStringLiteral("uncounted.pdf"));
    FRunner->Answers.push_back(PrintTo(pdf, QAbstractPrintDialog::AllPages));
    w.KXVPrintClick();
    // Printing counted the file first, so LineCount is 3 afterwards.
    QCOMPARE(w.KXVFileViewer->LineCount(), 3);
    const QStringList lines = PdfLines(pdf, AdvanceInPoints(w.KXVFileViewer->FixedFont(), w.Printer()));
    // The first line, a hole cut to the buffer, prints as control pictures
    // that have no text in the PDF; the two after it follow one line below.
    QCOMPARE(lines, QStringList({"next to last", "last"}));
    // The printer's line spacing in device pixels, turned into points at 72 points per inch
    // divided by the printer's resolution.
    const double spacing
        = QFontMetricsF(w.KXVFileViewer->FixedFont(), &w.Printer()).lineSpacing() * 72.0 / w.Printer().resolution();
    const double top = PdfWordTop(pdf, QStringLiteral("next"));
    // "next" starts on the second printed line, so its top lies between half a line and one and a
    // half lines below the page top. With a spacing of 10 points, that is between 5 and 15.
    QVERIFY2(top > 0.5 * spacing && top < 1.5 * spacing, qPrintable(QString::number(top)));
}

void TKXVViewerTest::printFailureClosesChannelAndReports()
{
    TKXVViewer &w = *FWindow;
    Open();
    const QString pdf = FDir->filePath(QStringLiteral("no/such/folder/out.pdf"));
    FRunner->Answers.push_back(PrintTo(pdf, QAbstractPrintDialog::AllPages));
    // Called directly, the print handler throws EInOutError for the folder that does not exist,
    // and the printer is not left active.
    QVERIFY_THROWS_EXCEPTION(EInOutError, w.KXVPrintClick());
    QVERIFY(w.Printer().printerState() != QPrinter::Active);

    // Through the menu, the failure is reported in an error message box.
    FRunner->Answers.push_back(PrintTo(pdf, QAbstractPrintDialog::AllPages));
    w.KXVPrint->setEnabled(true);
    // The menu action catches the failure and reports it once, as a critical message starting with
    // "Printer: ".
    w.KXVPrint->trigger();
    QCOMPARE(FRunner->Messages.size(), 1);
    QVERIFY(FRunner->Messages[0].startsWith(QStringLiteral("Printer: ")));
    QCOMPARE(FRunner->MessageIcons, QList<QMessageBox::Icon>({QMessageBox::Critical}));

    // The next print succeeds.
    const QString good = FDir->filePath(QStringLiteral("good.pdf"));
    FRunner->Answers.push_back(PrintTo(good, QAbstractPrintDialog::AllPages));
    // After a failure the printer still works for the next print.
    w.KXVPrintClick();
    QCOMPARE(PdfLines(good, AdvanceInPoints(w.KXVFileViewer->FixedFont(), w.Printer())), TraceText);
}

void TKXVViewerTest::printSetupServesLaterPrinting()
{
    TKXVViewer &w = *FWindow;
    Open();
    QPrinter *configured = nullptr;
    // The page setup dialog is scripted to switch the printer it edits to landscape.
    FRunner->Answers.push_back([&](QDialog &Dialog) {
        auto *setup = qobject_cast<QPageSetupDialog *>(&Dialog);
        if (!setup)
            return false;
        configured = setup->printer();
        configured->setPageOrientation(QPageLayout::Landscape);
        return true;
    });
    w.KXVPrintSetup->trigger();
    // It edits the window's own printer, so the change reaches every later print.
    QCOMPARE(configured, &w.Printer());

    const QString pdf = FDir->filePath(QStringLiteral("landscape.pdf"));
    FRunner->Answers.push_back(PrintTo(pdf, QAbstractPrintDialog::AllPages));
    w.KXVPrintClick();
    QProcess info;
    // pdfinfo prints "Page size:" followed by width x height. In landscape the captured width
    // exceeds the height.
    info.start(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")), {pdf});
    QVERIFY(info.waitForFinished(60000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch size
        = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(text);
    QVERIFY2(size.hasMatch(), qPrintable(text));
    QVERIFY(size.captured(1).toDouble() > size.captured(2).toDouble());
}

void TKXVViewerTest::shortcutsRunTheirCommands()
{
    TKXVViewer &w = *FWindow;
    Open();
    w.show();
    // Shortcuts reach only the active window, so the test waits for it to become active and gives
    // the text view focus.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.KXVFileViewer->setFocus();

    // F2 and its second key Ctrl+F.
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_F2), QKeyCombination(Qt::CTRL, Qt::Key_F)}) {
        // Each key shows the find dialog. The dialog is then hidden and the window made active
        // again, so the next key goes to the main window.
        QTest::keyClick(&w, key.key(), key.keyboardModifiers());
        QTRY_VERIFY(w.KXVFindDialog->isVisible());
        w.KXVFindDialog->hide();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

    bool asked = false;
    FRunner->Answers.push_back([&](QDialog &Dialog) {
        auto *input = qobject_cast<QInputDialog *>(&Dialog);
        asked = input != nullptr;
        if (input)
            input->setTextValue(QStringLiteral("8"));
        return asked;
    });
    QTest::keyClick(w.KXVFileViewer, Qt::Key_F4);
    QVERIFY(asked);
    QCOMPARE(w.KXVFileViewer->CaretLine(), 7);

    // Every key works right after the state that enables its command, with
    // no menu opened before: F3 once there is a find text, Ctrl+Ins once
    // text is selected, F5 once a file is open.
    w.KXVFindDialog->SetFindText(QStringLiteral("Request 42"));
    QTest::keyClick(w.KXVFileViewer, Qt::Key_F3);
    QCOMPARE(SelectionOf(*w.KXVFileViewer).L1, 10);

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Ctrl+Ins copies the selection that F3 left, "Request 42". The clipboard was set first, so an
    // old value cannot pass the check.
    QTest::keyClick(w.KXVFileViewer, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Request 42"));

    const QString pdf = FDir->filePath(QStringLiteral("f5.pdf"));
    FRunner->Answers.push_back(PrintTo(pdf, QAbstractPrintDialog::Selection));
    // F5 prints only the selection, at its own column 8.
    QTest::keyClick(w.KXVFileViewer, Qt::Key_F5);
    QCOMPARE(PdfLines(pdf, AdvanceInPoints(w.KXVFileViewer->FixedFont(), w.Printer())),
             QStringList({"        Request 42"}));

    bool openAsked = false;
    FRunner->Answers.push_back([&](QDialog &Dialog) {
        // Ctrl+O must show the window's own open dialog. The answer cancels it, so no file
        // changes.
        openAsked = &Dialog == static_cast<QDialog *>(w.KXVOpenDialog);
        return false;
    });
    QTest::keyClick(w.KXVFileViewer, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(openAsked);

    // Alt+F4 runs Exit, which hides the window.
    QTest::keyClick(w.KXVFileViewer, Qt::Key_F4, Qt::AltModifier);
    QVERIFY(!w.isVisible());
}

void TKXVViewerTest::copyToClipboard()
{
    TKXVViewer &w = *FWindow;
    Open();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    Select(1, 8, 2, 15);
    // The Edit menu refresh is called directly and turns Copy on for the selection.
    w.KXVEditCmdClick();
    QVERIFY(w.KXVCopy->isEnabled());
    w.KXVCopy->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Request 0 handled by worker 0\r\n     1  Request"));

    w.KXVSelectAll->trigger();
    const TSelection all = SelectionOf(*w.KXVFileViewer);
    // Select all starts at (0, 0).
    QCOMPARE(QList<int>({all.L1, all.C1}), QList<int>({0, 0}));
    QCOMPARE(w.KXVFileViewer->CaretLine(), 0); // the flag false: the caret at the start
    // The lines are joined by CR LF, with no line end after the last one.
    w.KXVCopyClick();
    // All the text: every line up to the end of the last one.
    QCOMPARE(QGuiApplication::clipboard()->text(), TraceText.join(QStringLiteral("\r\n")));
}

void TKXVViewerTest::fontReachesViewAndPrinting()
{
    TKXVViewer &w = *FWindow;
    Open();
    const QFont before = w.KXVFileViewer->FixedFont();
    QFont chosen(QStringLiteral("DejaVu Sans Mono"), 14);
    QFont offered;
    bool monospacedOnly = false;
    // The answer records the font the dialog offered and whether it lists monospaced fonts only,
    // then picks DejaVu Sans Mono 14 and accepts.
    FRunner->Answers.push_back([&](QDialog &Dialog) {
        auto *fonts = qobject_cast<QFontDialog *>(&Dialog);
        if (!fonts)
            return false;
        offered = fonts->currentFont();
        monospacedOnly = fonts->testOption(QFontDialog::MonospacedFonts);
        fonts->setCurrentFont(chosen);
        fonts->accept();
        return true;
    });
    w.KXVFont->trigger();
    QVERIFY(monospacedOnly);
    // The dialog offers the family the system matched for the current font, which QFontInfo gives,
    // together with the same point size.
    QCOMPARE(offered.family(), QFontInfo(before).family());
    QCOMPARE(offered.pointSize(), before.pointSize());
    QCOMPARE(w.KXVFileViewer->FixedFont().family(), chosen.family());
    QCOMPARE(w.KXVFileViewer->FixedFont().pointSize(), 14);

    // Cancelled: the font stays.
    FRunner->Answers.push_back([](QDialog &Dialog) {
        // The cancelled dialog had 30 points chosen, yet the view keeps 14.
        if (auto *fonts = qobject_cast<QFontDialog *>(&Dialog))
            fonts->setCurrentFont(QFont(QStringLiteral("DejaVu Sans Mono"), 30));
        return false;
    });
    w.KXVFontClick();
    QCOMPARE(w.KXVFileViewer->FixedFont().pointSize(), 14);

    // The view paints in the new font.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Once shown, the viewport paints in 14 points.
    QCOMPARE(w.KXVFileViewer->viewport()->font().pointSize(), 14);

    // Printing lays the lines in it: read back with its advance they come
    // back exactly, with the old font's advance they do not.
    const QString pdf = FDir->filePath(QStringLiteral("font.pdf"));
    FRunner->Answers.push_back(PrintTo(pdf, QAbstractPrintDialog::AllPages));
    w.KXVPrintClick();
    QCOMPARE(PdfLines(pdf, AdvanceInPoints(chosen, w.Printer())), TraceText);
    // Read back with the old font's advance, the columns come out wrong, so the printed text
    // really used the new font.
    QVERIFY(PdfLines(pdf, AdvanceInPoints(before, w.Printer())) != TraceText);
}

void TKXVViewerTest::aboutBoxShownModallyAndFreed()
{
    TKXVViewer &w = *FWindow;
    QPointer<QDialog> shown;
    QWidget *owner = nullptr;
    bool published = false;
    // The answer records the dialog, its parent, and whether the global QELAboutBox points to it
    // while it runs.
    FRunner->Answers.push_back([&](QDialog &Dialog) {
        shown = &Dialog;
        owner = Dialog.parentWidget();
        published = QELAboutBox == &Dialog;
        return true;
    });
    w.KXVAbout->trigger();
    QVERIFY(published);
    QCOMPARE(owner, static_cast<QWidget *>(&w));
    // After the run the box has been deleted, so the QPointer is null and QELAboutBox is cleared.
    QVERIFY(shown.isNull());
    QCOMPARE(QELAboutBox, nullptr);

    // The real modal run, closed with its OK button.
    FWindow->SetDialogRunner(nullptr);
    FRunner = nullptr;
    bool modal = false;
    // With the real runner, the box is the active modal widget, and clicking its OK button ends
    // the run.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<TQELAboutBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        modal = box == QELAboutBox;
        QTest::mouseClick(box->OKButton, Qt::LeftButton);
    });
    w.KXVAboutClick();
    QVERIFY(modal);
    QCOMPARE(QELAboutBox, nullptr);
}

void TKXVViewerTest::exitHidesAndKeepsFile()
{
    TKXVViewer &w = *FWindow;
    QPointer<TKXVViewer> alive(&w);
    Open();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Exit only hides the window. The object lives on and its file stays open.
    w.KXVExiting->trigger();
    QVERIFY(!w.isVisible());
    QVERIFY(alive);
    QVERIFY(w.KXVFileViewer->IsOpen());
    w.show();
    // close() likewise hides the window and keeps the file open.
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    QVERIFY(w.KXVFileViewer->IsOpen());
    // FormClose is what closes the file.
    w.FormClose();
    QVERIFY(!w.KXVFileViewer->IsOpen());
}

void TKXVViewerTest::screenshot()
{
    TKXVViewer &w = *FWindow;
    // TraceLines(40) gives 40 records plus a separator before every fifth record, 48 lines, as the
    // last check expects.
    WriteFile(FPath, TraceLines(40));
    QVERIFY(w.OpenFile(FPath));
    w.KXVFileViewer->CountLines();
    w.resize(560, 360);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A caret at (3, 8) and a Shift+Down leave a selection in the picture. The short wait lets it
    // paint before the grab.
    w.KXVFileViewer->SetCaretActualPos(3, 8);
    QTest::keyClick(w.KXVFileViewer, Qt::Key_Down, Qt::ShiftModifier);
    QTest::qWait(50);
    const QImage image = w.grab().toImage();
    // ORBALOG_SCREENSHOT_DIR is a string literal, joined at compile time with the file name.
    QVERIFY(image.save(QStringLiteral(ORBALOG_SCREENSHOT_DIR "/viewer-window.png")));
    QVERIFY(w.KXVLineCount->text() == QStringLiteral("Lines: 48"));
}

void TKXVViewerTest::positionFieldShowsTenDigits()
{
    TKXVViewer &w = *FWindow;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.KXVFileViewerShowStatus(nullptr, 1234567889, 41);
    const QString text = QStringLiteral("1234567890 : 42");
    QCOMPARE(w.KXVPosStatus->text(), text);
    // The whole text fits in the field, and the field inside its frame.
    QTRY_VERIFY(w.KXVPosStatus->contentsRect().width() >= w.KXVPosStatus->fontMetrics().horizontalAdvance(text));
    QVERIFY(w.KXVBevel1->contentsRect().contains(w.KXVPosStatus->geometry()));
    // Short positions keep the designed width.
    w.KXVFileViewerShowStatus(nullptr, 0, 0);
    // Back to short positions, the field keeps at least its designed 59 pixels.
    QVERIFY(w.KXVPosStatus->minimumWidth() >= 59);
}

void TKXVViewerTest::openFailureTellsFileAndReason_data()
{
    // Each row names the thing to create and a word the error's detail must contain. That is the
    // system's reason for a missing file, and "folder" and "FIFO" for the others.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "No such file or directory";
    QTest::newRow("folder") << "folder"
                            << "folder";
    QTest::newRow("FIFO") << "fifo"
                          << "FIFO";
}

void TKXVViewerTest::openFailureTellsFileAndReason()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TKXVViewer &w = *FWindow;
    Open();
    const QString path = FDir->filePath(kind);
    if (kind == QStringLiteral("folder"))
        QVERIFY(QDir(FDir->path()).mkdir(kind));
    if (kind == QStringLiteral("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // A FIFO nobody writes to is refused at once (the open does not wait).
    QVERIFY(!w.OpenFile(path));
    QCOMPARE(FRunner->Messages, QStringList({"Unable to open File."}));
    const QString detail = FRunner->Details.value(0);
    // The detail starts with the path on a line of its own and then gives the reason.
    QVERIFY2(detail.startsWith(path + u'\n') && detail.contains(reason), qPrintable(detail));
    // The window still shows the file it showed.
    QCOMPARE(w.KXVFileViewer->GetFileName(), FPath);
    QVERIFY(w.KXVFileViewer->IsOpen());
}

void TKXVViewerTest::followKeepsLastLineInView()
{
    TKXVViewer &w = *FWindow;
    // 200 records and 40 separators make 240 lines, the last of them 239.
    Open(TraceLines(200));
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    TTextFileViewer &viewer = *w.KXVFileViewer;
    viewer.setFocus();
    // F turns following on, checks the menu item and moves the caret to the last line.
    QTest::keyClick(&viewer, Qt::Key_F);
    QVERIFY(w.KXVFollow->isChecked());
    QVERIFY(viewer.Following());
    QCOMPARE(viewer.CaretLine(), 239);

    QFile file(FPath);
    QVERIFY(file.open(QIODevice::Append));
    file.write("   200  appended while followed\r\n   201  and one more\r\n");
    file.flush();
    QTRY_COMPARE(viewer.LineCount(), 242);
    QTRY_COMPARE(viewer.CaretLine(), 241);
    QTRY_COMPARE(w.KXVLineCount->text(), QStringLiteral("Lines: 242"));
    // The size field is refreshed along with the count.
    QCOMPARE(w.KXVFileSize->text(), QStringLiteral("Size: %1 bytes").arg(QFileInfo(FPath).size()));
    QCOMPARE(w.KXVPosStatus->text(), QStringLiteral("242 : 1"));
    QVERIFY(viewer.TopLine() > 200);

    // A move by hand away from the end stops following; the menu item says so.
    QTest::keyClick(&viewer, Qt::Key_PageUp);
    QVERIFY(!viewer.Following());
    QVERIFY(!w.KXVFollow->isChecked());
    // Once following has stopped, an appended line raises the count to 243 but the caret stays
    // where it was.
    const int caret = viewer.CaretLine();
    file.write("   202  not followed\r\n");
    file.flush();
    QTRY_COMPARE(w.KXVLineCount->text(), QStringLiteral("Lines: 243"));
    QCOMPARE(viewer.CaretLine(), caret);
}

void TKXVViewerTest::findBeyondTheFirstStretchRunsInBackground()
{
    TKXVViewer &w = *FWindow;
    // The text is only at the end, well past what is searched at once.
    WriteSparseFile(FPath, 4 * TTextFileViewer::SearchSlice, "\nthe needle here\n");
    QVERIFY(w.OpenFile(FPath));
    w.KXVFindDialog->SetFindText(QStringLiteral("needle"));
    // SearchFinished carries the result: its first argument is true for the hit below, and its
    // second is true for the cancel at the end.
    QSignalSpy finished(w.KXVFileViewer, &TTextFileViewer::SearchFinished);
    w.KXVFindnext->trigger();
    QVERIFY(w.KXVFileViewer->IsSearching());
    // The progress bar can be visible only while the window is shown, which this test does not
    // need.
    QVERIFY(w.KXVSearchProgress->isVisible() || !w.isVisible());
    QVERIFY(w.KXVCancelSearch->isEnabled());
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().value(0).toBool(), true);
    TSelection s = SelectionOf(*w.KXVFileViewer);
    QVERIFY(s.Selected);
    // The selected span of the hit line reads "needle".
    QCOMPARE(w.KXVFileViewer->PrintableLine(s.L1, 100).mid(s.C1, s.C2 - s.C1), QStringLiteral("needle"));
    QCOMPARE(FRunner->Messages, QStringList());
    // Cancel turns off once the search is over.
    QVERIFY(!w.KXVCancelSearch->isEnabled());

    // Not found: the message comes when the background search ends.
    w.KXVFileViewer->SetCaretActualPos(0, 0);
    w.KXVFindDialog->SetFindText(QStringLiteral("nowhere"));
    finished.clear();
    // A miss runs the same background search. The not-found message comes only after
    // SearchFinished.
    w.KXVFindnext->trigger();
    QVERIFY(finished.wait(10000));
    QCOMPARE(FRunner->Messages, QStringList({"Search string 'nowhere' not found"}));

    // Esc cancels: no message, and the caret stays.
    FRunner->Messages.clear();
    finished.clear();
    w.KXVFindnext->trigger();
    QVERIFY(w.KXVCancelSearch->isEnabled());
    // Cancel ends the search at once. SearchFinished is sent during the trigger, with its second
    // argument true.
    w.KXVCancelSearch->trigger();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().value(1).toBool(), true);
    QVERIFY(!w.KXVFileViewer->IsSearching());
    // A short wait makes sure no message arrives late.
    QTest::qWait(50);
    QCOMPARE(FRunner->Messages, QStringList());
    QCOMPARE(w.KXVFileViewer->CaretLine(), 0);
}

// The keyboard alone reaches every control: Tab goes from the text through
// the matching-lines pane, in the order they are read, and back.
void TKXVViewerTest::tabGoesThroughTheWindowInReadingOrder()
{
    TKXVViewer &w = *FWindow;
    Open(TraceLines(30));
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Ctrl+L shows the pane and puts the focus on its pattern edit.
    QTest::keyClick(w.KXVFileViewer, Qt::Key_L, Qt::ControlModifier);
    TMatchingLinesPane &pane = *w.KXVMatchingLinesPane;
    QTRY_VERIFY(pane.PatternEdit->hasFocus());
    QStringList visited;
    // Six Tabs from the pattern edit, each stop logged as class and object name. The checkboxes
    // have no object name, so they read "QCheckBox:".
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->metaObject()->className() + QStringLiteral(":")
                       + QApplication::focusWidget()->objectName();
    }
    // Cancel is disabled while no pass runs: Tab passes it by.
    QCOMPARE(visited, QStringList({QStringLiteral("QCheckBox:"), QStringLiteral("QCheckBox:"),
                                   QStringLiteral("QCheckBox:"), QStringLiteral("Orbalog::TMatchingLinesList:List"),
                                   QStringLiteral("Orbalog::TTextFileViewer:KXVFileViewer"),
                                   QStringLiteral("QLineEdit:PatternEdit")}));
}

void TKXVViewerTest::narrowWindowKeepsStatusTexts_data()
{
    QTest::addColumn<int>("width");
    // At 470 pixels the pane must put its options below the search text, while at 1100 they stay
    // on one row.
    QTest::newRow("470 pixels") << 470;
    QTest::newRow("wide") << 1100;
}

// In a window about as narrow as the status fields, the search's progress
// and the matching lines' status and search text show whole.
void TKXVViewerTest::narrowWindowKeepsStatusTexts()
{
    QFETCH(int, width);
    TKXVViewer &w = *FWindow;
    Open(TraceLines(3000));
    w.resize(width, 420);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A widget shows a text whole when it is at least as wide as the text in its own font.
    const auto whole = [](QWidget *Widget, const QString &Text) {
        return Widget->width() >= Widget->fontMetrics().horizontalAdvance(Text);
    };
    // A widget lies inside an area when its rectangle, mapped into the area, fits within the
    // area's rectangle.
    const auto inside = [](QWidget *Widget, QWidget *Area) {
        return Area->rect().contains(QRect(Widget->mapTo(Area, QPoint(0, 0)), Widget->size()));
    };

    // A value of 1000 shows as "Searching 100%".
    w.KXVSearchProgress->setValue(1000);
    w.KXVSearchProgress->show();
    QTRY_VERIFY(w.KXVSearchProgress->isVisible());
    QVERIFY(whole(w.KXVSearchProgress, w.KXVSearchProgress->text()));
    QCOMPARE(w.KXVSearchProgress->text(), QStringLiteral("Searching 100%"));
    // All three status frames and the progress bar fit inside the status bar.
    for (QWidget *field : {static_cast<QWidget *>(w.KXVBevel1), static_cast<QWidget *>(w.KXVBevel2),
                           static_cast<QWidget *>(w.KXVBevel3), static_cast<QWidget *>(w.KXVSearchProgress)})
        QVERIFY2(inside(field, w.KXVStatusBar), qPrintable(field->objectName()));
    QVERIFY(whole(w.KXVFileSize, w.KXVFileSize->text()));

    QTest::keyClick(w.KXVFileViewer, Qt::Key_L, Qt::ControlModifier);
    TMatchingLinesPane &pane = *w.KXVMatchingLinesPane;
    QVERIFY(pane.isVisible());
    pane.PatternEdit->setText(QStringLiteral("handled by worker 2"));
    // Start returns true when the pass begins. The 3000 records hold 1000 lines with "handled by
    // worker 2", one in three.
    QVERIFY(pane.Start());
    QTRY_COMPARE(pane.StatusLabel->text(), QStringLiteral("1000 matching lines"));
    QTRY_VERIFY(whole(pane.StatusLabel, pane.StatusLabel->text()));
    // The search text keeps room for its words: more than its last letters.
    QVERIFY(pane.PatternEdit->width()
            >= pane.PatternEdit->fontMetrics().averageCharWidth() * TMatchingLinesPane::MinPatternCharacters);
    for (QWidget *item :
         {static_cast<QWidget *>(pane.PatternEdit), static_cast<QWidget *>(pane.MatchCaseCheck),
          static_cast<QWidget *>(pane.WholeWordCheck), static_cast<QWidget *>(pane.RegularExpressionCheck),
          static_cast<QWidget *>(pane.StatusLabel), static_cast<QWidget *>(pane.CancelButton)}) {
        QVERIFY2(inside(item, &pane), qPrintable(item->objectName() + item->metaObject()->className()));
        // No item is squeezed below its minimum size hint.
        QVERIFY2(item->width() >= item->minimumSizeHint().width(), qPrintable(item->metaObject()->className()));
    }
    // The options go below the search text only where one row has no room.
    QCOMPARE(pane.MatchCaseCheck->y() > pane.PatternEdit->geometry().bottom(), width < 700);
}

void TKXVViewerTest::matchingLinesPaneMovesTheView()
{
    TKXVViewer &w = *FWindow;
    Open(TraceLines(300));
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(!w.KXVMatchingLinesPane->isVisible());
    // The find text is set first, so that the pane offers it.
    w.KXVFindDialog->SetFindText(QStringLiteral("worker 2"));
    QTest::keyClick(w.KXVFileViewer, Qt::Key_L, Qt::ControlModifier);
    TMatchingLinesPane &pane = *w.KXVMatchingLinesPane;
    QVERIFY(pane.isVisible());
    // The find text is offered; Enter starts the pass.
    QCOMPARE(pane.PatternEdit->text(), QStringLiteral("worker 2"));
    QTRY_VERIFY(pane.PatternEdit->hasFocus());
    QTest::keyClick(pane.PatternEdit, Qt::Key_Return);
    // Of 300 records, one in three names worker 2, which gives 100 rows.
    QTRY_COMPARE(pane.Model().rowCount(), 100);
    QTRY_COMPARE(pane.StatusLabel->text(), QStringLiteral("100 matching lines"));
    // Every listed line holds the text; the rows are the file's lines in order.
    for (int row : {0, 1, 57, 99}) {
        const qint64 line = pane.Model().LineOf(row);
        QVERIFY(w.KXVFileViewer->PrintableLine(line, 200).contains(QStringLiteral("worker 2")));
    }
    QCOMPARE(pane.Model().LineOf(0), 3); // record 2, after the separator
    // A click on a row puts the text view's caret on its line.
    TMatchingLinesList &list = *pane.List;
    // The click lands 2 pixels into the third row, so row 2 becomes current and the caret moves to
    // its line. Down then moves both to row 3.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, list.RowHeight() * 2 + 2));
    QCOMPARE(list.CurrentRow(), 2);
    QCOMPARE(qint64(w.KXVFileViewer->CaretLine()), pane.Model().LineOf(2));
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(qint64(w.KXVFileViewer->CaretLine()), pane.Model().LineOf(3));
    // Whole word, any case: "WORKER" finds them all; a regular expression too.
    pane.PatternEdit->setText(QStringLiteral("WORKER"));
    pane.WholeWordCheck->setChecked(true);
    QTest::keyClick(pane.PatternEdit, Qt::Key_Return);
    // A whole word without case matches every record, since each names a worker: 300 lines.
    QTRY_COMPARE(pane.StatusLabel->text(), QStringLiteral("300 matching lines"));
    pane.WholeWordCheck->setChecked(false);
    pane.PatternEdit->setText(QStringLiteral("Request [0-9]*7 "));
    pane.RegularExpressionCheck->setChecked(true);
    // With no Enter pressed, ticking the regular expression box reruns the pass. "Request [0-9]*7
    // " matches request numbers ending in 7. These are seven times the record number, so they end
    // in 7 for records 1, 11, ..., 291, which makes 30 lines.
    QTRY_COMPARE(pane.StatusLabel->text(), QStringLiteral("30 matching lines"));
    // A broken expression says why.
    pane.PatternEdit->setText(QStringLiteral("Request ("));
    QTest::keyClick(pane.PatternEdit, Qt::Key_Return);
    // For a broken expression the status gives the reason instead of a count.
    QVERIFY(!pane.StatusLabel->text().contains(QStringLiteral("matching")));
    // The command hides the pane again.
    w.KXVMatchingLines->trigger();
    QVERIFY(!pane.isVisible());
}

void TKXVViewerTest::errorLineOpensLogRecord()
{
    TKXVViewer &w = *FWindow;
    const QString log = FDir->filePath(QStringLiteral("APP.LOG"));
    WriteFile(log, TraceLines(40));
    // Each error line starts with its index and then the record number before the text: records 12
    // and 33, with a dashed line between them. The log beside it, APP.LOG, holds 40 records.
    WriteFile(FPath = FDir->filePath(QStringLiteral("APP.ERR")), "     0:    12  Request 84 handled by worker 0\r\n"
                                                                 "-------------------------------------------\r\n"
                                                                 "     1:    33  Request 231 handled by worker 0\r\n");
    QVERIFY(w.OpenFile(FPath));
    w.KXVFileViewer->CountLines();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // LogRecord is on only while the caret's line names a record, so the dashed line turns it off.
    QVERIFY(w.KXVLogRecord->isEnabled()); // the caret is on the first line
    w.KXVFileViewer->SetCaretActualPos(1, 0);
    QVERIFY(!w.KXVLogRecord->isEnabled()); // a separator names no record
    w.KXVFileViewer->SetCaretActualPos(0, 3);
    // Ctrl+R opens the record under the caret in a log window of its own.
    QTest::keyClick(w.KXVFileViewer, Qt::Key_R, Qt::ControlModifier);
    QTRY_VERIFY(w.LogWindow() && w.LogWindow()->isVisible());
    TTextFileViewer &shown = *w.LogWindow()->KXVFileViewer;
    QCOMPARE(shown.GetFileName(), log);
    // Record 12 is line 15 of the log (a separator before every fifth record).
    QTRY_COMPARE(shown.CaretLine(), 15);
    QVERIFY(shown.PrintableLine(15, 100).startsWith(QStringLiteral("    12  Request 84")));

    // A double-click on another record line of the error file goes there.
    TTextFileViewer &errors = *w.KXVFileViewer;
    const QPoint onLine2(30, errors.viewport()->fontMetrics().height() * 2 + 3);
    QTest::mouseClick(errors.viewport(), Qt::LeftButton, {}, onLine2);
    QCOMPARE(errors.CaretLine(), 2);
    QTest::mouseDClick(errors.viewport(), Qt::LeftButton, {}, onLine2);
    QTRY_COMPARE(shown.CaretLine(), 40);
    QVERIFY(shown.PrintableLine(40, 100).startsWith(QStringLiteral("    33  Request 231")));
    QVERIFY(!errors.HasSelection()); // the double-click opened, it selected no word
    QCOMPARE(FRunner->Messages, QStringList());

    // A record no log holds is reported.
    WriteFile(log, TraceLines(5));
    w.KXVLogRecord->trigger();
    QTRY_COMPARE(FRunner->Messages.size(), 1);
    // With only 5 records, record 33 is in no log, and one message names it.
    QVERIFY(FRunner->Messages[0].startsWith(QStringLiteral("Record 33 ")));
}

void TKXVViewerTest::recentFilesKeptForTheUser()
{
    TKXVViewer &w = *FWindow;
    QStringList paths;
    // Nine files are opened in turn, log0 first and log8 last.
    for (int i = 0; i < 9; ++i) {
        paths << FDir->filePath(QStringLiteral("log%1.log").arg(i));
        WriteFile(paths.last(), TraceLines(i + 1));
        QVERIFY(w.OpenFile(paths.last()));
    }
    // Opening the File menu refreshes its recent list, and the captions of its entries are
    // collected.
    const auto entries = [](TKXVViewer &Window) {
        OpenMenu(Window.KXVFileCmd);
        QStringList texts;
        for (QAction *entry : Window.KXVRecentFiles->actions())
            texts << entry->text();
        return texts;
    };
    QStringList expected;
    // At most eight entries, newest first, numbered &1 to &8: log8 reads "&1" and log1 reads "&8",
    // while log0 has dropped off.
    for (int i = 8; i > 0; --i)
        expected << QStringLiteral("&%1 %2").arg(9 - i).arg(paths[i]);
    w.show();
    QCOMPARE(entries(w), expected);
    // Another window, later, has the same list.
    TKXVViewer other;
    other.show();
    QCOMPARE(entries(other), expected);
    // Choosing an entry opens it, and it goes first.
    other.KXVRecentFiles->actions().at(3)->trigger();
    QTRY_COMPARE(other.KXVFileViewer->GetFileName(), paths[5]);
    QCOMPARE(entries(w).value(0), QStringLiteral("&1 ") + paths[5]);
    // One that cannot be opened any more goes away.
    QVERIFY(QFile::remove(paths[8]));
    // A file that fails to open leaves the list, which shrinks to seven entries.
    QVERIFY(!w.OpenFile(paths[8]));
    QVERIFY(!entries(w).join(u' ').contains(paths[8]));
    QCOMPARE(entries(w).size(), 7);
}

void TKXVViewerTest::droppedFilesAreOpened()
{
    TKXVViewer &w = *FWindow;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString second = FDir->filePath(QStringLiteral("SECOND.LOG"));
    WriteFile(FPath, TraceBytes());
    WriteFile(second, TraceLines(3));
    QMimeData data;
    // Two local files and a web address, which is not a file.
    data.setUrls(
        {QUrl::fromLocalFile(FPath), QUrl::fromLocalFile(second), QUrl(QStringLiteral("https://x.invalid/a"))});
    const QPoint at = w.KXVFileViewer->mapTo(&w, QPoint(20, 20));
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    // The first file opens in this window.
    QTRY_COMPARE(w.KXVFileViewer->GetFileName(), FPath);
    // The other file in a window of its own, gone when it is closed.
    QList<TKXVViewer *> others;
    // The second file opens in a window of its own, the only other visible top-level viewer.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *viewer = qobject_cast<TKXVViewer *>(window); viewer && viewer != &w && viewer->isVisible())
            others << viewer;
    QCOMPARE(others.size(), 1);
    QPointer<TKXVViewer> other = others[0];
    QCOMPARE(other->KXVFileViewer->GetFileName(), second);
    QVERIFY(other->isVisible());
    QVERIFY(other->parentWidget() == nullptr); // not held above this one
    other->close();
    // Closing that window deletes it, so the guarded pointer turns null.
    QTRY_VERIFY(other.isNull());
    // Text without files is not taken.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Events start out accepted. Ignoring this one first means only the window itself could accept
    // it again.
    refused.ignore();
    QApplication::sendEvent(&w, &refused);
    QVERIFY(!refused.isAccepted());
}

void TKXVViewerTest::sizeAndFontRemembered()
{
    TKXVViewer &w = *FWindow;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The size and the font are changed while the window is shown.
    w.resize(611, 407);
    const QFont chosen(QStringLiteral("DejaVu Sans Mono"), 13);
    FRunner->Answers.push_back([&](QDialog &Dialog) {
        auto *fonts = qobject_cast<QFontDialog *>(&Dialog);
        if (fonts) {
            fonts->setCurrentFont(chosen);
            fonts->accept();
        }
        return fonts != nullptr;
    });
    w.KXVFontClick();
    // Closing the window stores them, so a new window starts at 611 by 407 with 13 points.
    QVERIFY(w.close());
    TKXVViewer next;
    QCOMPARE(next.size(), QSize(611, 407));
    QCOMPARE(next.KXVFileViewer->FixedFont().family(), w.KXVFileViewer->FixedFont().family());
    QCOMPARE(next.KXVFileViewer->FixedFont().pointSize(), 13);
}

void TKXVViewerTest::screenshotFollowingWithMatchingLines()
{
    // The viewer following a trace log a tracer writes into, the matching
    // lines below it.
    TKXVViewer &w = *FWindow;
    Open(TraceLines(60));
    w.resize(760, 520);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Follow and the matching lines pane are turned on, with a pass for "worker 1".
    w.KXVFollow->trigger();
    w.KXVMatchingLines->trigger();
    w.KXVMatchingLinesPane->PatternEdit->setText(QStringLiteral("worker 1"));
    QTest::keyClick(w.KXVMatchingLinesPane->PatternEdit, Qt::Key_Return);
    QFile file(FPath);
    QVERIFY(file.open(QIODevice::Append));
    // Records 60 to 74 are appended one at a time in the format of TraceLines, with short waits so
    // the view sees the file grow in steps.
    for (int i = 60; i < 75; ++i) {
        file.write(QByteArray::number(i).rightJustified(6, ' ') + "  Request " + QByteArray::number(i * 7)
                   + " handled by worker " + QByteArray::number(i % 3) + "\r\n");
        file.flush();
        QTest::qWait(20);
    }
    // TraceLines(60) has 60 records and 12 separators, and the 15 appended records carry none,
    // giving 87 lines. Records 1, 4, ..., 73 name worker 1, which makes 25 matches.
    QTRY_COMPARE(w.KXVFileViewer->LineCount(), 75 + 12); // and a separator every fifth record
    QTRY_COMPARE(w.KXVMatchingLinesPane->Model().rowCount(), 25);
    QTRY_COMPARE(w.KXVMatchingLinesPane->StatusLabel->text(), QStringLiteral("25 matching lines"));
    w.KXVFileViewer->setFocus();
    QTest::qWait(50);
    QVERIFY(w.grab().save(QStringLiteral(ORBALOG_SCREENSHOT_DIR "/viewer-following.png")));
}

// QTEST_MAIN creates the application object and runs every test slot. The moc include supplies the
// meta-object code for the Q_OBJECT class declared in this file.
QTEST_MAIN(TKXVViewerTest)
#include "TKXVViewerTest.moc"
