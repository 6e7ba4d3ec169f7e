#pragma once
// The trace file viewer window: a large-file viewer control with its key
// controller, a main menu (File, Edit, Search, Options, Help), a status bar
// with the caret position, the line count and the file size, and the open,
// find, font, print and printer setup dialogs.
//
// Menu items are enabled lazily: each top-level menu refreshes its items as
// it opens, and the same refreshes run whenever the state they read changes
// (a file opened, lines counted or arrived, the caret or the selection moved,
// the find text edited), so a command's key works as soon as it may. What a
// command raises is reported in an error message box by the dialog runner,
// so nothing escapes into the event loop.
//
// Beside the designed parts the window follows its file (Options > Follow,
// key F), shows the matching-lines pane below the text (Search > Matching
// Lines, Ctrl+L), searches a large file off the GUI thread with progress in
// the status bar (Esc cancels), opens the log record an error-file line
// names (Search > Open Log Record, Ctrl+R, or a double-click in a .err
// file), keeps the recent files (File > Recent Files), opens files dropped
// on it, remembers its size and font (TViewerSettings), and says in the
// status bar what a log's journal holds that the file has not yet (the
// records themselves are shown after the file's last line).

#include <Orbalog/OrbalogWidgetsExport.h>

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QFileDialog;
class QFontDialog;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPageSetupDialog;
class QPrintDialog;
class QPrinter;
class QProgressBar;
class QSplitter;

namespace Ui {
class TKXVViewer;
}

namespace Orbalog {

class TDialogRunner;
class TErrorRecordCommand;
class TFindDialog;
class TLineFiltersPane;
class TMatchingLinesPane;
class TRecentFilesMenu;
class TTextFileViewer;
class TViewerController;

/// The trace file viewer window: the file's text (TTextFileViewer), a main
/// menu (File, Edit, Search, Options, Help), a status bar with the caret
/// position, the line count and the file size, and the open, find, font,
/// print and printer setup dialogs. It follows its file as it grows; what a
/// command raises is shown in an error message box. The members named KXV...
/// are its parts, public for the hosts and tests that drive it. GUI thread
/// only. Own one through TFileViewer, or make it directly.
class ORBALOG_WIDGETS_EXPORT TKXVViewer : public QMainWindow
{
    Q_OBJECT

public:
    /// The most characters of a line that printing takes.
    static constexpr int PrintLineBuffer = 1024;

    /// The window's caption without a file.
    static const char *const Title;
    /// The open dialog's filter: "description|pattern|..." entries.
    static const char *const OpenFilter;
    /// The open dialog's filter ("description|pattern|..." entries) in the
    /// form Qt's file dialog takes, one "description (patterns)" per entry.
    static QStringList NameFilters(const QString &Filter);

    /// The window belongs to AOwner: a widget owner becomes its parent, any
    /// other owner destroys it when it is destroyed itself.
    explicit TKXVViewer(QObject *AOwner = nullptr);
    ~TKXVViewer() override;

    /// The owner given at construction; nullptr once it is gone.
    QObject *Owner() const { return FOwner.data(); }

    /// Shows Path as the open command does once its dialog has chosen it.
    /// Returns false, after reporting "Unable to open File.", on failure;
    /// the file shown before, if any, is then shown again.
    bool OpenFile(const QString &Path);
    /// Opens the first file here and each other one in a window of its own,
    /// gone when it is closed or when this window goes.
    void OpenFiles(const QStringList &Paths);
    /// The window that shows the log records of this error file, once used.
    TKXVViewer *LogWindow() const;

    /// What runs the window's dialogs and message boxes.
    TDialogRunner &DialogRunner() const { return *FRunner; }
    /// Replaces what runs the dialogs and message boxes (tests answer them).
    void SetDialogRunner(std::unique_ptr<TDialogRunner> Runner);
    /// The printer that printing and the printer setup share.
    QPrinter &Printer() const { return *FPrinter; }
    /// The print dialog, made at its first use.
    QPrintDialog &PrintDialog();
    /// The printer setup dialog, made at its first use.
    QPageSetupDialog &PrinterSetupDialog();

