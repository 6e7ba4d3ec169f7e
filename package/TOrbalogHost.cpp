#include <Orbalog/TOrbalogHost.h>

namespace Orbalog {

TOrbalogHost::TOrbalogHost(QWidget *Parent, bool Designing)
    : TComponentHost(Parent, Designing, TKind::NonVisual)
    , FOrbalog(new TOrbalog(ComponentOwner()))
{
    Adopt(FOrbalog);
}

TOrbalogHost::~TOrbalogHost() = default;

QString TOrbalogHost::FileName() const
{
    return FOrbalog->GetLogFileName();
}
void TOrbalogHost::setFileName(const QString &Value)
{
    FOrbalog->SetLogFileName(Value);
}
bool TOrbalogHost::ShowOnStart() const
{
    return FOrbalog->GetShowOnStart();
}
void TOrbalogHost::setShowOnStart(bool Value)
{
    FOrbalog->SetShowOnStart(Value);
}
bool TOrbalogHost::AlwaysCommit() const
{
    return FOrbalog->GetAllwaysCommit();
}
void TOrbalogHost::setAlwaysCommit(bool Value)
{
    FOrbalog->SetAllwaysCommit(Value);
}
QString TOrbalogHost::DisableOnDate() const
{
    return FOrbalog->GetDisableOnDate();
}
void TOrbalogHost::setDisableOnDate(const QString &Value)
{
    Apply("DisableOnDate", Value, [&] { FOrbalog->SetDisableOnDate(Value); });
}
bool TOrbalogHost::AutoDisabling() const
{
    return FOrbalog->GetAutoDisabling();
}
void TOrbalogHost::setAutoDisabling(bool Value)
{
    FOrbalog->SetAutoDisabling(Value);
}
bool TOrbalogHost::AutoRestart() const
{
    return FOrbalog->GetAutoRestart();
}
void TOrbalogHost::setAutoRestart(bool Value)
{
    FOrbalog->SetAutoRestart(Value);
}
int TOrbalogHost::RestartLevel() const
{
    return FOrbalog->GetRestartLevel();
}
void TOrbalogHost::setRestartLevel(int Value)
{
    FOrbalog->SetRestartLevel(Clamped16(Value));
}
bool TOrbalogHost::AutoReset() const
{
    return FOrbalog->GetAutoReset();
}
void TOrbalogHost::setAutoReset(bool Value)
{
    FOrbalog->SetAutoReset(Value);
}
int TOrbalogHost::MaxSizeTrace() const
{
    return FOrbalog->GetMaxSizeTrace();
}
void TOrbalogHost::setMaxSizeTrace(int Value)
{
    FOrbalog->SetMaxSizeTrace(Value);
}
bool TOrbalogHost::SaveOnError() const
{
    return FOrbalog->GetSaveOnError();
}
void TOrbalogHost::setSaveOnError(bool Value)
{
    FOrbalog->SetSaveOnError(Value);
}
bool TOrbalogHost::AutoFallBack() const
{
    return FOrbalog->GetAutoStop();
}
void TOrbalogHost::setAutoFallBack(bool Value)
{
    FOrbalog->SetAutoStop(Value);
}
int TOrbalogHost::FallBackLevel() const
{
    return FOrbalog->GetDefaultTraceLevel();
}
void TOrbalogHost::setFallBackLevel(int Value)
{
    FOrbalog->SetDefaultTraceLevel(Clamped16(Value));
}
int TOrbalogHost::FallBackAfterLine() const
{
    return FOrbalog->GetMaxLine();
}
void TOrbalogHost::setFallBackAfterLine(int Value)
{
    FOrbalog->SetMaxLine(Clamped16(Value));
}
int TOrbalogHost::LinesStored() const
{
    return FOrbalog->GetLinesStored();
}
void TOrbalogHost::setLinesStored(int Value)
{
    FOrbalog->SetLinesStored(Clamped16(Value));
}
int TOrbalogHost::TraceLevel() const
{
    return FOrbalog->GetTraceLevel();
}
void TOrbalogHost::setTraceLevel(int Value)
{
    FOrbalog->SetTraceLevel(Clamped16(Value));
}
int TOrbalogHost::WatchLevel() const
{
    return FOrbalog->GetWatchLevel();
}
void TOrbalogHost::setWatchLevel(int Value)
{
    FOrbalog->SetWatchLevel(Clamped16(Value));
}
bool TOrbalogHost::ShowTrace() const
{
    return FOrbalog->GetShowTrace();
}
void TOrbalogHost::setShowTrace(bool Value)
{
    FOrbalog->SetShowTrace(Value);
}
bool TOrbalogHost::AutoScroll() const
{
    return FOrbalog->GetAutoScroll();
}
void TOrbalogHost::setAutoScroll(bool Value)
{
    FOrbalog->SetAutoScroll(Value);
}

} // namespace Orbalog
