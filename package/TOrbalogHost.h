#pragma once
// The window tracer component on a form: a non-visual host
// (TComponentHost) that owns a TOrbalog and publishes its properties, which
// act on the tracing window's watch tracer. On a compiled form:
//
//     ui.orbalog->Component()->StartTrace();
//     ui.orbalog->Component()->Trace(1, "Sending file %d", 7);

#include <Orbalog/OrbalogWidgetsExport.h>
#include <Orbalog/TComponentHost.h>
#include <Orbalog/TOrbalog.h>
#include <Orbalog/TPaletteRegistry.h>

#include <QString>

namespace Orbalog {

/// The window tracer component on a form: a non-visual host that owns a
/// TOrbalog and publishes its properties, which act on the tracing window's
/// watch tracer. GUI thread only.
class ORBALOG_WIDGETS_EXPORT TOrbalogHost : public TComponentHost
{
    Q_OBJECT
    /// The window tracer's FileName (TTracerEngine::FileName).
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
    /// The window tracer's ShowOnStart (TDefaultWatchTracing::ShowOnStart).
    Q_PROPERTY(bool ShowOnStart READ ShowOnStart WRITE setShowOnStart)
    /// The window tracer's AlwaysCommit (TTracerEngine::AlwaysCommit).
    Q_PROPERTY(bool AlwaysCommit READ AlwaysCommit WRITE setAlwaysCommit)
    /// The window tracer's AutoDisabling (TTracerEngine::AutoDisabling).
    Q_PROPERTY(bool AutoDisabling READ AutoDisabling WRITE setAutoDisabling)
    /// The window tracer's DisableOnDate (TTracerEngine::DisableOnDate).
    Q_PROPERTY(QString DisableOnDate READ DisableOnDate WRITE setDisableOnDate)
    /// The window tracer's AutoRestart (TTracerEngine::AutoRestart).
    Q_PROPERTY(bool AutoRestart READ AutoRestart WRITE setAutoRestart)
    /// The window tracer's RestartLevel (TTracerEngine::RestartLevel).
    Q_PROPERTY(int RestartLevel READ RestartLevel WRITE setRestartLevel)
    /// The window tracer's AutoReset (TTracerEngine::AutoReset).
    Q_PROPERTY(bool AutoReset READ AutoReset WRITE setAutoReset)
    /// The window tracer's MaxSizeTrace (TTracerEngine::MaxSizeTrace).
    Q_PROPERTY(int MaxSizeTrace READ MaxSizeTrace WRITE setMaxSizeTrace)
    /// The window tracer's SaveOnError (TTracerEngine::SaveOnError).
    Q_PROPERTY(bool SaveOnError READ SaveOnError WRITE setSaveOnError)
    /// The window tracer's AutoFallBack (TTracerEngine::AutoFallBack).
    Q_PROPERTY(bool AutoFallBack READ AutoFallBack WRITE setAutoFallBack)
    /// The window tracer's FallBackLevel (TTracerEngine::FallBackLevel).
    Q_PROPERTY(int FallBackLevel READ FallBackLevel WRITE setFallBackLevel)
    /// The window tracer's FallBackAfterLine (TTracerEngine::FallBackAfterLine).
    Q_PROPERTY(int FallBackAfterLine READ FallBackAfterLine WRITE setFallBackAfterLine)
    /// The window tracer's BacktraceLevel (TTracerEngine::BacktraceLevel).
    Q_PROPERTY(int BacktraceLevel READ BacktraceLevel WRITE setBacktraceLevel)
    /// The window tracer's BacktraceLines (TTracerEngine::BacktraceLines).
    Q_PROPERTY(int BacktraceLines READ BacktraceLines WRITE setBacktraceLines)
    /// The window tracer's LinesStored (TDefaultWatchTracing::LinesStored).
    Q_PROPERTY(int LinesStored READ LinesStored WRITE setLinesStored)
    /// The window tracer's TraceLevel (TTracerEngine::TraceLevel).
    Q_PROPERTY(int TraceLevel READ TraceLevel WRITE setTraceLevel)
    /// The window tracer's WatchLevel (TDefaultWatchTracing::WatchLevel).
    Q_PROPERTY(int WatchLevel READ WatchLevel WRITE setWatchLevel)
    /// The window tracer's ShowTrace (TDefaultWatchTracing::ShowTrace).
    Q_PROPERTY(bool ShowTrace READ ShowTrace WRITE setShowTrace)
    /// The window tracer's AutoScroll (TDefaultWatchTracing::AutoScroll).
    Q_PROPERTY(bool AutoScroll READ AutoScroll WRITE setAutoScroll)

public:
    /// A host in Parent with a new window tracer component; Designing for a form being designed.
    explicit TOrbalogHost(QWidget *Parent = nullptr, bool Designing = false);
    ~TOrbalogHost() override;

