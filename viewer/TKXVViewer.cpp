/*
 * The viewer's main window, built from its designer form. It copies the form's widgets and actions
 * into its published fields and makes its dialogs. It connects each menu command to a handler and
 * keeps the commands' enabled states following the file viewer. Commands, menu refreshes and the
 * find handler run through FRunner->Guard, and dialogs through FRunner->Execute or Show, so a
 * runner set by SetDialogRunner decides how they run. The constructor's steps depend on their
 * order: the fields are taken first because every later step uses them.
 */
#include <Orbalog/TKXVViewer.h>
#include <Orbalog/private/TDialogRunner.h>

#include <Orbalog/TQELAboutBox.h>
#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/TViewerController.h>
#include <Orbalog/private/FixedPitchFont.h>
#include <Orbalog/private/ProductIcon.h>
#include <Orbalog/private/TColourRulesDialog.h>
#include <Orbalog/private/TComponentWindow.h>
#include <Orbalog/private/TFindDialog.h>
#include <Orbalog/private/TMatchingLinesPane.h>
#include <Orbalog/private/TPrinterText.h>
#include <Orbalog/private/TViewerSettings.h>

#include "ui_TKXVViewer.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QInputDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <limits>
#include <vector>

namespace Orbalog {

const char *const TKXVViewer::Title = "Orbalog Viewer";
// Pairs of "description|patterns", which NameFilters turns into the form Qt's file dialog takes.
const char *const TKXVViewer::OpenFilter = "Log files(*.LOG)|*.log|Error Log files(*.ERR)|*.err|All files(*.*)|*.*";

namespace {

QFont StatusFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Sans Serif")});
    font.setPointSize(8);
    return font;
}

} // namespace

// Each description is followed by its patterns in parentheses, e.g. "Log files(*.LOG)|*.log" gives
// "Log files(*.LOG) (*.log)". Semicolons between patterns become spaces, and a trailing part
// without a partner is dropped.
QStringList TKXVViewer::NameFilters(const QString &Filter)
{
    const QStringList parts = Filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        filters << parts[i] + QStringLiteral(" (") + patterns.simplified() + u')';
    }
    return filters;
}

// The window takes AOwner as its parent only when it is a widget; a non-widget owner is tied
// through TieWindowToOwner instead. Qt::Window keeps it a top-level window either way. AddTo comes
// last because it needs KXVFileViewer and KXVOptionsCmd.
TKXVViewer::TKXVViewer(QObject *AOwner)
    : QMainWindow(qobject_cast<QWidget *>(AOwner), Qt::Window)
    , FUi(std::make_unique<Ui::TKXVViewer>())
    , FRunner(std::make_unique<TDialogRunner>())
    , FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution))
    , FOwner(AOwner)
{
    FUi->setupUi(this);
    TakeDesignedComponents();
    ApplyDesign();
    CreateDialogs();
    CreateLiveParts();
    ConnectCommands();
    ConnectLiveParts();
    CreateFilterParts();
    CreateMarksTimeParts();
    RestoreSettings();
    TColourRulesDialog::AddTo(*this);
    if (AOwner && !qobject_cast<QWidget *>(AOwner))
        TieWindowToOwner(this, AOwner);
}

TKXVViewer::~TKXVViewer() = default;

