#pragma once
// The watch tracer: a read-only text control that is itself a complete tracer.
// It writes its own log and error files exactly as the file tracer does and,
// while a run is active, shows the records within its WatchLevel: the newest
// lines straight in the control, or held back while AutoScroll is off.
// Its settings are loaded at every start, so stored values win.

#include <Orbalog/EOrbalogError.h>
#include <Orbalog/OrbalogWidgetsExport.h>
#include <Orbalog/TTraceMemo.h>
#include <Orbalog/TTracerEngine.h>

#include <memory>

namespace Orbalog {

class TTraceLinesModel;

/// The watch tracer: a read-only text control that is itself a complete tracer
/// (TTracerEngine). It writes its own log and error file as TTracing does and,
/// while a run is active, shows the records whose level is not above
/// WatchLevel: the newest LinesStored lines, or holds them back while
/// AutoScroll is off. Each start first loads the settings (TTracerEngine::Load),
/// so stored values win. A widget: the GUI thread owns it, though Trace and
/// TraceBuffer may be called from any thread. Applications use TWatchTracing.
class ORBALOG_WIDGETS_EXPORT TDefaultWatchTracing : public TTraceMemo, public TTracerEngine
{
    Q_OBJECT
    /// TTracerEngine::FileName.
    Q_PROPERTY(QString FileName MEMBER FileName)
    /// ShowOnStart (kept for the tracing window, which shows itself at a start when set).
    Q_PROPERTY(bool ShowOnStart MEMBER ShowOnStart)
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
    /// LinesStored.
    Q_PROPERTY(quint16 LinesStored MEMBER LinesStored)
    /// TTracerEngine::TraceLevel and TTracerEngine::SetTraceLevel.
    Q_PROPERTY(quint16 TraceLevel READ TraceLevel WRITE SetTraceLevel NOTIFY TraceLevelChanged)
    /// WatchLevel and SetWatchLevel.
    Q_PROPERTY(quint16 WatchLevel READ WatchLevel WRITE SetWatchLevel NOTIFY WatchLevelChanged)
    /// ShowTrace.
    Q_PROPERTY(bool ShowTrace MEMBER ShowTrace)
    /// AutoScroll and SetAutoScroll.
    Q_PROPERTY(bool AutoScroll READ AutoScroll WRITE SetAutoScroll NOTIFY AutoScrollChanged)

public:
    /// A watch tracer in AOwner (its parent widget), with the default settings, not tracing.
    explicit TDefaultWatchTracing(QWidget *AOwner = nullptr);
    /// Hands over and closes the files of a run still active, without an end
    /// marker. Destroy it on its thread, once no other thread traces into it.
    ~TDefaultWatchTracing() override;

    /// Kept for the window that hosts the control (TViewTracing shows itself at
    /// a start when set); loaded and saved with the settings.
    bool ShowOnStart = false;
    /// The most lines the display keeps, and separately the hold list (default 100).
    quint16 LinesStored = 100;
    /// Whether records are shown at all; while false no line reaches the display.
    bool ShowTrace = true;

    /// The highest level of the records shown (default 0: errors and system records).
    quint16 WatchLevel() const { return FWatchLevel; }
    /// Sets WatchLevel and fires OnLevelChange, changed or not.
    void SetWatchLevel(quint16 Value);
    /// Whether new lines go straight into the display (true, the default) or
    /// are held back in HoldLines until it is set again.
    bool AutoScroll() const { return FAutoScroll; }
    /// Sets AutoScroll; setting it true shows the lines held meanwhile.
    void SetAutoScroll(bool Value);

    /// The application title that names the settings section.
    QString GetAppName() const { return AppTitle(); }

    /// The lines collected while AutoScroll is off.
    const TTraceLines &HoldLines() const { return FHoldLines; }

    /// A read-only Qt list model over the lines shown (not the held ones), for
    /// views of the application's own; made at the first call, and owned by
    /// the tracer.
    TTraceLinesModel *LinesModel();

Q_SIGNALS:
    // Each right after its event, on the tracer's thread.
    /// After OnTrace: a record reached the log.
    void Traced();
    /// After OnTraceError: a record reached the error file.
    void ErrorTraced();
    /// After OnLevelChange: the trace or the watch level was set, changed or not.
    void LevelChanged();
    /// After OnStart: a run starts, its paths known, no file opened yet.
    void Starting();

    /// TraceLevel took another value.
    void TraceLevelChanged(quint16 Value);
    /// WatchLevel took another value.
    void WatchLevelChanged(quint16 Value);
    /// AutoScroll took another value.
    void AutoScrollChanged(bool Value);
    /// DisableOnDate took another value.
    void DisableOnDateChanged(const QString &Value);

private:
    // The display side of the engine.
    class Parts;
    std::unique_ptr<Parts> FParts;

    TTraceLines FHoldLines;
    TTraceLinesModel *FLinesModel = nullptr;
    quint16 FWatchLevel = 0;
    bool FAutoScroll = true;
};

} // namespace Orbalog
