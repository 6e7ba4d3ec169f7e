// The viewer window with a live file: follow, the matching-lines pane, the
// find that goes on off the GUI thread with its progress and Esc, and the
// error file's jump to the log record a line names.

#include <Orbalog/TKXVViewer.h>

#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/private/TDialogRunner.h>
#include <Orbalog/private/TErrorRecordCommand.h>
#include <Orbalog/private/TFindDialog.h>
#include <Orbalog/private/TMatchingLinesModel.h>
#include <Orbalog/private/TMatchingLinesPane.h>
#include <Orbalog/private/TRecentFilesMenu.h>
#include <Orbalog/private/TTextDocument.h>

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSplitter>

#include <algorithm>

namespace Orbalog {

// Builds the live-file widgets and actions but connects none of them; ConnectLiveParts wires them
// and needs them to exist first. CreateFilterParts inserts its pane into the KXVSplitter made
// here, so it must also run after this.
void TKXVViewer::CreateLiveParts()
{
    // Owner handed to the log window that ShowLogRecord creates, so that window goes when this one
    // does.
    FWindows = new QObject(this);
    FWindows->setObjectName(QStringLiteral("KXVWindows"));
    // Second keys beside the designed ones.
    KXVopen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    // The designed shortcut stays the first one, and Ctrl+F is added after it.
    KXVFind->setShortcuts({KXVFind->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F)});

    KXVRecentFiles = new QMenu(QStringLiteral("&Recent Files"), this);
    KXVRecentFiles->setObjectName(QStringLiteral("KXVRecentFiles"));
    // The menu goes in ahead of KXVN1 in the File menu. TRecentFilesMenu fills it, and
    // ConnectLiveParts refreshes it each time the File menu opens.
    KXVFileCmd->insertMenu(KXVN1, KXVRecentFiles);
    FRecentFiles = new TRecentFilesMenu(*KXVRecentFiles, this);

    // Adds a named action with its shortcut to a menu and returns it, so each command below takes
    // one line.
    const auto add = [this](QMenu *Menu, const char *Name, const QString &Caption, const QKeySequence &Key) {
        QAction *action = Menu->addAction(Caption);
        action->setObjectName(QString::fromLatin1(Name));
        action->setShortcut(Key);
        return action;
    };
    KXVSearch->addSeparator();
    // Ctrl+L here, while CreateFilterParts takes Ctrl+Shift+L for the filters pane.
    KXVMatchingLines = add(KXVSearch, "KXVMatchingLines", QStringLiteral("&Matching Lines"), Qt::CTRL | Qt::Key_L);
    KXVMatchingLines->setCheckable(true);
    KXVLogRecord = add(KXVSearch, "KXVLogRecord", QStringLiteral("Open Log &Record"), Qt::CTRL | Qt::Key_R);
    // Disabled until RefreshLiveCommands finds a record on the caret line.
    KXVLogRecord->setEnabled(false);
    KXVCancelSearch = add(KXVSearch, "KXVCancelSearch", QStringLiteral("&Cancel Search"), Qt::Key_Escape);
    // Enabled by RefreshLiveCommands only while a find, the matching-lines pane or the error
    // record command is running.
    KXVCancelSearch->setEnabled(false);
    KXVFollow = new QAction(QStringLiteral("F&ollow"), this);
    KXVFollow->setObjectName(QStringLiteral("KXVFollow"));
    // A bare F with no modifier.
    KXVFollow->setShortcut(Qt::Key_F);
    KXVFollow->setCheckable(true);
    KXVOptionsCmd->insertAction(KXVFont, KXVFollow);

    // The text above, the matching lines below it (hidden until asked for).
    auto *client = static_cast<QBoxLayout *>(centralWidget()->layout());
    // The index is taken before the viewer moves into the splitter, because that move takes it out
    // of this layout.
    const int at = client->indexOf(KXVFileViewer);
    KXVSplitter = new QSplitter(Qt::Vertical, centralWidget());
    KXVSplitter->setObjectName(QStringLiteral("KXVSplitter"));
    KXVSplitter->setChildrenCollapsible(false);
    // The splitter takes the viewer's old place with stretch 1, so it gets the window's spare
    // height.
    client->insertWidget(at, KXVSplitter, 1);
    KXVSplitter->addWidget(KXVFileViewer);
    KXVMatchingLinesPane = new TMatchingLinesPane(KXVFileViewer->Document(), KXVSplitter);
    // The model is also given the viewer's pending text by address. PendingChanged later calls
    // TailChanged so the pane sees that text grow.
    KXVMatchingLinesPane->Model().SetTail(&KXVFileViewer->PendingText());
    KXVSplitter->addWidget(KXVMatchingLinesPane);
    // Of any spare height, the text gets three parts and the matching lines one.
    KXVSplitter->setStretchFactor(0, 3);
    KXVSplitter->setStretchFactor(1, 1);
    KXVMatchingLinesPane->hide();