// The form's separators have no names, so they are found by position: items 1 and 4 of the file
// menu and item 2 of the search menu. Reordering those menus in the form changes which actions
// these fields hold.
void TKXVViewer::TakeDesignedComponents()
{
    Ui::TKXVViewer &ui = *FUi;
    KXVStatusBar = ui.KXVStatusBar;
    KXVBevel1 = ui.KXVBevel1;
    KXVPosStatus = ui.KXVPosStatus;
    KXVBevel2 = ui.KXVBevel2;
    KXVLineCount = ui.KXVLineCount;
    KXVBevel3 = ui.KXVBevel3;
    KXVFileSize = ui.KXVFileSize;
    KXVFileViewer = ui.KXVFileViewer;
    KXVMainMenu = ui.KXVMainMenu;
    KXVFileCmd = ui.KXVFileCmd;
    KXVopen = ui.KXVopen;
    KXVPrint = ui.KXVPrint;
    KXVPrintSetup = ui.KXVPrintSetup;
    KXVExiting = ui.KXVExiting;
    KXVEditCmd = ui.KXVEditCmd;
    KXVCopy = ui.KXVCopy;
    KXVSelectAll = ui.KXVSelectAll;
    KXVSearch = ui.KXVSearch;
    KXVFind = ui.KXVFind;
    KXVFindnext = ui.KXVFindnext;
    KXVGotoLine = ui.KXVGotoLine;
    KXVOptionsCmd = ui.KXVOptionsCmd;
    KXVFont = ui.KXVFont;
    KXVHelp = ui.KXVHelp;
    KXVAbout = ui.KXVAbout;
    // The separators, in menu order.
    const QList<QAction *> file = KXVFileCmd->actions();
    KXVN1 = file.value(1);
    KXVN2 = file.value(4);
    KXVN3 = KXVSearch->actions().value(2);
    KXVN1->setObjectName(QStringLiteral("KXVN1"));
    KXVN2->setObjectName(QStringLiteral("KXVN2"));
    KXVN3->setObjectName(QStringLiteral("KXVN3"));
}

void TKXVViewer::ApplyDesign()
{
    setObjectName(QStringLiteral("KXVViewer"));
    setWindowIcon(ProductIcon());
    QFont system;
    system.setFamilies({QStringLiteral("System"), QStringLiteral("Sans Serif")});
    system.setPixelSize(13);
    setFont(system);
    // The fields' text in the palette's colour (black in a light one) on the
    // status bar's background: readable in a dark palette too.
    for (QLabel *field : {KXVPosStatus, KXVLineCount, KXVFileSize})
        field->setFont(StatusFont());
    // At least its designed width, and wider for line numbers of many digits.
    KXVPosStatus->setMinimumWidth(59);
    // The Minimum policy lets the field grow past 59 pixels but never shrink below it.
    KXVPosStatus->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);

    KXVControler = new TViewerController(this);
    KXVControler->setObjectName(QStringLiteral("KXVControler"));
    KXVControler->SetEpochYear(1980);
    KXVFileViewer->SetController(KXVControler);
    KXVFileViewer->SetFixedFont(FixedPitchFont(QStringLiteral("Courier"), 8));
    KXVFileViewer->setFocus();
}

void TKXVViewer::CreateDialogs()
{
    KXVFindDialog = new TFindDialog(this);
    KXVFindDialog->setObjectName(QStringLiteral("KXVFindDialog"));
    KXVFindDialog->SetDown(true);
    // Find requests from the dialog pass through the runner's Guard, like the menu commands.
    KXVFindDialog->OnFind
        = [this](QObject *Sender) { FRunner->Guard(this, [this, Sender] { KXVFindDialogFind(Sender); }); };

    KXVOpenDialog = new QFileDialog(this, QString::fromLatin1(Title));
    KXVOpenDialog->setObjectName(QStringLiteral("KXVOpenDialog"));
    KXVOpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    KXVOpenDialog->setFileMode(QFileDialog::ExistingFile);
    KXVOpenDialog->setNameFilters(NameFilters(QString::fromLatin1(OpenFilter)));
    // Starts on the first filter, log files.
    KXVOpenDialog->selectNameFilter(KXVOpenDialog->nameFilters().value(0));

    KXVFontDialog = new QFontDialog(this);
    KXVFontDialog->setObjectName(QStringLiteral("KXVFontDialog"));
    KXVFontDialog->setOption(QFontDialog::MonospacedFonts, true);
}

// Made on first use. It shares FPrinter with the page setup dialog, so settings chosen in one
// carry over to the other.
QPrintDialog &TKXVViewer::PrintDialog()
{
    if (!FPrintDialog) {
        FPrintDialog = new QPrintDialog(FPrinter.get(), this);
        FPrintDialog->setObjectName(QStringLiteral("KXVPrintDialog"));
    }
    return *FPrintDialog;
}

