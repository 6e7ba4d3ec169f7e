#pragma once
// The tracing window: a small stay-on-top window filled by one watch tracer,
// with a main menu that starts, stops and restarts tracing, changes the trace
// and watch levels, edits the options and opens the file viewer, and a status
// bar with the trace level, the watch level and the size of the log.
//
// The window holds no tracing logic: its commands call the watch tracer, and
// the tracer's OnStart, OnLevelChange and OnTrace events update the caption
// and the status bar. Closing the window hides it (the viewer is freed, the
// settings saved, live display switched off); tracing goes on. Showing it
// again reloads the settings, refreshes the level fields and switches live
// display back on.
//
// What a command raises is shown in an error message box by the dialog
// runner, so nothing escapes into the event loop. An application drives the
// window through a TOrbalog component, which publishes it in ViewTracing.

#include <Orbalog/OrbalogWidgetsExport.h>

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QFileDialog;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QTimer;

namespace Ui {
class TViewTracing;
}

namespace Orbalog {

class TDialogRunner;
class TFileViewer;
class TWatchTracing;

/// The tracing window: a small stay-on-top window filled by one watch tracer
/// (KXWatchTracing), with menus that start, stop and restart tracing, change
/// the trace and watch levels, edit the options and show the file viewer,
/// and a status bar with both levels and the log's size. Closing it hides
/// it; tracing goes on. What a command raises is shown in an error message
/// box. The members named KX... are its parts, public for the hosts and
/// tests that drive it. GUI thread only. Applications drive it through a
/// TOrbalog component.
class ORBALOG_WIDGETS_EXPORT TViewTracing : public QMainWindow
{
    Q_OBJECT

public:
    static const char *const Caption; ///< The caption before the log's path: "Orbalog".
    static const char *const OpenFilter; ///< The filter of File > New's dialog.

    /// The window belongs to AOwner: a widget owner becomes its parent, any
    /// other owner destroys it when it is destroyed itself. When AOwner is
    /// being designed, the window builds nothing but a bare watch tracer.
    explicit TViewTracing(QObject *AOwner = nullptr);
    /// Neither stops tracing nor saves the settings.
    ~TViewTracing() override;

    /// The owner; nullptr once it is gone.
    QObject *Owner() const { return FOwner.data(); }
    /// Gives the window to another owner, as the constructor does.
    void SetOwner(QObject *AOwner);

    /// Sets the trace level through the tracer (OnLevelChange fires), then shows both levels.
    void SetTraceLevel(quint16 Value);
    /// Sets the watch level through the tracer (OnLevelChange fires), then shows both levels.
    void SetWatchLevel(quint16 Value);
    /// Shows both levels in the status bar and marks them in the Level menu.
    void TracingDisplayLevel();

    /// Fills the options dialog that runs (QELTraceOptions) from the tracer.
    void InitOption();
    /// Writes the options dialog's values into the tracer and saves the
    /// settings; Level > Options calls it however the dialog was closed.
    void SaveOption();

    /// What runs the window's dialogs and message boxes.
    TDialogRunner &DialogRunner() const { return *FRunner; }
    /// Replaces what runs the dialogs and message boxes (tests answer them).
    void SetDialogRunner(std::unique_ptr<TDialogRunner> Runner);

