#pragma once
// What the hosts of the two tracers share: the tracer properties, read from
// and written to the tracer's own fields and setters. TTracingHost and
// TWatchTracingHost publish them, each in its tracer's published order.

#include <Orbalog/OrbalogWidgetsExport.h>
#include <Orbalog/TComponentHost.h>

#include <QString>

namespace Orbalog {

class TTracerEngine;

class ORBALOG_WIDGETS_EXPORT TTracerHost : public TComponentHost
{
    Q_OBJECT

public:
    ~TTracerHost() override;

    QString FileName() const;
    void setFileName(const QString &Value);
    bool AutoRestart() const;
    void setAutoRestart(bool Value);
    bool AlwaysCommit() const;
    void setAlwaysCommit(bool Value);
    QString DisableOnDate() const;
    void setDisableOnDate(const QString &Value);
    bool AutoDisabling() const;
    void setAutoDisabling(bool Value);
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
    int TraceLevel() const;
    void setTraceLevel(int Value);

protected:
    using TComponentHost::TComponentHost;
    // Takes the tracer the derived constructor made.
    void AdoptTracer(QObject *Component, TTracerEngine *Engine);

private:
    TTracerEngine *FEngine = nullptr;
};

} // namespace Orbalog
