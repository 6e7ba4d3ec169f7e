/*
 * Publishes the window tracer's settings as properties of the host. Most accessors pass a key,
 * which is also the property's name, to TracerSetting or SetTracerSetting on the watch tracer.
 * There a level goes out as int and comes in clamped, and a date may be refused and reported.
 * LinesStored, ShowTrace and AutoScroll act on the TOrbalog itself instead.
 */
#include <Orbalog/TOrbalogHost.h>

namespace Orbalog {

// The base is built first, so ComponentOwner already knows the design mode when the tracer is made
// under it.
TOrbalogHost::TOrbalogHost(QWidget *Parent, bool Designing)
    : TComponentHost(Parent, Designing, TKind::NonVisual)
    , FOrbalog(new TOrbalog(ComponentOwner()))
{
    Adopt(FOrbalog);
}

TOrbalogHost::~TOrbalogHost() = default;

QString TOrbalogHost::FileName() const
{
    return TracerSetting(FOrbalog->WatchTracer(), "FileName").toString();
}
void TOrbalogHost::setFileName(const QString &Value)
{
    SetTracerSetting(FOrbalog->WatchTracer(), "FileName", Value);
}
bool TOrbalogHost::ShowOnStart() const
{
    return TracerSetting(FOrbalog->WatchTracer(), "ShowOnStart").toBool();
}
void TOrbalogHost::setShowOnStart(bool Value)
{
    SetTracerSetting(FOrbalog->WatchTracer(), "ShowOnStart", Value);
}
bool TOrbalogHost::AlwaysCommit() const
{
    return TracerSetting(FOrbalog->WatchTracer(), "AlwaysCommit").toBool();
}
void TOrbalogHost::setAlwaysCommit(bool Value)
{
    SetTracerSetting(FOrbalog->WatchTracer(), "AlwaysCommit", Value);
}
QString TOrbalogHost::DisableOnDate() const
{
    return TracerSetting(FOrbalog->WatchTracer(), "DisableOnDate").toString();
}
void TOrbalogHost::setDisableOnDate(const QString &Value)
{
    // SetTracerSetting sends a date setting through Apply. A refused date is shown in a message
    // box while designing, or else warned about and left out, and the tracer keeps its old one.
    SetTracerSetting(FOrbalog->WatchTracer(), "DisableOnDate", Value);
}
bool TOrbalogHost::AutoDisabling() const
{
    return TracerSetting(FOrbalog->WatchTracer(), "AutoDisabling").toBool();
}
void TOrbalogHost::setAutoDisabling(bool Value)
{
    // Turning this on lets a later disable date take effect. A form sets it first because the
    // property is declared before DisableOnDate.
    SetTracerSetting(FOrbalog->WatchTracer(), "AutoDisabling", Value);
}
bool TOrbalogHost::AutoRestart() const
{
    return TracerSetting(FOrbalog->WatchTracer(), "AutoRestart").toBool();
}
void TOrbalogHost::setAutoRestart(bool Value)
{
    SetTracerSetting(FOrbalog->WatchTracer(), "AutoRestart", Value);
}
int TOrbalogHost::RestartLevel() const
{
    return TracerSetting(FOrbalog->WatchTracer(), "RestartLevel").toInt();
}
void TOrbalogHost::setRestartLevel(int Value)
{
    // If the key is of level kind, SetTracerSetting clamps the value, so 70000 is written as 65535
    // and -1 as 0.
    SetTracerSetting(FOrbalog->WatchTracer(), "RestartLevel", Value);
}
bool TOrbalogHost::AutoReset() const
{
    return TracerSetting(FOrbalog->WatchTracer(), "AutoReset").toBool();
}
void TOrbalogHost::setAutoReset(bool Value)
{
    SetTracerSetting(FOrbalog->WatchTracer(), "AutoReset", Value);
}
int TOrbalogHost::MaxSizeTrace() const
{
    return TracerSetting(FOrbalog->WatchTracer(), "MaxSizeTrace").toInt();
}
void TOrbalogHost::setMaxSizeTrace(int Value)
{
    SetTracerSetting(FOrbalog->WatchTracer(), "MaxSizeTrace", Value);
}
bool TOrbalogHost::SaveOnError() const
{
    return TracerSetting(FOrbalog->WatchTracer(), "SaveOnError").toBool();
}
void TOrbalogHost::setSaveOnError(bool Value)
{
    SetTracerSetting(FOrbalog->WatchTracer(), "SaveOnError", Value);
}
bool TOrbalogHost::AutoFallBack() const
{
    return TracerSetting(FOrbalog->WatchTracer(), "AutoFallBack").toBool();
}
void TOrbalogHost::setAutoFallBack(bool Value)
{
    SetTracerSetting(FOrbalog->WatchTracer(), "AutoFallBack", Value);
}
int TOrbalogHost::FallBackLevel() const
{
    return TracerSetting(FOrbalog->WatchTracer(), "FallBackLevel").toInt();
}
void TOrbalogHost::setFallBackLevel(int Value)
{
    SetTracerSetting(FOrbalog->WatchTracer(), "FallBackLevel", Value);
}
int TOrbalogHost::FallBackAfterLine() const
{
    return TracerSetting(FOrbalog->WatchTracer(), "FallBackAfterLine").toInt();
}
void TOrbalogHost::setFallBackAfterLine(int Value)
{
    SetTracerSetting(FOrbalog->WatchTracer(), "FallBackAfterLine", Value);
}
int TOrbalogHost::BacktraceLevel() const
{
    return TracerSetting(FOrbalog->WatchTracer(), "BacktraceLevel").toInt();
}
void TOrbalogHost::setBacktraceLevel(int Value)
{
    SetTracerSetting(FOrbalog->WatchTracer(), "BacktraceLevel", Value);
}
int TOrbalogHost::BacktraceLines() const
{
    return TracerSetting(FOrbalog->WatchTracer(), "BacktraceLines").toInt();
}
void TOrbalogHost::setBacktraceLines(int Value)
{
    SetTracerSetting(FOrbalog->WatchTracer(), "BacktraceLines", Value);
}
int TOrbalogHost::LinesStored() const
{
    // Read from the TOrbalog, not from the watch tracer's settings table.
    return FOrbalog->GetLinesStored();
}
void TOrbalogHost::setLinesStored(int Value)
{
    // This bypasses SetTracerSetting, so it clamps here: 70000 is stored as 65535 and -3 as 0.
    FOrbalog->SetLinesStored(Clamped16(Value));
}
int TOrbalogHost::TraceLevel() const
{
    return TracerSetting(FOrbalog->WatchTracer(), "TraceLevel").toInt();
}
void TOrbalogHost::setTraceLevel(int Value)
{
    SetTracerSetting(FOrbalog->WatchTracer(), "TraceLevel", Value);
}
int TOrbalogHost::WatchLevel() const
{
    return TracerSetting(FOrbalog->WatchTracer(), "WatchLevel").toInt();
}
void TOrbalogHost::setWatchLevel(int Value)
{
    SetTracerSetting(FOrbalog->WatchTracer(), "WatchLevel", Value);
}
bool TOrbalogHost::ShowTrace() const
{
    return FOrbalog->GetShowTrace();
}
void TOrbalogHost::setShowTrace(bool Value)
{
    // Passed to the TOrbalog unchanged, as AutoScroll is below; neither goes through the settings
    // table.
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
