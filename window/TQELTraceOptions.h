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

class ORBALOG_WIDGETS_EXPORT TQELTraceOptions : public QDialog
{
    Q_OBJECT

public:
    static const char *const Caption; // "Orbalog Options"

    explicit TQELTraceOptions(QWidget *AOwner = nullptr);
    ~TQELTraceOptions() override;

    // The colours of a dependent control: the system's window colour while
    // its box is ticked, silver while not.
    static QColor WindowColour();
    static QColor SilverColour();

    // Reports what the date check refuses; the dialog's own runner (which
    // shows real message boxes) until another is set. Not owned.
    void SetDialogRunner(TDialogRunner *Runner);

    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QTabWidget *OtionsTabs = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label4 = nullptr;
    QSpinBox *TraceLevel = nullptr;
    QSpinBox *WatchLevel = nullptr;
    QCheckBox *ShowStartup = nullptr;
    QLabel *Label3 = nullptr;
    QCheckBox *SaveOnError = nullptr;
    QCheckBox *AutoReset = nullptr;
    QSpinBox *MaxSizeTrace = nullptr;
    QCheckBox *AutoRestart = nullptr;
    QCheckBox *AutoFallBack = nullptr;
    QSpinBox *FallBackLevel = nullptr;
    QLabel *Label5 = nullptr;
    QSpinBox *FallBackLine = nullptr;
    QLabel *Label2 = nullptr;
    QSpinBox *RestartLevel = nullptr;
    QCheckBox *DisableTracing = nullptr;
    QLineEdit *DisableDate = nullptr;
    QCheckBox *CommitAlways = nullptr;

    // The date the date check parsed last.
    TDateTime Date() const { return FDate; }

public Q_SLOTS:
    void AutoResetClick(QObject *Sender = nullptr);
    void AutoFallBackClick(QObject *Sender = nullptr);
    void AutoRestartClick(QObject *Sender = nullptr);
    void DisableTracingClick(QObject *Sender = nullptr);
    // Raises EConvertError for a text that is no date or a date before today.
    void DisableDateExit(QObject *Sender = nullptr);

protected:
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

// The options dialog while the tracing window runs it; null otherwise.
ORBALOG_WIDGETS_EXPORT extern TQELTraceOptions *QELTraceOptions;

} // namespace Orbalog