QPageSetupDialog &TKXVViewer::PrinterSetupDialog()
{
    if (!FPrinterSetupDialog) {
        FPrinterSetupDialog = new QPageSetupDialog(FPrinter.get(), this);
        FPrinterSetupDialog->setObjectName(QStringLiteral("KXVPrinterSetupDialog"));
    }
    return *FPrinterSetupDialog;
}

void TKXVViewer::SetDialogRunner(std::unique_ptr<TDialogRunner> Runner)
{
    // A null runner puts back a default one, so FRunner is never null.
    FRunner = Runner ? std::move(Runner) : std::make_unique<TDialogRunner>();
}

// The handler receives the triggering action as its Sender.
void TKXVViewer::Connect(QAction *Action, void (TKXVViewer::*Handler)(QObject *))
{
    connect(Action, &QAction::triggered, this,
            [this, Action, Handler] { FRunner->Guard(this, [this, Action, Handler] { (this->*Handler)(Action); }); });
}

void TKXVViewer::ConnectCommands()
{
    // These handlers rerun just before each menu opens, so its items are enabled for the current
    // state.
    const auto refresh = [this](QMenu *Menu, void (TKXVViewer::*Handler)(QObject *)) {
        connect(Menu, &QMenu::aboutToShow, this,
                [this, Menu, Handler] { FRunner->Guard(this, [this, Menu, Handler] { (this->*Handler)(Menu); }); });
    };
    refresh(KXVFileCmd, &TKXVViewer::KXVFileCmdClick);
    refresh(KXVEditCmd, &TKXVViewer::KXVEditCmdClick);
    refresh(KXVSearch, &TKXVViewer::KXVSearchClick);
    Connect(KXVopen, &TKXVViewer::KXVopenClick);
    Connect(KXVPrint, &TKXVViewer::KXVPrintClick);
    Connect(KXVPrintSetup, &TKXVViewer::KXVPrintSetupClick);
    Connect(KXVExiting, &TKXVViewer::KXVExitingClick);
    Connect(KXVCopy, &TKXVViewer::KXVCopyClick);
    Connect(KXVSelectAll, &TKXVViewer::KXVSelectAllClick);
    Connect(KXVFind, &TKXVViewer::KXVFindClick);
    Connect(KXVFindnext, &TKXVViewer::KXVFindnextClick);
    Connect(KXVGotoLine, &TKXVViewer::KXVGotoLineClick);
    Connect(KXVFont, &TKXVViewer::KXVFontClick);
    Connect(KXVAbout, &TKXVViewer::KXVAboutClick);
    KXVFileViewer->OnShowStatus = [this](QObject *Sender, int Line, int Column) {
        KXVFileViewerShowStatus(Sender, Line, Column);
        // The caret or the selection moved: Copy and the record command follow.
        KXVEditCmdClick(this);
        RefreshLiveCommands();
    };
    // Print, Select All, Find and Go to Line depend on the line count, so they follow it while
    // counting runs and once it settles.
    connect(KXVFileViewer, &TTextFileViewer::LineCountProgress, this, [this] {
        ShowLineCount();
        RefreshCommands();
    });
    connect(KXVFileViewer, &TTextFileViewer::LineCountSettled, this, [this] {
        ShowLineCount();
        RefreshCommands();
    });
    // Find Next depends on the find text being non-empty.
    connect(KXVFindDialog, &TFindDialog::FindTextChanged, this, [this] { KXVSearchClick(this); });
    // Filters that keep or hide lines: the count field says how many are shown.
    connect(KXVFileViewer, &TTextFileViewer::ShownLinesChanged, this, [this] { ShowLineCount(); });
}

void TKXVViewer::RefreshCommands()
{
    KXVFileCmdClick(this);
    KXVEditCmdClick(this);
    KXVSearchClick(this);
    RefreshLiveCommands();
}

void TKXVViewer::KXVFileCmdClick(QObject *)
{
    KXVPrint->setEnabled(KXVFileViewer->LineCount() > 0);
}