    KXVSearchProgress = new QProgressBar(KXVStatusBar);
    KXVSearchProgress->setObjectName(QStringLiteral("KXVSearchProgress"));
    // The range is kept in tenths of a percent. ShowSearchProgress scales Done*1000/Total, so 250
    // of 1000 bytes gives 250, shown as "Searching 25%".
    KXVSearchProgress->setRange(0, 1000);
    KXVSearchProgress->setFormat(QStringLiteral("Searching %p%"));
    // In the status fields' font, and never narrower than its longest text:
    // a narrow window leaves it its room rather than cutting it.
    KXVSearchProgress->setFont(KXVFileSize->font());
    const int text = KXVSearchProgress->fontMetrics().horizontalAdvance(QStringLiteral("Searching 100%"));
    // The minimum width is the widest text plus two average characters. The maximum is 120 pixels,
    // or the minimum if that is wider.
    KXVSearchProgress->setMinimumWidth(text + 2 * KXVSearchProgress->fontMetrics().averageCharWidth());
    KXVSearchProgress->setMaximumWidth(std::max(120, KXVSearchProgress->minimumWidth()));
    KXVSearchProgress->setToolTip(QStringLiteral("Esc cancels the search"));
    KXVSearchProgress->hide();
    static_cast<QBoxLayout *>(KXVStatusBar->layout())->addWidget(KXVSearchProgress);

    KXVJournalNote = new QLabel(KXVStatusBar);
    KXVJournalNote->setObjectName(QStringLiteral("KXVJournalNote"));
    KXVJournalNote->setFont(KXVFileSize->font());
    // An Ignored width keeps a long note from widening the status bar; its tooltip carries the
    // whole text.
    KXVJournalNote->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    KXVJournalNote->hide();
    // Goes in at index 3 with stretch 1, so it takes the spare width in the status bar.
    static_cast<QBoxLayout *>(KXVStatusBar->layout())->insertWidget(3, KXVJournalNote, 1);

    FErrorRecord = new TErrorRecordCommand(this);
    setAcceptDrops(true);
    // eventFilter sees double-clicks on the text through this filter.
    KXVFileViewer->viewport()->installEventFilter(this);
}

