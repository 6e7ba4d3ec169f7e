#pragma once
// The options dialog of the tracing window: on four tabbed pages the trace
// and watch levels, showing the window at a start, resetting the log past a
// size, falling back and restarting levels, the disable date and committing
// after every record.
//
// The dialog's own code is the rules that enable and colour the controls
// that depend on a check box (they run whenever a box changes, from a click
// or from code) and the check of the date when the focus leaves its edit.
// The tracing window creates it for each run, fills it, shows it modally,
// writes its values back and frees it; QELTraceOptions designates it
// meanwhile.

#include <Orbalog/DateTime.h>
#include <Orbalog/OrbalogWidgetsExport.h>

#include <QColor>
#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace Ui {
class TQELTraceOptions;
}

namespace Orbalog {

class TDialogRunner;

/// The options dialog of the tracing window: on four tabbed pages (General,
/// File Size, Fall Back, Advanced) the trace and watch levels, showing the
/// window at a start, resetting the log past a size, falling back and
/// restarting levels, the disable date and committing after every record.
/// The tracing window creates it for each run (TViewTracing::InitOption and
/// TViewTracing::SaveOption fill it and read it back). GUI thread only.
class ORBALOG_WIDGETS_EXPORT TQELTraceOptions : public QDialog
{
    Q_OBJECT

public:
    /// The dialog's caption: "Orbalog Options".
    static const char *const Caption;

    /// A dialog owned by AOwner (its parent).
    explicit TQELTraceOptions(QWidget *AOwner = nullptr);
    ~TQELTraceOptions() override;

    /// The colour behind a dependent control while its box is ticked: the system's window colour.
    static QColor WindowColour();
    /// The colour behind a dependent control while its box is not ticked: silver.
    static QColor SilverColour();

    /// Reports what the date check refuses; the dialog's own runner (which
    /// shows real message boxes) until another is set. Not owned.
    void SetDialogRunner(TDialogRunner *Runner);

    QPushButton *OKBtn = nullptr; ///< OK: keeps the values.
    QPushButton *CancelBtn = nullptr; ///< Cancel.
    QTabWidget *OtionsTabs = nullptr; ///< The four pages.
    QLabel *Label1 = nullptr; ///< "Trace level".
    QLabel *Label4 = nullptr; ///< "Watch Level".
    QSpinBox *TraceLevel = nullptr; ///< The trace level, 0 to 255.
    QSpinBox *WatchLevel = nullptr; ///< The watch level, 0 to 255.
    QCheckBox *ShowStartup = nullptr; ///< Show the window at a start (ShowOnStart).
    QLabel *Label3 = nullptr; ///< "bytes".
    QCheckBox *SaveOnError = nullptr; ///< Keep a log that held errors at a reset (SaveOnError).
    QCheckBox *AutoReset = nullptr; ///< Reset the log past a size (AutoReset).
    QSpinBox *MaxSizeTrace = nullptr; ///< The size, in bytes (MaxSizeTrace).
    QCheckBox *AutoRestart = nullptr; ///< Set a level at an error (AutoRestart).
    QCheckBox *AutoFallBack = nullptr; ///< Fall back to a level (AutoFallBack).
    QSpinBox *FallBackLevel = nullptr; ///< The level to fall back to (FallBackLevel).
    QLabel *Label5 = nullptr; ///< "after".
    QSpinBox *FallBackLine = nullptr; ///< The lines after which to fall back (FallBackAfterLine).
    QLabel *Label2 = nullptr; ///< "lines".
    QSpinBox *RestartLevel = nullptr; ///< The level to set at an error (RestartLevel).
    QCheckBox *DisableTracing = nullptr; ///< Stop tracing from a date (AutoDisabling).
    QLineEdit *DisableDate = nullptr; ///< The date, in the short date format (DisableOnDate).
    QCheckBox *CommitAlways = nullptr; ///< Hand every record to the system at once (AlwaysCommit).

    /// The date the date check parsed last.
    TDateTime Date() const { return FDate; }

public Q_SLOTS:
    void AutoResetClick(QObject *Sender = nullptr); ///< Enables the size with its box.
    void AutoFallBackClick(QObject *Sender = nullptr); ///< Enables the fall-back level and lines with their box.
    void AutoRestartClick(QObject *Sender = nullptr); ///< Enables the restart level with its box.
    void DisableTracingClick(QObject *Sender = nullptr); ///< Enables the date with its box.
    /// The date edit lost the focus: raises EConvertError for a text that is
    /// no date or a date before today, which the dialog runner reports.
    void DisableDateExit(QObject *Sender = nullptr);

protected:
    /// Runs the date check when the date edit loses the focus.
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void TakeDesignedComponents();
    void ApplyDesign();
    void ConnectRules();

    std::unique_ptr<Ui::TQELTraceOptions> FUi;
    std::unique_ptr<TDialogRunner> FOwnRunner;
    TDialogRunner *FRunner = nullptr;
    TDateTime FDate = 0;
};

/// The options dialog while the tracing window runs it; nullptr otherwise.
ORBALOG_WIDGETS_EXPORT extern TQELTraceOptions *QELTraceOptions;

} // namespace Orbalog