    QFrame *KXVStatusBar = nullptr; ///< The status bar.
    QFrame *KXVBevel1 = nullptr; ///< The status bar field of the caret position.
    QLabel *KXVPosStatus = nullptr; ///< The caret position, "line : column" counted from 1.
    QFrame *KXVBevel2 = nullptr; ///< The status bar field of the line count.
    QLabel *KXVLineCount = nullptr; ///< The line count, or the progress of counting.
    QFrame *KXVBevel3 = nullptr; ///< The status bar field of the file size.
    QLabel *KXVFileSize = nullptr; ///< The file size in bytes.
    TTextFileViewer *KXVFileViewer = nullptr; ///< The text of the file.
    TViewerController *KXVControler = nullptr; ///< The key controller of the text.
    QMenuBar *KXVMainMenu = nullptr; ///< The menu bar.
    QMenu *KXVFileCmd = nullptr; ///< The File menu.
    QAction *KXVopen = nullptr; ///< File > Open.
    QAction *KXVN1 = nullptr; ///< A separator of the File menu.
    QAction *KXVPrint = nullptr; ///< File > Print (F5): the whole file or the selected lines.
    QAction *KXVPrintSetup = nullptr; ///< File > Printer Setup.
    QAction *KXVN2 = nullptr; ///< A separator of the File menu.
    QAction *KXVExiting = nullptr; ///< File > Exit (Alt+F4): closes the window.
    QMenu *KXVEditCmd = nullptr; ///< The Edit menu.
    QAction *KXVCopy = nullptr; ///< Edit > Copy (Ctrl+Ins).
    QAction *KXVSelectAll = nullptr; ///< Edit > Select All.
    QMenu *KXVSearch = nullptr; ///< The Search menu.
    QAction *KXVFind = nullptr; ///< Search > Find (F2, Ctrl+F).
    QAction *KXVFindnext = nullptr; ///< Search > Find Next (F3).
    QAction *KXVN3 = nullptr; ///< A separator of the Search menu.
    QAction *KXVGotoLine = nullptr; ///< Search > Go to Line (F4).
    QMenu *KXVOptionsCmd = nullptr; ///< The Options menu.
    QAction *KXVFont = nullptr; ///< Options > Font.
    QMenu *KXVHelp = nullptr; ///< The Help menu.
    QAction *KXVAbout = nullptr; ///< Help > About.
    TFindDialog *KXVFindDialog = nullptr; ///< The find dialog.
    QFileDialog *KXVOpenDialog = nullptr; ///< The open dialog.
    QFontDialog *KXVFontDialog = nullptr; ///< The font dialog.

    // The parts added to the designed ones.
    QMenu *KXVRecentFiles = nullptr; ///< File > Recent Files: the last eight.
    QAction *KXVMatchingLines = nullptr; ///< Search > Matching Lines (Ctrl+L).
    QAction *KXVLogRecord = nullptr; ///< Search > Open Log Record (Ctrl+R).
    QAction *KXVCancelSearch = nullptr; ///< Cancels a background search or a matching-lines pass (Esc).
    QAction *KXVFollow = nullptr; ///< Options > Follow (F): keeps the last line in view.
    QSplitter *KXVSplitter = nullptr; ///< Holds the text and, below it, the matching-lines pane.
    TMatchingLinesPane *KXVMatchingLinesPane = nullptr; ///< The matching-lines pane.
    QProgressBar *KXVSearchProgress = nullptr; ///< The progress of a background search, in the status bar.
    /// What the log's journal holds beyond the file's end, or why it could
    /// not be read, in the status bar (TTextFileViewer::PendingNote); hidden
    /// when there is nothing to say.
    QLabel *KXVJournalNote = nullptr;
    QAction *KXVLineFilters = nullptr; ///< Search > Line Filters (Ctrl+Shift+L): shows the filters pane.
    /// The filters that keep or hide lines, each switched on and off with a click.
    TLineFiltersPane *KXVLineFiltersPane = nullptr;
    /// When the caret's record was written, in the status bar
    /// (TTextFileViewer::LineTime); empty for a line with no time.
    QLabel *KXVTimeStatus = nullptr;
    QAction *KXVGoToTime = nullptr; ///< Search > Go to Time (Ctrl+T): the first records at or after a time.
    QAction *KXVToggleMark = nullptr; ///< Edit > Mark Lines (Ctrl+M): the caret's or the selection's lines.
    QAction *KXVNextMark = nullptr; ///< Search > Next Mark (F8).
    QAction *KXVPreviousMark = nullptr; ///< Search > Previous Mark (Shift+F8).
    QAction *KXVCopyMarked = nullptr; ///< Edit > Copy Marked Lines (Ctrl+Shift+C).

public Q_SLOTS:
    // Menu refreshes, run as their menu opens.
    void KXVFileCmdClick(QObject *Sender = nullptr); ///< Refreshes the File menu.
    void KXVEditCmdClick(QObject *Sender = nullptr); ///< Refreshes the Edit menu.
    void KXVSearchClick(QObject *Sender = nullptr); ///< Refreshes the Search menu.