void TKXVViewer::ConnectLiveParts()
{
    Connect(KXVFollow, &TKXVViewer::KXVFollowClick);
    Connect(KXVMatchingLines, &TKXVViewer::KXVMatchingLinesClick);
    Connect(KXVLogRecord, &TKXVViewer::KXVLogRecordClick);
    Connect(KXVCancelSearch, &TKXVViewer::KXVCancelSearchClick);
    // Refreshed each time the File menu opens, so the list is current when it is seen.
    connect(KXVFileCmd, &QMenu::aboutToShow, FRecentFiles, &TRecentFilesMenu::Refresh);
    connect(FRecentFiles, &TRecentFilesMenu::Chosen, this,
            [this](const QString &Path) { FRunner->Guard(this, [this, Path] { OpenFile(Path); }); });
    TTextFileViewer *viewer = KXVFileViewer;
    // The check mark follows the viewer's own following state, as well as the user's clicks.
    connect(viewer, &TTextFileViewer::FollowingChanged, KXVFollow, &QAction::setChecked);
    connect(viewer, &TTextFileViewer::FileChanged, this, [this] {
        ShowLineCount();
        KXVFileSize->setText(QStringLiteral("Size: %1 bytes").arg(KXVFileViewer->FileSize()));
        RefreshCommands();
    });
    connect(viewer, &TTextFileViewer::PendingChanged, this, [this] {
        const QString note = KXVFileViewer->PendingNote();
        KXVJournalNote->setText(note);
        KXVJournalNote->setToolTip(note);
        // An empty note hides the label.
        KXVJournalNote->setVisible(!note.isEmpty());
        KXVMatchingLinesPane->TailChanged();
    });
    // A compressed log: how far unpacking got, then why it stopped short
    // (the text unpacked until then stays shown).
    auto *unpackNote = new QLabel(KXVStatusBar);
    unpackNote->setObjectName(QStringLiteral("KXVUnpackNote"));
    unpackNote->setFont(KXVFileSize->font());
    unpackNote->hide();
    static_cast<QBoxLayout *>(KXVStatusBar->layout())->insertWidget(3, unpackNote);
    connect(viewer, &TTextFileViewer::UnpackProgress, unpackNote, [unpackNote](qint64 Read, qint64 Total) {
        // The percent is Read*100/Total, so 3 of 12 MB shows 25. An unknown or zero Total shows
        // 100.
        unpackNote->setText(QStringLiteral("Unpacking %1%").arg(Total > 0 ? Read * 100 / Total : 100));
        unpackNote->setVisible(true);
    });
    connect(viewer, &TTextFileViewer::UnpackFinished, unpackNote, [unpackNote](bool Ok, const QString &Error) {
        // On success the text is cleared and the label hidden. On failure the reason stays, with
        // the whole text as a tooltip.
        unpackNote->setText(Ok ? QString() : QStringLiteral("Unpacked in part: %1").arg(Error));
        unpackNote->setToolTip(unpackNote->text());
        unpackNote->setVisible(!Ok);
    });
    connect(viewer, &TTextFileViewer::LineCountSettled, unpackNote, [unpackNote, viewer] {
        // A plain file hides the label, so a note left by a compressed file opened before does not
        // stay on it.
        if (!viewer->IsCompressed())
            unpackNote->hide();
    });
    // A log with the copies an auto reset kept of it, as one text: the open
    // log is opened again either way.
    auto *withCopies = new QAction(QStringLiteral("With &Kept Copies"), this);
    withCopies->setObjectName(QStringLiteral("KXVWithKeptCopies"));
    withCopies->setCheckable(true);
    KXVOptionsCmd->insertAction(KXVFont, withCopies);
    // This runs on toggled, so setChecked calls run it too. ShowLogRecord blocks this action's
    // signals for that reason.
    connect(withCopies, &QAction::toggled, this, [this](bool On) {
        KXVFileViewer->SetWithKeptCopies(On);
        if (KXVFileViewer->IsOpen())
            FRunner->Guard(this, [this] { OpenFile(KXVFileViewer->GetFileName()); });
    });
    connect(viewer, &TTextFileViewer::SearchProgress, this, &TKXVViewer::ShowSearchProgress);
    connect(viewer, &TTextFileViewer::SearchFinished, this, [this](bool Found, bool Cancelled) {
        FRunner->Guard(this, [this, Found, Cancelled] { SearchEnded(Found, Cancelled); });
    });
    connect(KXVMatchingLinesPane, &TMatchingLinesPane::LineChosen, this, [this](qint64 Line) {
        // The line is cut to below TTextFileViewer::NotCounted and narrowed to the int that
        // SetCaretActualPos takes.
        KXVFileViewer->SetCaretActualPos(int(std::min<qint64>(Line, TTextFileViewer::NotCounted - 1)), 0);
    });
    connect(KXVMatchingLinesPane, &TMatchingLinesPane::RunningChanged, this, &TKXVViewer::RefreshLiveCommands);
    connect(FErrorRecord, &TErrorRecordCommand::RunningChanged, this, [this](bool Running) {
        // The find and the error record command share one progress bar. It stays shown while
        // either one runs, and starts again from 0.
        KXVSearchProgress->setVisible(Running || KXVFileViewer->IsSearching());
        KXVSearchProgress->setValue(0);
        RefreshLiveCommands();
    });
    connect(FErrorRecord, &TErrorRecordCommand::Found, this, [this](const QString &Path, qint64 Offset) {
        FRunner->Guard(this, [this, Path, Offset] { ShowLogRecord(Path, Offset); });
    });
    connect(FErrorRecord, &TErrorRecordCommand::NotFound, this, [this](qint64 Record, const QString &Log) {
        FRunner->Message(this, TDialogRunner::TMessageType::Information,
                         QStringLiteral("Record %1 is neither in %2 nor in its kept copies.").arg(Record).arg(Log));
    });
}

void TKXVViewer::RefreshLiveCommands()
{
    TTextFileViewer &viewer = *KXVFileViewer;
    // Enabled only for an open file whose caret line TErrorRecordCommand can read as a record
    // number.
    KXVLogRecord->setEnabled(viewer.IsOpen()
                             && TErrorRecordCommand::RecordOf(viewer.Document(), viewer.CaretLine()).has_value());
    KXVCancelSearch->setEnabled(viewer.IsSearching() || KXVMatchingLinesPane->IsRunning() || FErrorRecord->IsRunning());
}

void TKXVViewer::KXVFindDialogFind(QObject *)
{
    TSearchOptions options;
    options.Backward = !KXVFindDialog->Down();
    options.MatchCase = KXVFindDialog->MatchCase();
    options.WholeWord = KXVFindDialog->WholeWord();
    // Kept so that SearchEnded can name the text in its not-found message.
    FSearchText = KXVFindDialog->FindText();
    // Near hits are found at once; a search of the rest goes on in the background.
    const TTextFileViewer::TSearchState state = KXVFileViewer->BeginSearch(FSearchText, options);
    // A search still running shows the bar at 0 and enables Cancel Search. It finishes later
    // through SearchFinished.
    if (state == TTextFileViewer::TSearchState::Running) {
        ShowSearchProgress(0, 1);
        RefreshLiveCommands();
        return;
    }
    // The search ended at once, so it was not cancelled.
    SearchEnded(state == TTextFileViewer::TSearchState::Found, false);
}

