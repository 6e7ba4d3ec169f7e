// The Options command of the tracing window and the exchange between the
// options dialog and the watch tracer: every setting the dialog offers (the
// settings table names its control), in the table's order both ways. Filling
// the dialog ticks boxes whose rules enable and colour their dependants; in a
// fresh dialog no box is ticked, so no rule unticks another and a box whose
// group is off can show a tick while disabled. Written back, the levels come
// after the plain values and the date after AutoDisabling, which decides
// whether the tracer takes it.

#include <Orbalog/TViewTracing.h>

#include <Orbalog/TQELTraceOptions.h>
#include <Orbalog/TWatchTracing.h>
#include <Orbalog/private/TDialogRunner.h>
#include <Orbalog/private/TraceSettings.h>

#include <QMetaProperty>
#include <QPointer>
#include <QScopeGuard>

namespace Orbalog {

namespace {

// The value of the dialog's control for Setting: the property a control
// holds its value in (a box's check, a spin edit's value, an edit's text).
QMetaProperty ValueOf(const TQELTraceOptions &Dialog, const TTraceSetting &Setting, QWidget *&Field)
{
    Field = Dialog.findChild<QWidget *>(QLatin1String(Setting.Field));
    Q_ASSERT(Field);
    return Field->metaObject()->userProperty();
}

void ShowInField(const TQELTraceOptions &Dialog, const TTraceSetting &Setting, const QVariant &Value)
{
    QWidget *field = nullptr;
    ValueOf(Dialog, Setting, field).write(field, Value);
}

QVariant FieldValue(const TQELTraceOptions &Dialog, const TTraceSetting &Setting)
{
    QWidget *field = nullptr;
    return ValueOf(Dialog, Setting, field).read(field);
}

} // namespace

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
    for (const TTraceSetting &setting : TraceSettings()) {
        if (setting.Field)
            ShowInField(*QELTraceOptions, setting, ReadSetting(*KXWatchTracing, setting));
    }
}

// A date the tracer refuses stops here: the values before it stay applied,
// nothing is saved and the status bar is not refreshed.
void TViewTracing::SaveOption()
{
    for (const TTraceSetting &setting : TraceSettings()) {
        if (setting.Field)
            WriteSetting(*KXWatchTracing, setting, FieldValue(*QELTraceOptions, setting));
    }
    KXWatchTracing->Save();
    TracingDisplayLevel();
}

} // namespace Orbalog
