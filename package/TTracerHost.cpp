#include <Orbalog/TTracerHost.h>

#include <Orbalog/TTracerEngine.h>

namespace Orbalog {

TTracerHost::~TTracerHost() = default;

void TTracerHost::AdoptTracer(QObject *Component, TTracerEngine *Engine)
{
    FEngine = Engine;
    Adopt(Component);
}

QString TTracerHost::FileName() const
{
    return FEngine->FileName;
}
void TTracerHost::setFileName(const QString &Value)
{
    FEngine->FileName = Value;
}
bool TTracerHost::AutoRestart() const
{
    return FEngine->AutoRestart;
}
void TTracerHost::setAutoRestart(bool Value)
{
    FEngine->AutoRestart = Value;
}
bool TTracerHost::AlwaysCommit() const
{
    return FEngine->AlwaysCommit;
}
void TTracerHost::setAlwaysCommit(bool Value)
{
    FEngine->AlwaysCommit = Value;
}
QString TTracerHost::DisableOnDate() const
{
    return FEngine->DisableOnDate();
}
void TTracerHost::setDisableOnDate(const QString &Value)
{
    Apply("DisableOnDate", Value, [&] { FEngine->SetDisableDate(Value); });
}
bool TTracerHost::AutoDisabling() const
{
    return FEngine->AutoDisabling;
}
void TTracerHost::setAutoDisabling(bool Value)
{
    FEngine->AutoDisabling = Value;
}
int TTracerHost::RestartLevel() const
{
    return FEngine->RestartLevel;
}
void TTracerHost::setRestartLevel(int Value)
{
    FEngine->RestartLevel = Clamped16(Value);
}
bool TTracerHost::AutoReset() const
{
    return FEngine->AutoReset;
}
void TTracerHost::setAutoReset(bool Value)
{
    FEngine->AutoReset = Value;
}
int TTracerHost::MaxSizeTrace() const
{
    return FEngine->MaxSizeTrace;
}
void TTracerHost::setMaxSizeTrace(int Value)
{
    FEngine->MaxSizeTrace = Value;
}
bool TTracerHost::SaveOnError() const
{
    return FEngine->SaveOnError;
}
void TTracerHost::setSaveOnError(bool Value)
{
    FEngine->SaveOnError = Value;
}
bool TTracerHost::AutoFallBack() const
{
    return FEngine->AutoFallBack;
}
void TTracerHost::setAutoFallBack(bool Value)
{
    FEngine->AutoFallBack = Value;
}
int TTracerHost::FallBackLevel() const
{
    return FEngine->FallBackLevel;
}
void TTracerHost::setFallBackLevel(int Value)
{
    FEngine->FallBackLevel = Clamped16(Value);
}
int TTracerHost::FallBackAfterLine() const
{
    return FEngine->FallBackAfterLine;
}
void TTracerHost::setFallBackAfterLine(int Value)
{
    FEngine->FallBackAfterLine = Clamped16(Value);
}
int TTracerHost::TraceLevel() const
{
    return FEngine->TraceLevel();
}
void TTracerHost::setTraceLevel(int Value)
{
    FEngine->SetTraceLevel(Clamped16(Value));
}

} // namespace Orbalog