    /// The window tracer component, owned by the host.
    TOrbalog *Component() const { return FOrbalog; }

    QString FileName() const; ///< The window tracer's FileName.
    void setFileName(const QString &Value); ///< Sets the window tracer's FileName.
    bool ShowOnStart() const; ///< The window tracer's ShowOnStart.
    void setShowOnStart(bool Value); ///< Sets the window tracer's ShowOnStart.
    bool AlwaysCommit() const; ///< The window tracer's AlwaysCommit.
    void setAlwaysCommit(bool Value); ///< Sets the window tracer's AlwaysCommit.
    QString DisableOnDate() const; ///< The window tracer's DisableOnDate.
    /// Sets the window tracer's DisableOnDate; a refused date is reported and left out.
    void setDisableOnDate(const QString &Value);
    bool AutoDisabling() const; ///< The window tracer's AutoDisabling.
    void setAutoDisabling(bool Value); ///< Sets the window tracer's AutoDisabling.
    bool AutoRestart() const; ///< The window tracer's AutoRestart.
    void setAutoRestart(bool Value); ///< Sets the window tracer's AutoRestart.
    int RestartLevel() const; ///< The window tracer's RestartLevel.
    void setRestartLevel(int Value); ///< Sets the window tracer's RestartLevel.
    bool AutoReset() const; ///< The window tracer's AutoReset.
    void setAutoReset(bool Value); ///< Sets the window tracer's AutoReset.
    int MaxSizeTrace() const; ///< The window tracer's MaxSizeTrace.
    void setMaxSizeTrace(int Value); ///< Sets the window tracer's MaxSizeTrace.
    bool SaveOnError() const; ///< The window tracer's SaveOnError.
    void setSaveOnError(bool Value); ///< Sets the window tracer's SaveOnError.
    bool AutoFallBack() const; ///< The window tracer's AutoFallBack.
    void setAutoFallBack(bool Value); ///< Sets the window tracer's AutoFallBack.
    int FallBackLevel() const; ///< The window tracer's FallBackLevel.
    void setFallBackLevel(int Value); ///< Sets the window tracer's FallBackLevel.
    int FallBackAfterLine() const; ///< The window tracer's FallBackAfterLine.
    void setFallBackAfterLine(int Value); ///< Sets the window tracer's FallBackAfterLine.
    int BacktraceLevel() const; ///< The window tracer's BacktraceLevel.
    void setBacktraceLevel(int Value); ///< Sets the window tracer's BacktraceLevel.
    int BacktraceLines() const; ///< The window tracer's BacktraceLines.
    void setBacktraceLines(int Value); ///< Sets the window tracer's BacktraceLines.
    int LinesStored() const; ///< The window tracer's LinesStored.
    void setLinesStored(int Value); ///< Sets the window tracer's LinesStored.
    int TraceLevel() const; ///< The window tracer's TraceLevel.
    void setTraceLevel(int Value); ///< Sets the window tracer's TraceLevel.
    int WatchLevel() const; ///< The window tracer's WatchLevel.
    void setWatchLevel(int Value); ///< Sets the window tracer's WatchLevel.
    bool ShowTrace() const; ///< The window tracer's ShowTrace.
    void setShowTrace(bool Value); ///< Sets the window tracer's ShowTrace.
    bool AutoScroll() const; ///< The window tracer's AutoScroll.
    void setAutoScroll(bool Value); ///< Sets the window tracer's AutoScroll.

private:
    TOrbalog *FOrbalog;
};

/// TOrbalogHost holds a TOrbalog on a form.
template<>
struct THostOf<TOrbalog>
{
    using Type = TOrbalogHost; ///< The host.
};

} // namespace Orbalog