void TKXVViewer::KXVEditCmdClick(QObject *)
{
    // Only whether a selection exists matters here; the coordinates are discarded.
    int l1 = 0, c1 = 0, l2 = 0, c2 = 0;
    KXVSelectAll->setEnabled(KXVFileViewer->LineCount() > 0);
    KXVCopy->setEnabled(KXVFileViewer->GetSelection(l1, c1, l2, c2));
}

void TKXVViewer::KXVSearchClick(QObject *)
{
    const bool hasLines = KXVFileViewer->LineCount() > 0;
    KXVFind->setEnabled(hasLines);
    KXVFindnext->setEnabled(hasLines && !KXVFindDialog->FindText().isEmpty());
    KXVGotoLine->setEnabled(hasLines);
}

void TKXVViewer::KXVopenClick(QObject *)
{
    if (!FRunner->Execute(*KXVOpenDialog))
        return;
    const QString chosen = KXVOpenDialog->selectedFiles().value(0);
    if (!chosen.isEmpty())
        OpenFile(chosen);
}

// Printing the selection is offered only when one exists. The range is reset to all pages each
// time, so an earlier choice of Selection does not stick.
void TKXVViewer::KXVPrintClick(QObject *)
{
    int l1 = 0, c1 = 0, l2 = 0, c2 = 0;
    const bool selected = KXVFileViewer->GetSelection(l1, c1, l2, c2);
    QPrintDialog &dialog = PrintDialog();
    dialog.setOption(QAbstractPrintDialog::PrintSelection, selected);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    if (!FRunner->Execute(dialog))
        return;
    // The selection prints only when it exists and the user chose it.
    PrintLines(selected && dialog.printRange() == QAbstractPrintDialog::Selection, l1, c1, l2, c2);
}

// Each line is fetched into a buffer of PrintLineBuffer characters. On any exception the channel
// is closed quietly and the exception rethrown; otherwise it is closed normally.
void TKXVViewer::PrintLines(bool Selection, int FromLine, int FromColumn, int ToLine, int ToColumn)
{
    std::vector<QChar> buffer(PrintLineBuffer);
    const auto fetch = [this, &buffer](int Line) {
        const int length = KXVFileViewer->GetPrintableLine(Line, buffer.data(), int(buffer.size()));
        return QString(buffer.data(), length);
    };
    TPrinterText channel(*FPrinter);
    try {
        channel.Rewrite();
        // Paper is white: text in the screen palette's colour (light in a dark
        // theme) prints black; a colour of its own prints as it is.
        const QColor shown = KXVFileViewer->FixedFontColor();
        const bool palettes = shown == KXVFileViewer->palette().color(QPalette::Text);
        channel.SetFont(KXVFileViewer->FixedFont(), palettes ? QColor(Qt::black) : shown);
        // Under filters, the lines shown only (the file's, without those after it).
        const bool filtered = KXVFileViewer->IsFiltered();
        qint64 shownLines = KXVFileViewer->ShownLineCount() - KXVFileViewer->PendingLines();
        if (!Selection) {
            // An uncounted file is counted first. The shown count is then taken again, since
            // counting can change it.
            if (KXVFileViewer->LineCount() == TTextFileViewer::NotCounted)
                KXVFileViewer->CountLines();
            shownLines = KXVFileViewer->ShownLineCount() - KXVFileViewer->PendingLines();
            const int count = KXVFileViewer->LineCount();
            // Exactly one of these two loops runs, chosen by filtered.
            for (int line = 0; line < count && !filtered; ++line)
                channel.WriteLine(fetch(line));
            for (qint64 index = 0; index < shownLines && filtered; ++index)
                channel.WriteLine(fetch(int(KXVFileViewer->FileLineOfShown(index))));
        } else {
            // File lines and the index of shown lines both rise, so index only moves forward and
            // the whole walk is linear. Lines at or beyond LineCount64 skip the filter check and
            // always print.
            qint64 index = 0;
            for (int line = FromLine; line <= ToLine; ++line) {
                if (filtered && line < KXVFileViewer->LineCount64()) {
                    while (index < shownLines && KXVFileViewer->FileLineOfShown(index) < line)
                        ++index;
                    if (index >= shownLines || KXVFileViewer->FileLineOfShown(index) != line)
                        continue; // hidden
                }
                QString text = fetch(line);
                // The last line is cut at ToColumn, e.g. ToColumn 5 keeps "abcde" of "abcdefg".
                if (line == ToLine && text.size() > ToColumn)
                    text.truncate(std::max(ToColumn, 0));
                // The columns before FromColumn become blanks, so the text keeps its place.
                // Truncation comes first, so selecting from column 2 to column 5 of "abcdefg"
                // prints "  cde".
                if (line == FromLine)
                    std::fill_n(text.begin(), std::clamp<qsizetype>(FromColumn, 0, text.size()), QChar(u' '));
                channel.WriteLine(text);
            }
        }
    } catch (...) {
        channel.CloseQuietly();
        throw;
    }
    channel.Close();
}

