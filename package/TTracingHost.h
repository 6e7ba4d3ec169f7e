#pragma once
// The file tracer on a form: a non-visual host (TComponentHost) that owns a
// TTracing and publishes its properties. On a compiled form:
//
//     ui.tracing->Component()->StartTrace();
//     ui.tracing->Component()->Trace(1, "Opening %s", name);

#include <Orbalog/OrbalogWidgetsExport.h>
#include <Orbalog/TPaletteRegistry.h>
#include <Orbalog/TTracerHost.h>
#include <Orbalog/TTracing.h>

namespace Orbalog {

class ORBALOG_WIDGETS_EXPORT TTracingHost : public TTracerHost
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
    Q_PROPERTY(bool AutoRestart READ AutoRestart WRITE setAutoRestart)
    Q_PROPERTY(bool AlwaysCommit READ AlwaysCommit WRITE setAlwaysCommit)
    Q_PROPERTY(bool AutoDisabling READ AutoDisabling WRITE setAutoDisabling)
    Q_PROPERTY(QString DisableOnDate READ DisableOnDate WRITE setDisableOnDate)
    Q_PROPERTY(int RestartLevel READ RestartLevel WRITE setRestartLevel)
    Q_PROPERTY(bool AutoReset READ AutoReset WRITE setAutoReset)
    Q_PROPERTY(int MaxSizeTrace READ MaxSizeTrace WRITE setMaxSizeTrace)
    Q_PROPERTY(bool SaveOnError READ SaveOnError WRITE setSaveOnError)
    Q_PROPERTY(bool AutoFallBack READ AutoFallBack WRITE setAutoFallBack)
    Q_PROPERTY(int FallBackLevel READ FallBackLevel WRITE setFallBackLevel)
    Q_PROPERTY(int FallBackAfterLine READ FallBackAfterLine WRITE setFallBackAfterLine)
    Q_PROPERTY(int TraceLevel READ TraceLevel WRITE setTraceLevel)

public:
    explicit TTracingHost(QWidget *Parent = nullptr, bool Designing = false);
    ~TTracingHost() override;

    TTracing *Component() const { return FTracing; }

private:
    TTracing *FTracing;
};

template<>
struct THostOf<TTracing>
{
    using Type = TTracingHost;
};

} // namespace Orbalog
