#pragma once
// What the hosts of the two tracers share: the tracer properties, read from
// and written to the tracer's own fields and setters. TTracingHost and
// TWatchTracingHost publish them, each in its tracer's published order.

#include <Orbalog/OrbalogWidgetsExport.h>
#include <Orbalog/TComponentHost.h>

#include <QString>

namespace Orbalog {

class TTracerEngine;

/// What the hosts of the two tracers share: the tracer properties, read from
/// and written to the tracer's own fields and setters. Levels and counts are
/// ints clamped into 0..65535.
class ORBALOG_WIDGETS_EXPORT TTracerHost : public TComponentHost
{
    Q_OBJECT

public:
    ~TTracerHost() override;

    QString FileName() const; ///< TTracerEngine::FileName.
    void setFileName(const QString &Value); ///< Sets FileName.
    bool AutoRestart() const; ///< TTracerEngine::AutoRestart.
    void setAutoRestart(bool Value); ///< Sets AutoRestart.
    bool AlwaysCommit() const; ///< TTracerEngine::AlwaysCommit.
    void setAlwaysCommit(bool Value); ///< Sets AlwaysCommit.
    QString DisableOnDate() const; ///< TTracerEngine::DisableOnDate.
    void setDisableOnDate(const QString &Value); ///< Sets DisableOnDate; a refused date is reported and left out.
    bool AutoDisabling() const; ///< TTracerEngine::AutoDisabling.
    void setAutoDisabling(bool Value); ///< Sets AutoDisabling.
    int RestartLevel() const; ///< TTracerEngine::RestartLevel.
    void setRestartLevel(int Value); ///< Sets RestartLevel.
    bool AutoReset() const; ///< TTracerEngine::AutoReset.
    void setAutoReset(bool Value); ///< Sets AutoReset.
    int MaxSizeTrace() const; ///< TTracerEngine::MaxSizeTrace, in bytes.
    void setMaxSizeTrace(int Value); ///< Sets MaxSizeTrace.
    bool SaveOnError() const; ///< TTracerEngine::SaveOnError.
    void setSaveOnError(bool Value); ///< Sets SaveOnError.
    bool AutoFallBack() const; ///< TTracerEngine::AutoFallBack.
    void setAutoFallBack(bool Value); ///< Sets AutoFallBack.
    int FallBackLevel() const; ///< TTracerEngine::FallBackLevel.
    void setFallBackLevel(int Value); ///< Sets FallBackLevel.
    int FallBackAfterLine() const; ///< TTracerEngine::FallBackAfterLine.
    void setFallBackAfterLine(int Value); ///< Sets FallBackAfterLine.
    int BacktraceLevel() const; ///< TTracerEngine::BacktraceLevel.
    void setBacktraceLevel(int Value); ///< Sets BacktraceLevel.
    int BacktraceLines() const; ///< TTracerEngine::BacktraceLines.
    void setBacktraceLines(int Value); ///< Sets BacktraceLines.
    int TraceLevel() const; ///< TTracerEngine::TraceLevel.
    void setTraceLevel(int Value); ///< Sets TraceLevel.

protected:
    /// For TTracingHost and TWatchTracingHost.
    using TComponentHost::TComponentHost;
    /// Takes the tracer the derived constructor made.
    void AdoptTracer(QObject *Component, TTracerEngine *Engine);

private:
    TTracerEngine *FEngine = nullptr;
};

} // namespace Orbalog
