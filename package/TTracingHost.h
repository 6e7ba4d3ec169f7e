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

/// The file tracer on a form: a non-visual host that owns a TTracing and
/// publishes its properties. GUI thread only.
class ORBALOG_WIDGETS_EXPORT TTracingHost : public TTracerHost
{
    Q_OBJECT
    /// The tracer's FileName (TTracerEngine::FileName).
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
    /// The tracer's AutoRestart (TTracerEngine::AutoRestart).
    Q_PROPERTY(bool AutoRestart READ AutoRestart WRITE setAutoRestart)
    /// The tracer's AlwaysCommit (TTracerEngine::AlwaysCommit).
    Q_PROPERTY(bool AlwaysCommit READ AlwaysCommit WRITE setAlwaysCommit)
    /// The tracer's AutoDisabling (TTracerEngine::AutoDisabling).
    Q_PROPERTY(bool AutoDisabling READ AutoDisabling WRITE setAutoDisabling)
    /// The tracer's DisableOnDate (TTracerEngine::DisableOnDate).
    Q_PROPERTY(QString DisableOnDate READ DisableOnDate WRITE setDisableOnDate)
    /// The tracer's RestartLevel (TTracerEngine::RestartLevel).
    Q_PROPERTY(int RestartLevel READ RestartLevel WRITE setRestartLevel)
    /// The tracer's AutoReset (TTracerEngine::AutoReset).
    Q_PROPERTY(bool AutoReset READ AutoReset WRITE setAutoReset)
    /// The tracer's MaxSizeTrace (TTracerEngine::MaxSizeTrace).
    Q_PROPERTY(int MaxSizeTrace READ MaxSizeTrace WRITE setMaxSizeTrace)
    /// The tracer's SaveOnError (TTracerEngine::SaveOnError).
    Q_PROPERTY(bool SaveOnError READ SaveOnError WRITE setSaveOnError)
    /// The tracer's AutoFallBack (TTracerEngine::AutoFallBack).
    Q_PROPERTY(bool AutoFallBack READ AutoFallBack WRITE setAutoFallBack)
    /// The tracer's FallBackLevel (TTracerEngine::FallBackLevel).
    Q_PROPERTY(int FallBackLevel READ FallBackLevel WRITE setFallBackLevel)
    /// The tracer's FallBackAfterLine (TTracerEngine::FallBackAfterLine).
    Q_PROPERTY(int FallBackAfterLine READ FallBackAfterLine WRITE setFallBackAfterLine)
    /// The tracer's BacktraceLevel (TTracerEngine::BacktraceLevel).
    Q_PROPERTY(int BacktraceLevel READ BacktraceLevel WRITE setBacktraceLevel)
    /// The tracer's BacktraceLines (TTracerEngine::BacktraceLines).
    Q_PROPERTY(int BacktraceLines READ BacktraceLines WRITE setBacktraceLines)
    /// The tracer's TraceLevel (TTracerEngine::TraceLevel).
    Q_PROPERTY(int TraceLevel READ TraceLevel WRITE setTraceLevel)

public:
    /// A host in Parent with a new tracer; Designing for a form being designed.
    explicit TTracingHost(QWidget *Parent = nullptr, bool Designing = false);
    ~TTracingHost() override;

    /// The tracer, owned by the host.
    TTracing *Component() const { return FTracing; }

private:
    TTracing *FTracing;
};

/// TTracingHost holds a TTracing on a form.
template<>
struct THostOf<TTracing>
{
    using Type = TTracingHost; ///< The host.
};

} // namespace Orbalog
