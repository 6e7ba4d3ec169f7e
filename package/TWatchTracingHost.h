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

class ORBALOG_WIDGETS_EXPORT TWatchTracingHost : public TTracerHost
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
    Q_PROPERTY(bool ShowOnStart READ ShowOnStart WRITE setShowOnStart)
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
    Q_PROPERTY(int LinesStored READ LinesStored WRITE setLinesStored)
    Q_PROPERTY(int TraceLevel READ TraceLevel WRITE setTraceLevel)
    Q_PROPERTY(int WatchLevel READ WatchLevel WRITE setWatchLevel)
    Q_PROPERTY(bool ShowTrace READ ShowTrace WRITE setShowTrace)
    Q_PROPERTY(bool AutoScroll READ AutoScroll WRITE setAutoScroll)

public:
    explicit TWatchTracingHost(QWidget *Parent = nullptr, bool Designing = false);
    ~TWatchTracingHost() override;

    TWatchTracing *Component() const { return FWatch; }

    bool ShowOnStart() const;
    void setShowOnStart(bool Value);
    int LinesStored() const;
    void setLinesStored(int Value);
    int WatchLevel() const;
    void setWatchLevel(int Value);
    bool ShowTrace() const;
    void setShowTrace(bool Value);
    bool AutoScroll() const;
    void setAutoScroll(bool Value);

private:
    TWatchTracing *FWatch;
};

template<>
struct THostOf<TWatchTracing>
{
    using Type = TWatchTracingHost;
};

} // namespace Orbalog