    QMenuBar *KXMainMenu = nullptr; ///< The menu bar.
    QMenu *KXFile = nullptr; ///< The File menu.
    QAction *KXNewFileName = nullptr; ///< File > New: chooses the log's name for the next start.
    QAction *KXShowViewer = nullptr; ///< File > Viewer: shows the file viewer (without a file at first).
    QMenu *KXControl = nullptr; ///< The Control menu.
    QAction *KXRestart = nullptr; ///< Control > Restart: TTracerEngine::RestartTrace.
    QAction *KXStart = nullptr; ///< Control > Start: TTracerEngine::StartTrace.
    QAction *KXStop = nullptr; ///< Control > Stop: TTracerEngine::StopTrace.
    QAction *KXN1 = nullptr; ///< A separator of the Control menu.
    QAction *KXShowTrace = nullptr; ///< Control > View: switches the display of records (ShowTrace).
    QAction *KXAutoScroll = nullptr; ///< Control > Auto: switches AutoScroll.
    QAction *KXN4 = nullptr; ///< A separator of the Control menu.
    QAction *KXHideViewer = nullptr; ///< Control > Hide: hides the window.
    QMenu *KXLevel = nullptr; ///< The Level menu.
    QMenu *KXTrace = nullptr; ///< Level > Trace: the trace level.
    QAction *KXTraceErrorLevel = nullptr; ///< Level > Trace > Error: trace level 0.
    QAction *KXTraceLevel1 = nullptr; ///< Level > Trace > Level 1.
    QAction *KXTraceLevel2 = nullptr; ///< Level > Trace > Level 2.
    QAction *KXN2 = nullptr; ///< A separator of the Trace menu.
    QAction *KXTraceLevelUp = nullptr; ///< Level > Trace > Up: one level more.
    QAction *KXTraceLevelDown = nullptr; ///< Level > Trace > Down: one level less.
    QMenu *KXWatch = nullptr; ///< Level > Watch: the watch level.
    QAction *KXWatchErrorLevel = nullptr; ///< Level > Watch > Error: watch level 0.
    QAction *KXWatchLevel1 = nullptr; ///< Level > Watch > Level 1.
    QAction *KXWatchLevel2 = nullptr; ///< Level > Watch > Level 2.
    QAction *KXN3 = nullptr; ///< A separator of the Watch menu.
    QAction *KXWatchLevelUp = nullptr; ///< Level > Watch > Up: one level more.
    QAction *KXWatchLevelDown = nullptr; ///< Level > Watch > Down: one level less.
    QAction *KXOption = nullptr; ///< Level > Options: the options dialog.
    QMenu *KXHelp = nullptr; ///< The Help menu.
    QAction *KXAbout = nullptr; ///< Help > About.
    QFrame *KXStatusBar = nullptr; ///< The status bar.
    QFrame *KXBevel1 = nullptr; ///< The status bar field of the trace level.
    QLabel *KXStatusTraceLevel = nullptr; ///< The trace level.
    QFrame *KXBevel2 = nullptr; ///< The status bar field of the watch level.
    QLabel *KXStatusWatchLevel = nullptr; ///< The watch level.
    QFrame *KXBevel3 = nullptr; ///< The status bar field of the log's size.
    QLabel *KXStatusTraceSize = nullptr; ///< The log's estimated size in bytes.
    QFileDialog *KXOpenFileDialog = nullptr; ///< File > New's dialog.
    TWatchTracing *KXWatchTracing = nullptr; ///< The watch tracer that fills the window.
    /// The file viewer of File > Viewer; nullptr from a close of the window until the next Viewer command.
    TFileViewer *KXFileViewer = nullptr;

public Q_SLOTS:
    void KXNewFileNameClick(QObject *Sender = nullptr); ///< File > New.
    void KXShowViewerClick(QObject *Sender = nullptr); ///< File > Viewer.
    void KXRestartClick(QObject *Sender = nullptr); ///< Control > Restart.
    void KXStartClick(QObject *Sender = nullptr); ///< Control > Start.
    void KXStopClick(QObject *Sender = nullptr); ///< Control > Stop.
    void KXShowTraceClick(QObject *Sender = nullptr); ///< Control > View.
    void KXAutoScrollClick(QObject *Sender = nullptr); ///< Control > Auto.
    void KXHideViewerClick(QObject *Sender = nullptr); ///< Control > Hide.
    void KXTraceErrorLevelClick(QObject *Sender = nullptr); ///< Level > Trace > Error.
    void KXTraceLevel1Click(QObject *Sender = nullptr); ///< Level > Trace > Level 1.
    void KXTraceLevel2Click(QObject *Sender = nullptr); ///< Level > Trace > Level 2.
    void KXTraceLevelUpClick(QObject *Sender = nullptr); ///< Level > Trace > Up.
    void KXTraceLevelDownClick(QObject *Sender = nullptr); ///< Level > Trace > Down.
    void KXWatchErrorLevelClick(QObject *Sender = nullptr); ///< Level > Watch > Error.
    void KXWatchLevel1Click(QObject *Sender = nullptr); ///< Level > Watch > Level 1.
    void KXWatchLevel2Click(QObject *Sender = nullptr); ///< Level > Watch > Level 2.
    void KXWatchLevelUpClick(QObject *Sender = nullptr); ///< Level > Watch > Up.
    void KXWatchLevelDownClick(QObject *Sender = nullptr); ///< Level > Watch > Down.
    void KXOptionClick(QObject *Sender = nullptr); ///< Level > Options.
    void KXAboutClick(QObject *Sender = nullptr); ///< Help > About.

    // The watch tracer's events.
    void TracingChange(QObject *Sender = nullptr); ///< OnTrace: shows the log's new size.
    void TracingLevelChange(QObject *Sender = nullptr); ///< OnLevelChange: shows both levels.
    /// OnStart: puts the log's path in the caption, and shows the window when ShowOnStart is set.
    void TracingStart(QObject *Sender = nullptr);

    // The window's own close and show events.
    /// Closing: frees the viewer, saves the settings and switches the display off; tracing goes on.
    void FormClose(QObject *Sender = nullptr);
    /// Showing: loads the settings, shows the levels and switches the display on.
    void FormShow(QObject *Sender = nullptr);

protected:
    void closeEvent(QCloseEvent *Event) override; ///< Runs FormClose and hides the window.
    void showEvent(QShowEvent *Event) override; ///< Runs FormShow.

private:
    void TakeDesignedComponents();
    void ApplyDesign();
    void BindTracerEvents();
    void ConnectCommands();
    void Connect(QAction *Action, void (TViewTracing::*Handler)(QObject *));
    void ShowTraceSize();
    static void SetField(QLabel *Field, const QString &Text);

    std::unique_ptr<Ui::TViewTracing> FUi;
    std::unique_ptr<TDialogRunner> FRunner;
    QPointer<QObject> FOwner;
    QMetaObject::Connection FOwnerGone;
    // The watch tracer made for a window being designed, which has no form.
    std::unique_ptr<TWatchTracing> FDesignTracer;
    // The size field follows the log at most some sixty times a second.
    QTimer *FTraceSizeRefresh = nullptr;
};

/// The one tracing window, set by the window tracer component (TOrbalog);
/// nullptr when there is none. GUI thread only.
ORBALOG_WIDGETS_EXPORT extern TViewTracing *ViewTracing;

} // namespace Orbalog
