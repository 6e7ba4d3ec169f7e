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

class ORBALOG_WIDGETS_EXPORT TViewTracing : public QMainWindow
{
    Q_OBJECT

public:
    static const char *const Caption; // "Orbalog"
    static const char *const OpenFilter; // the New... dialog's filter

    // The window belongs to AOwner: a widget owner becomes its parent, any
    // other owner destroys it when it is destroyed itself. When AOwner is
    // being designed, the window builds nothing but a bare watch tracer.
    explicit TViewTracing(QObject *AOwner = nullptr);
    // Neither stops tracing nor saves the settings.
    ~TViewTracing() override;

    QObject *Owner() const { return FOwner.data(); }
    void SetOwner(QObject *AOwner);

    // Levels set through the tracer's setters (which fire OnLevelChange),
    // then both level fields refreshed.
    void SetTraceLevel(quint16 Value);
    void SetWatchLevel(quint16 Value);
    void TracingDisplayLevel();

    // The options dialog: runs it, filling it from the tracer and writing
    // its values back and saving them however it was closed.
    void InitOption();
    void SaveOption();

    TDialogRunner &DialogRunner() const { return *FRunner; }
    void SetDialogRunner(std::unique_ptr<TDialogRunner> Runner);

    QMenuBar *KXMainMenu = nullptr;
    QMenu *KXFile = nullptr;
    QAction *KXNewFileName = nullptr;
    QAction *KXShowViewer = nullptr;
    QMenu *KXControl = nullptr;
    QAction *KXRestart = nullptr;
    QAction *KXStart = nullptr;
    QAction *KXStop = nullptr;
    QAction *KXN1 = nullptr;
    QAction *KXShowTrace = nullptr;
    QAction *KXAutoScroll = nullptr;
    QAction *KXN4 = nullptr;
    QAction *KXHideViewer = nullptr;
    QMenu *KXLevel = nullptr;
    QMenu *KXTrace = nullptr;
    QAction *KXTraceErrorLevel = nullptr;
    QAction *KXTraceLevel1 = nullptr;
    QAction *KXTraceLevel2 = nullptr;
    QAction *KXN2 = nullptr;
    QAction *KXTraceLevelUp = nullptr;
    QAction *KXTraceLevelDown = nullptr;
    QMenu *KXWatch = nullptr;
    QAction *KXWatchErrorLevel = nullptr;
    QAction *KXWatchLevel1 = nullptr;
    QAction *KXWatchLevel2 = nullptr;
    QAction *KXN3 = nullptr;
    QAction *KXWatchLevelUp = nullptr;
    QAction *KXWatchLevelDown = nullptr;
    QAction *KXOption = nullptr;
    QMenu *KXHelp = nullptr;
    QAction *KXAbout = nullptr;
    QFrame *KXStatusBar = nullptr;
    QFrame *KXBevel1 = nullptr;
    QLabel *KXStatusTraceLevel = nullptr;
    QFrame *KXBevel2 = nullptr;
    QLabel *KXStatusWatchLevel = nullptr;
    QFrame *KXBevel3 = nullptr;
    QLabel *KXStatusTraceSize = nullptr;
    QFileDialog *KXOpenFileDialog = nullptr;
    TWatchTracing *KXWatchTracing = nullptr;
    // Empty from a close of the window until the next Viewer command.
    TFileViewer *KXFileViewer = nullptr;

public Q_SLOTS:
    void KXNewFileNameClick(QObject *Sender = nullptr);
    void KXShowViewerClick(QObject *Sender = nullptr);
    void KXRestartClick(QObject *Sender = nullptr);
    void KXStartClick(QObject *Sender = nullptr);
    void KXStopClick(QObject *Sender = nullptr);
    void KXShowTraceClick(QObject *Sender = nullptr);
    void KXAutoScrollClick(QObject *Sender = nullptr);
    void KXHideViewerClick(QObject *Sender = nullptr);
    void KXTraceErrorLevelClick(QObject *Sender = nullptr);
    void KXTraceLevel1Click(QObject *Sender = nullptr);
    void KXTraceLevel2Click(QObject *Sender = nullptr);
    void KXTraceLevelUpClick(QObject *Sender = nullptr);
    void KXTraceLevelDownClick(QObject *Sender = nullptr);
    void KXWatchErrorLevelClick(QObject *Sender = nullptr);
    void KXWatchLevel1Click(QObject *Sender = nullptr);
    void KXWatchLevel2Click(QObject *Sender = nullptr);
    void KXWatchLevelUpClick(QObject *Sender = nullptr);
    void KXWatchLevelDownClick(QObject *Sender = nullptr);
    void KXOptionClick(QObject *Sender = nullptr);
    void KXAboutClick(QObject *Sender = nullptr);

    // The watch tracer's events.
    void TracingChange(QObject *Sender = nullptr);
    void TracingLevelChange(QObject *Sender = nullptr);
    void TracingStart(QObject *Sender = nullptr);

    // The window's own close and show events.
    void FormClose(QObject *Sender = nullptr);
    void FormShow(QObject *Sender = nullptr);

protected:
    void closeEvent(QCloseEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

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

// The one tracing window, set by the window tracer component; null when
// there is none.
ORBALOG_WIDGETS_EXPORT extern TViewTracing *ViewTracing;

} // namespace Orbalog
