// The Options command of the tracing window and the exchange between the
// options dialog and the watch tracer. Both directions go through the same
// fourteen values in the same order:
//
//    1 ShowStartup     ShowOnStart          8 FallBackLevel  FallBackLevel
//    2 CommitAlways    AlwaysCommit         9 MaxSizeTrace   MaxSizeTrace
//    3 AutoReset       AutoReset           10 FallBackLine   FallBackAfterLine
//    4 SaveOnError     SaveOnError         11 RestartLevel   RestartLevel
//    5 AutoRestart     AutoRestart         12 TraceLevel     TraceLevel (setter)
//    6 DisableTracing  AutoDisabling       13 WatchLevel     WatchLevel (setter)
//    7 AutoFallBack    AutoFallBack        14 DisableDate    DisableOnDate (SetDisableDate)
//
// The order matters: filling the dialog ticks boxes whose rules enable and
// colour their dependants (so a box whose group is off can show a tick while
// disabled), and the date is written back after AutoDisabling, which decides
// whether the tracer takes it.

#include <Orbalog/TViewTracing.h>

#include <Orbalog/TQELTraceOptions.h>
#include <Orbalog/TWatchTracing.h>
#include <Orbalog/private/TDialogRunner.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSpinBox>

namespace Orbalog {

// However the dialog is closed (OK, Cancel, Escape, the close box), its
// values are applied and saved. The dialog is freed even when applying them
// fails.
void TViewTracing::KXOptionClick(QObject *)
{
    QPointer<TQELTraceOptions> dialog = new TQELTraceOptions(this);
    QELTraceOptions = dialog;
    const auto release = qScopeGuard([&dialog] {
        QELTraceOptions = nullptr;
        delete dialog.data();
    });
    dialog->SetDialogRunner(FRunner.get());
    InitOption();
    dialog->setWindowTitle(QString::fromLatin1(TQELTraceOptions::Caption) + QStringLiteral(" - ")
                           + KXWatchTracing->GetAppName());
    FRunner->Execute(*dialog);
    SaveOption();
}

void TViewTracing::InitOption()
{
    TQELTraceOptions &d = *QELTraceOptions;
    const TWatchTracing &w = *KXWatchTracing;
    d.ShowStartup->setChecked(w.ShowOnStart);
    d.CommitAlways->setChecked(w.AlwaysCommit);
    d.AutoReset->setChecked(w.AutoReset);
    d.SaveOnError->setChecked(w.SaveOnError);
    d.AutoRestart->setChecked(w.AutoRestart);
    d.DisableTracing->setChecked(w.AutoDisabling);
    d.AutoFallBack->setChecked(w.AutoFallBack);
    d.FallBackLevel->setValue(w.FallBackLevel);
    d.MaxSizeTrace->setValue(w.MaxSizeTrace);
    d.FallBackLine->setValue(w.FallBackAfterLine);
    d.RestartLevel->setValue(w.RestartLevel);
    d.TraceLevel->setValue(w.TraceLevel());
    d.WatchLevel->setValue(w.WatchLevel());
    d.DisableDate->setText(w.DisableOnDate());
}

// A date the tracer refuses stops here: the values before it stay applied,
// nothing is saved and the status bar is not refreshed.
void TViewTracing::SaveOption()
{
    const TQELTraceOptions &d = *QELTraceOptions;
    TWatchTracing &w = *KXWatchTracing;
    w.ShowOnStart = d.ShowStartup->isChecked();
    w.AlwaysCommit = d.CommitAlways->isChecked();
    w.AutoReset = d.AutoReset->isChecked();
    w.SaveOnError = d.SaveOnError->isChecked();
    w.AutoRestart = d.AutoRestart->isChecked();
    w.AutoDisabling = d.DisableTracing->isChecked();
    w.AutoFallBack = d.AutoFallBack->isChecked();
    w.FallBackLevel = quint16(d.FallBackLevel->value());
    w.MaxSizeTrace = qint32(d.MaxSizeTrace->value());
    w.FallBackAfterLine = quint16(d.FallBackLine->value());
    w.RestartLevel = quint16(d.RestartLevel->value());
    w.SetTraceLevel(quint16(d.TraceLevel->value()));
    w.SetWatchLevel(quint16(d.WatchLevel->value()));
    w.SetDisableDate(d.DisableDate->text());
    w.Save();
    TracingDisplayLevel();
}

} // namespace Orbalog