void TKXVViewer::SearchEnded(bool Found, bool Cancelled)
{
    // The bar stays only while the error record command still uses it.
    KXVSearchProgress->setVisible(FErrorRecord->IsRunning());
    RefreshLiveCommands();
    // A search that ended as the window was closed (or hidden) tells nobody;
    // a window never shown (driven by a program) still hears of it.
    const bool putAway = testAttribute(Qt::WA_WState_ExplicitShowHide) && isHidden();
    if (!Found && !Cancelled && !putAway)
        FRunner->Message(this, TDialogRunner::TMessageType::Information,
                         QStringLiteral("Search string '") + FSearchText + QStringLiteral("' not found"));
    // KXVSearchClick runs however the search ended.
    KXVSearchClick(this);
}

void TKXVViewer::ShowSearchProgress(qint64 Done, qint64 Total)
{
    // Scaled to the 0 to 1000 range. A Total of 0 gives 0, as KXVLogRecordClick passes.
    KXVSearchProgress->setValue(Total > 0 ? int(Done * 1000 / Total) : 0);
    KXVSearchProgress->show();
}

void TKXVViewer::KXVCancelSearchClick(QObject *)
{
    // Cancels all three tasks that the Esc command covers, since any of them may be running.
    KXVFileViewer->CancelSearch();
    KXVMatchingLinesPane->Cancel();
    FErrorRecord->Cancel();
    RefreshLiveCommands();
}

void TKXVViewer::KXVFollowClick(QObject *)
{
    KXVFileViewer->SetFollowing(KXVFollow->isChecked());
}

void TKXVViewer::KXVMatchingLinesClick(QObject *)
{
    const bool show = KXVMatchingLines->isChecked();
    KXVMatchingLinesPane->setVisible(show);
    // Hiding the pane also cancels its search, so nothing runs out of sight.
    if (!show) {
        KXVMatchingLinesPane->Cancel();
        KXVFileViewer->setFocus();
        return;
    }
    QLineEdit *edit = KXVMatchingLinesPane->PatternEdit;
    // The find text is copied in only if the pattern is empty, so a pattern typed before is kept.
    if (edit->text().isEmpty())
        edit->setText(KXVFindDialog->FindText());
    edit->setFocus();
    edit->selectAll();
}

void TKXVViewer::KXVLogRecordClick(QObject *)
{
    // The bar is shown only if Start returns true. The record search itself then resets it through
    // RunningChanged.
    if (FErrorRecord->Start(KXVFileViewer->Document(), KXVFileViewer->CaretLine()))
        ShowSearchProgress(0, 0);
}

void TKXVViewer::ShowLogRecord(const QString &Path, qint64 Offset)
{
    // One log window is made on first use and reused for every record after.
    if (!FLogWindow) {
        FLogWindow = new TKXVViewer(FWindows);
        FLogWindow->setObjectName(QStringLiteral("KXVLogWindow"));
    }
    TTextFileViewer &log = *FLogWindow->KXVFileViewer;
    // A log shown with its kept copies is marked not open, so that it opens again below without
    // them.
    if (log.WithKeptCopies()) {
        // The record's offset is the log's own: shown without its copies.
        if (auto *withCopies = FLogWindow->findChild<QAction *>(QStringLiteral("KXVWithKeptCopies"))) {
            // Blocked so the action's toggled handler does not reopen the file a second time.
            const QSignalBlocker quiet(withCopies);
            withCopies->setChecked(false);
        }
        log.SetWithKeptCopies(false);
        log.SetIsOpen(false);
    }
    // The file is opened only when it is another path or not open. If OpenFile fails, nothing is
    // shown.
    if ((log.GetFileName() != Path || !log.IsOpen()) && !FLogWindow->OpenFile(Path))
        return;
    // Moves to the record's byte offset, then brings the window to the front.
    log.ShowOffset(Offset);
    FLogWindow->show();
    FLogWindow->raise();
    FLogWindow->activateWindow();
}

bool TKXVViewer::eventFilter(QObject *Watched, QEvent *Event)
{
    // In an error file a double-click on a record line opens the log there;
    // elsewhere it selects a word, as in any text.
    if (Watched == KXVFileViewer->viewport() && Event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton && KXVFileViewer->IsOpen()
        && TErrorRecordCommand::IsErrorFile(KXVFileViewer->GetFileName()) && KXVLogRecord->isEnabled()) {
        // Runs the same command as the menu. Returning true eats the event, so the text does not
        // also select a word.
        FRunner->Guard(this, [this] { KXVLogRecordClick(this); });
        return true;
    }
    // Every other event goes to QMainWindow's handling.
    return QMainWindow::eventFilter(Watched, Event);
}

} // namespace Orbalog
