#pragma once
// The file tracer: a non-visual component that writes numbered, level-filtered
// records and memory dumps into a log file and an error file.
//
//     Orbalog::TTracing tracer(owner);
//     tracer.FileName = "session.log";
//     tracer.StartTrace();
//     tracer.Trace(1, "Opening %s (%d)", name, n);
//     tracer.StopTrace();

#include <Orbalog/EOrbalogError.h>
#include <Orbalog/OrbalogCoreExport.h>
#include <Orbalog/TComponent.h>
#include <Orbalog/TTracerEngine.h>

namespace Orbalog {

/// The file tracer: a non-visual component that writes numbered,
/// level-filtered records and memory dumps into a log file and an error file.
/// Its operations and settings are TTracerEngine's; this class publishes them
/// as Qt properties and signals. Applications use TTracing.
class ORBALOG_CORE_EXPORT TDefaultTracing : public TComponent, public TTracerEngine
{
    Q_OBJECT
    /// TTracerEngine::FileName.
    Q_PROPERTY(QString FileName MEMBER FileName)
    /// TTracerEngine::AutoRestart.
    Q_PROPERTY(bool AutoRestart MEMBER AutoRestart)
    /// TTracerEngine::AlwaysCommit.
    Q_PROPERTY(bool AlwaysCommit MEMBER AlwaysCommit)
    /// TTracerEngine::DisableOnDate and TTracerEngine::SetDisableDate (which may raise EConvertError).
    Q_PROPERTY(QString DisableOnDate READ DisableOnDate WRITE SetDisableDate NOTIFY DisableOnDateChanged)
    /// TTracerEngine::AutoDisabling.
    Q_PROPERTY(bool AutoDisabling MEMBER AutoDisabling)
    /// TTracerEngine::RestartLevel.
    Q_PROPERTY(quint16 RestartLevel MEMBER RestartLevel)
    /// TTracerEngine::AutoReset.
    Q_PROPERTY(bool AutoReset MEMBER AutoReset)
    /// TTracerEngine::MaxSizeTrace, in bytes.
    Q_PROPERTY(qint32 MaxSizeTrace MEMBER MaxSizeTrace)
    /// TTracerEngine::SaveOnError.
    Q_PROPERTY(bool SaveOnError MEMBER SaveOnError)
    /// TTracerEngine::AutoFallBack.
    Q_PROPERTY(bool AutoFallBack MEMBER AutoFallBack)
    /// TTracerEngine::FallBackLevel.
    Q_PROPERTY(quint16 FallBackLevel MEMBER FallBackLevel)
    /// TTracerEngine::FallBackAfterLine.
    Q_PROPERTY(quint16 FallBackAfterLine MEMBER FallBackAfterLine)
    /// TTracerEngine::BacktraceLevel.
    Q_PROPERTY(quint16 BacktraceLevel MEMBER BacktraceLevel)
    /// TTracerEngine::BacktraceLines.
    Q_PROPERTY(quint16 BacktraceLines MEMBER BacktraceLines)
    /// TTracerEngine::TraceLevel and TTracerEngine::SetTraceLevel.
    Q_PROPERTY(quint16 TraceLevel READ TraceLevel WRITE SetTraceLevel NOTIFY TraceLevelChanged)

public:
    /// A tracer owned by AOwner, with the default settings, not tracing.
    explicit TDefaultTracing(QObject *AOwner = nullptr);
    /// Hands over and closes the files of a run still active, without an end
    /// marker. Destroy it on its thread, once no other thread traces into it.
    ~TDefaultTracing() override;

Q_SIGNALS:
    // Each right after its event, on the tracer's thread.
    /// After OnTrace: a record reached the log.
    void Traced();
    /// After OnTraceError: a record reached the error file.
    void ErrorTraced();
    /// After OnLevelChange: the trace level was set, changed or not.
    void LevelChanged();
    /// After OnStart: a run starts, its paths known, no file opened yet.
    void Starting();

    /// TraceLevel took another value.
    void TraceLevelChanged(quint16 Value);
    /// DisableOnDate took another value.
    void DisableOnDateChanged(const QString &Value);
};

} // namespace Orbalog