void TKXVViewer::KXVPrintSetupClick(QObject *)
{
    FRunner->Execute(PrinterSetupDialog());
}

void TKXVViewer::KXVExitingClick(QObject *)
{
    close();
}

void TKXVViewer::KXVCopyClick(QObject *)
{
    KXVFileViewer->CopyToClipboard();
}

void TKXVViewer::KXVSelectAllClick(QObject *)
{
    KXVFileViewer->SelectAll(false);
}

void TKXVViewer::KXVFindClick(QObject *)
{
    FRunner->Show(*KXVFindDialog);
}

void TKXVViewer::KXVFindnextClick(QObject *)
{
    KXVFindDialogFind(KXVFindDialog);
}

void TKXVViewer::KXVGotoLineClick(QObject *)
{
    QInputDialog dialog(this);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(QStringLiteral("Go to Line Number"));
    dialog.setLabelText(QStringLiteral("Enter Line Number (1 to %1)").arg(KXVFileViewer->LineCount()));
    dialog.setTextValue(QString());
    if (!FRunner->Execute(dialog))
        return;
    bool valid = false;
    // Text that is not a whole number is ignored.
    const int number = dialog.textValue().trimmed().toInt(&valid);
    if (!valid)
        return;
    // Line numbers count from 1; the lowest number still maps to the lowest line index.
    const qint64 index = std::max<qint64>(qint64(number) - 1, std::numeric_limits<int>::min());
    // Number 1 gives index 0, and 0 gives -1. The sum is done in qint64 and clamped, so the lowest
    // int does not overflow.
    KXVFileViewer->SetCaretActualPos(int(index), 0);
}

void TKXVViewer::KXVFontClick(QObject *)
{
    // The dialog lists real families only: offer the one the view's font
    // resolved to ("Courier" is an alias on most systems).
    QFont current = KXVFileViewer->FixedFont();
    current.setFamily(QFontInfo(current).family());
    KXVFontDialog->setCurrentFont(current);
    if (!FRunner->Execute(*KXVFontDialog))
        return;
    KXVFileViewer->SetFixedFont(KXVFontDialog->selectedFont());
    // The matching-lines pane and the saved settings follow the font the view actually took.
    KXVMatchingLinesPane->SetTextFont(KXVFileViewer->FixedFont());
    TViewerSettings::SetTextFont(KXVFileViewer->FixedFont());
}

void TKXVViewer::KXVAboutClick(QObject *)
{
    // The About box is shown through the runner like every other dialog.
    TQELAboutBox::Execute(this, [this](QDialog &Box) { FRunner->Execute(Box); });
}

void TKXVViewer::KXVFileViewerShowStatus(QObject *, int Line, int Column)
{
    // Shown counting from 1, and computed in qint64 so adding 1 to the largest int does not
    // overflow.
    KXVPosStatus->setText(QStringLiteral("%1 : %2").arg(qint64(Line) + 1).arg(qint64(Column) + 1));
}

void TKXVViewer::FormClose(QObject *)
{
    // Marks the view closed, then disables the commands that need lines.
    KXVFileViewer->SetIsOpen(false);
    RefreshCommands();
}

} // namespace Orbalog
