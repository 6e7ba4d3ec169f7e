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

class ORBALOG_WIDGETS_EXPORT TDefaultWatchTracing : public TTraceMemo, public TTracerEngine
{
    Q_OBJECT
    Q_PROPERTY(QString FileName MEMBER FileName)
    Q_PROPERTY(bool ShowOnStart MEMBER ShowOnStart)
    Q_PROPERTY(bool AutoRestart MEMBER AutoRestart)
    Q_PROPERTY(bool AlwaysCommit MEMBER AlwaysCommit)
    Q_PROPERTY(QString DisableOnDate READ DisableOnDate WRITE SetDisableDate NOTIFY DisableOnDateChanged)
    Q_PROPERTY(bool AutoDisabling MEMBER AutoDisabling)
    Q_PROPERTY(quint16 RestartLevel MEMBER RestartLevel)
    Q_PROPERTY(bool AutoReset MEMBER AutoReset)
    Q_PROPERTY(qint32 MaxSizeTrace MEMBER MaxSizeTrace)
    Q_PROPERTY(bool SaveOnError MEMBER SaveOnError)
    Q_PROPERTY(bool AutoFallBack MEMBER AutoFallBack)
    Q_PROPERTY(quint16 FallBackLevel MEMBER FallBackLevel)
    Q_PROPERTY(quint16 FallBackAfterLine MEMBER FallBackAfterLine)
    Q_PROPERTY(quint16 LinesStored MEMBER LinesStored)
    Q_PROPERTY(quint16 TraceLevel READ TraceLevel WRITE SetTraceLevel NOTIFY TraceLevelChanged)
    Q_PROPERTY(quint16 WatchLevel READ WatchLevel WRITE SetWatchLevel NOTIFY WatchLevelChanged)
    Q_PROPERTY(bool ShowTrace MEMBER ShowTrace)
    Q_PROPERTY(bool AutoScroll READ AutoScroll WRITE SetAutoScroll NOTIFY AutoScrollChanged)

public:
    explicit TDefaultWatchTracing(QWidget *AOwner = nullptr);
    ~TDefaultWatchTracing() override;

    // Held for the host window, loaded and saved with the settings.
    bool ShowOnStart = false;
    // Line limit of the display and, separately, of the hold list.
    quint16 LinesStored = 100;
    // Display switch: while false no line is produced for the display.
    bool ShowTrace = true;

    quint16 WatchLevel() const { return FWatchLevel; }
    void SetWatchLevel(quint16 Value);
    bool AutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool Value);

    QString GetAppName() const { return AppTitle(); }

    // The lines collected while AutoScroll is off.
    const TTraceLines &HoldLines() const { return FHoldLines; }

    // A read-only Qt list model over the lines shown (not the held ones), for
    // views of the application's own; made at the first call, and owned by
    // the tracer.
    TTraceLinesModel *LinesModel();

Q_SIGNALS:
    // Each right after its event, on the tracer's thread.
    void Traced();       // OnTrace: a record reached the log
    void ErrorTraced();  // OnTraceError: a record reached the error file
    void LevelChanged(); // OnLevelChange: the trace or the watch level was set, changed or not
    void Starting();     // OnStart: a run starts, its paths known, no file opened yet

    // The properties set through setters took another value.
    void TraceLevelChanged(quint16 Value);
    void WatchLevelChanged(quint16 Value);
    void AutoScrollChanged(bool Value);
    void DisableOnDateChanged(const QString &Value);

private:
    // The display side of the engine and the two keys only the watch tracer keeps.
    class Parts;
    std::unique_ptr<Parts> FParts;

    TTraceLines FHoldLines;
    TTraceLinesModel *FLinesModel = nullptr;
    quint16 FWatchLevel = 0;
    bool FAutoScroll = true;
};

} // namespace Orbalog
