#pragma once
// The watch tracer on a form: a host (TComponentHost) filled by its
// TWatchTracing, publishing the tracer's properties. On a compiled form:
//
//     ui.watchTracing->Component()->StartTrace();
//     ui.watchTracing->Component()->Trace(2, "Polling %d", 5);

#include <Orbalog/OrbalogWidgetsExport.h>
#include <Orbalog/TPaletteRegistry.h>
#include <Orbalog/TTracerHost.h>
#include <Orbalog/TWatchTracing.h>

namespace Orbalog {

/// The watch tracer on a form: a host filled by its TWatchTracing, publishing
/// the tracer's properties. GUI thread only.
class ORBALOG_WIDGETS_EXPORT TWatchTracingHost : public TTracerHost
{
    Q_OBJECT
    /// The watch tracer's FileName (TTracerEngine::FileName).
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
    /// The watch tracer's ShowOnStart (TDefaultWatchTracing::ShowOnStart).
    Q_PROPERTY(bool ShowOnStart READ ShowOnStart WRITE setShowOnStart)
    /// The watch tracer's AutoRestart (TTracerEngine::AutoRestart).
    Q_PROPERTY(bool AutoRestart READ AutoRestart WRITE setAutoRestart)
    /// The watch tracer's AlwaysCommit (TTracerEngine::AlwaysCommit).
    Q_PROPERTY(bool AlwaysCommit READ AlwaysCommit WRITE setAlwaysCommit)
    /// The watch tracer's AutoDisabling (TTracerEngine::AutoDisabling).
    Q_PROPERTY(bool AutoDisabling READ AutoDisabling WRITE setAutoDisabling)
    /// The watch tracer's DisableOnDate (TTracerEngine::DisableOnDate).
    Q_PROPERTY(QString DisableOnDate READ DisableOnDate WRITE setDisableOnDate)
    /// The watch tracer's RestartLevel (TTracerEngine::RestartLevel).
    Q_PROPERTY(int RestartLevel READ RestartLevel WRITE setRestartLevel)
    /// The watch tracer's AutoReset (TTracerEngine::AutoReset).
    Q_PROPERTY(bool AutoReset READ AutoReset WRITE setAutoReset)
    /// The watch tracer's MaxSizeTrace (TTracerEngine::MaxSizeTrace).
    Q_PROPERTY(int MaxSizeTrace READ MaxSizeTrace WRITE setMaxSizeTrace)
    /// The watch tracer's SaveOnError (TTracerEngine::SaveOnError).
    Q_PROPERTY(bool SaveOnError READ SaveOnError WRITE setSaveOnError)
    /// The watch tracer's AutoFallBack (TTracerEngine::AutoFallBack).
    Q_PROPERTY(bool AutoFallBack READ AutoFallBack WRITE setAutoFallBack)
    /// The watch tracer's FallBackLevel (TTracerEngine::FallBackLevel).
    Q_PROPERTY(int FallBackLevel READ FallBackLevel WRITE setFallBackLevel)
    /// The watch tracer's FallBackAfterLine (TTracerEngine::FallBackAfterLine).
    Q_PROPERTY(int FallBackAfterLine READ FallBackAfterLine WRITE setFallBackAfterLine)
    /// The watch tracer's BacktraceLevel (TTracerEngine::BacktraceLevel).
    Q_PROPERTY(int BacktraceLevel READ BacktraceLevel WRITE setBacktraceLevel)
    /// The watch tracer's BacktraceLines (TTracerEngine::BacktraceLines).
    Q_PROPERTY(int BacktraceLines READ BacktraceLines WRITE setBacktraceLines)
    /// The watch tracer's LinesStored (TDefaultWatchTracing::LinesStored).
    Q_PROPERTY(int LinesStored READ LinesStored WRITE setLinesStored)
    /// The watch tracer's TraceLevel (TTracerEngine::TraceLevel).
    Q_PROPERTY(int TraceLevel READ TraceLevel WRITE setTraceLevel)
    /// The watch tracer's WatchLevel (TDefaultWatchTracing::WatchLevel).
    Q_PROPERTY(int WatchLevel READ WatchLevel WRITE setWatchLevel)
    /// The watch tracer's ShowTrace (TDefaultWatchTracing::ShowTrace).
    Q_PROPERTY(bool ShowTrace READ ShowTrace WRITE setShowTrace)
    /// The watch tracer's AutoScroll (TDefaultWatchTracing::AutoScroll).
    Q_PROPERTY(bool AutoScroll READ AutoScroll WRITE setAutoScroll)

public:
    /// A host in Parent filled by a new watch tracer; Designing for a form being designed.
    explicit TWatchTracingHost(QWidget *Parent = nullptr, bool Designing = false);
    ~TWatchTracingHost() override;

    /// The watch tracer, owned by the host.
    TWatchTracing *Component() const { return FWatch; }

    bool ShowOnStart() const; ///< The watch tracer's ShowOnStart.
    void setShowOnStart(bool Value); ///< Sets the watch tracer's ShowOnStart.
    int LinesStored() const; ///< The watch tracer's LinesStored.
    void setLinesStored(int Value); ///< Sets the watch tracer's LinesStored.
    int WatchLevel() const; ///< The watch tracer's WatchLevel.
    void setWatchLevel(int Value); ///< Sets the watch tracer's WatchLevel.
    bool ShowTrace() const; ///< The watch tracer's ShowTrace.
    void setShowTrace(bool Value); ///< Sets the watch tracer's ShowTrace.
    bool AutoScroll() const; ///< The watch tracer's AutoScroll.
    void setAutoScroll(bool Value); ///< Sets the watch tracer's AutoScroll.

private:
    TWatchTracing *FWatch;
};

/// TWatchTracingHost holds a TWatchTracing on a form.
template<>
struct THostOf<TWatchTracing>
{
    using Type = TWatchTracingHost; ///< The host.
};

} // namespace Orbalog
