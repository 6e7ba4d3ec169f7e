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

class ORBALOG_WIDGETS_EXPORT TOrbalogHost : public TComponentHost
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
    Q_PROPERTY(bool ShowOnStart READ ShowOnStart WRITE setShowOnStart)
    Q_PROPERTY(bool AlwaysCommit READ AlwaysCommit WRITE setAlwaysCommit)
    Q_PROPERTY(bool AutoDisabling READ AutoDisabling WRITE setAutoDisabling)
    Q_PROPERTY(QString DisableOnDate READ DisableOnDate WRITE setDisableOnDate)
    Q_PROPERTY(bool AutoRestart READ AutoRestart WRITE setAutoRestart)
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
    explicit TOrbalogHost(QWidget *Parent = nullptr, bool Designing = false);
    ~TOrbalogHost() override;

    TOrbalog *Component() const { return FOrbalog; }

    QString FileName() const;
    void setFileName(const QString &Value);
    bool ShowOnStart() const;
    void setShowOnStart(bool Value);
    bool AlwaysCommit() const;
    void setAlwaysCommit(bool Value);
    QString DisableOnDate() const;
    void setDisableOnDate(const QString &Value);
    bool AutoDisabling() const;
    void setAutoDisabling(bool Value);
    bool AutoRestart() const;
    void setAutoRestart(bool Value);
    int RestartLevel() const;
    void setRestartLevel(int Value);
    bool AutoReset() const;
    void setAutoReset(bool Value);
    int MaxSizeTrace() const;
    void setMaxSizeTrace(int Value);
    bool SaveOnError() const;
    void setSaveOnError(bool Value);
    bool AutoFallBack() const;
    void setAutoFallBack(bool Value);
    int FallBackLevel() const;
    void setFallBackLevel(int Value);
    int FallBackAfterLine() const;
    void setFallBackAfterLine(int Value);
    int LinesStored() const;
    void setLinesStored(int Value);
    int TraceLevel() const;
    void setTraceLevel(int Value);
    int WatchLevel() const;
    void setWatchLevel(int Value);
    bool ShowTrace() const;
    void setShowTrace(bool Value);
    bool AutoScroll() const;
    void setAutoScroll(bool Value);

private:
    TOrbalog *FOrbalog;
};

template<>
struct THostOf<TOrbalog>
{
    using Type = TOrbalogHost;
};

} // namespace Orbalog