    void KXVopenClick(QObject *Sender = nullptr); ///< File > Open.
    void KXVPrintClick(QObject *Sender = nullptr); ///< File > Print.
    void KXVPrintSetupClick(QObject *Sender = nullptr); ///< File > Printer Setup.
    void KXVExitingClick(QObject *Sender = nullptr); ///< File > Exit.
    void KXVCopyClick(QObject *Sender = nullptr); ///< Edit > Copy.
    void KXVSelectAllClick(QObject *Sender = nullptr); ///< Edit > Select All.
    void KXVFindClick(QObject *Sender = nullptr); ///< Search > Find.
    void KXVFindnextClick(QObject *Sender = nullptr); ///< Search > Find Next.
    void KXVGotoLineClick(QObject *Sender = nullptr); ///< Search > Go to Line.
    void KXVFontClick(QObject *Sender = nullptr); ///< Options > Font.
    void KXVAboutClick(QObject *Sender = nullptr); ///< Help > About.
    void KXVFindDialogFind(QObject *Sender = nullptr); ///< The find dialog's Find: searches for its text.
    /// Shows the caret position (counted from 0) in the status bar.
    void KXVFileViewerShowStatus(QObject *Sender, int Line, int Column);
    /// Closes the file shown (the window's close leaves it open).
    void FormClose(QObject *Sender = nullptr);

    void KXVFollowClick(QObject *Sender = nullptr); ///< Options > Follow.
    void KXVMatchingLinesClick(QObject *Sender = nullptr); ///< Search > Matching Lines.
    void KXVLogRecordClick(QObject *Sender = nullptr); ///< Search > Open Log Record.
    void KXVCancelSearchClick(QObject *Sender = nullptr); ///< Cancels the running search.
    void KXVLineFiltersClick(QObject *Sender = nullptr); ///< Search > Line Filters.

protected:
    void closeEvent(QCloseEvent *Event) override; ///< Saves the window's size.
    void dragEnterEvent(QDragEnterEvent *Event) override; ///< Accepts dragged files.
    void dropEvent(QDropEvent *Event) override; ///< Opens the dropped files (OpenFiles).
    /// Double-clicks on an error file's lines open their log record.
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void TakeDesignedComponents();
    void ApplyDesign();
    void CreateDialogs();
    void ConnectCommands();
    void Connect(QAction *Action, void (TKXVViewer::*Handler)(QObject *));
    void Reopen(const QString &Path, int Line, int Column);
    void ShowFile();
    void ShowLineCount();
    void PrintLines(bool Selection, int FromLine, int FromColumn, int ToLine, int ToColumn);
    // The added parts (TKXVViewerLive.cpp, TKXVViewerFiles.cpp).
    void CreateLiveParts();
    void ConnectLiveParts();
    // Marks and time (TKXVViewerMarksTime.cpp).
    void CreateMarksTimeParts();
    void ShowCaretTime();
    void KXVGoToTimeClick(QObject *Sender);
    void RestoreMarks();
    void KeepMarks();
    void RestoreSettings();
    // The menu refreshes, run as the state they read changes.
    void RefreshCommands();
    void RefreshLiveCommands();
    void SearchEnded(bool Found, bool Cancelled);
    void ShowSearchProgress(qint64 Done, qint64 Total);
    void ShowLogRecord(const QString &Path, qint64 Offset);
    void ReportOpenFailure(const QString &Path, const QString &Reason);
    // The filters pane and its command (TKXVViewerFilters.cpp).
    void CreateFilterParts();

    std::unique_ptr<Ui::TKXVViewer> FUi;
    std::unique_ptr<TDialogRunner> FRunner;
    std::unique_ptr<QPrinter> FPrinter;
    QPointer<QObject> FOwner;
    QPrintDialog *FPrintDialog = nullptr;
    QPageSetupDialog *FPrinterSetupDialog = nullptr;
    TRecentFilesMenu *FRecentFiles = nullptr;
    TErrorRecordCommand *FErrorRecord = nullptr;
    // Owns the windows this one opens, so that they are not tied above it.
    QObject *FWindows = nullptr;
    QPointer<TKXVViewer> FLogWindow;
    QString FSearchText;
    // The file whose marks are shown and kept (its absolute path); empty
    // until they are restored after its lines are counted.
    QString FMarksFile;
    bool FRestoringMarks = false;
};

} // namespace Orbalog
