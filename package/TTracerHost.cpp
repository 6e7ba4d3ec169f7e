/*
 * Forwards each tracer property of a host to the engine that AdoptTracer recorded, by setting name
 * through TracerSetting and SetTracerSetting, and converts the returned variant to the property's
 * own type. The derived hosts call AdoptTracer from their constructors, so FEngine is set before
 * any published property is read or written. Every accessor here dereferences FEngine and depends
 * on that order. Getters and setters come in pairs that share one key string, and that string has
 * to match the name the engine knows.
 */
#include <Orbalog/TTracerHost.h>

#include <Orbalog/TTracerEngine.h>

namespace Orbalog {

TTracerHost::~TTracerHost() = default;

// In both derived hosts Component and Engine are the same object, passed once as the QObject to
// adopt and once as the engine the accessors use.
void TTracerHost::AdoptTracer(QObject *Component, TTracerEngine *Engine)
{
    FEngine = Engine;
    Adopt(Component);
}

QString TTracerHost::FileName() const
{
    // QVariant::toString yields an empty string for a setting that does not convert, so such a key
    // reads as no file name.
    return TracerSetting(*FEngine, "FileName").toString();
}
void TTracerHost::setFileName(const QString &Value)
{
    SetTracerSetting(*FEngine, "FileName", Value);
}
bool TTracerHost::AutoRestart() const
{
    // toBool reads a setting that is missing or not convertible as false.
    return TracerSetting(*FEngine, "AutoRestart").toBool();
}
void TTracerHost::setAutoRestart(bool Value)
{
    SetTracerSetting(*FEngine, "AutoRestart", Value);
}
bool TTracerHost::AlwaysCommit() const
{
    return TracerSetting(*FEngine, "AlwaysCommit").toBool();
}
void TTracerHost::setAlwaysCommit(bool Value)
{
    SetTracerSetting(*FEngine, "AlwaysCommit", Value);
}
QString TTracerHost::DisableOnDate() const
{
    return TracerSetting(*FEngine, "DisableOnDate").toString();
}
void TTracerHost::setDisableOnDate(const QString &Value)
{
    SetTracerSetting(*FEngine, "DisableOnDate", Value);
}
bool TTracerHost::AutoDisabling() const
{
    return TracerSetting(*FEngine, "AutoDisabling").toBool();
}
void TTracerHost::setAutoDisabling(bool Value)
{
    SetTracerSetting(*FEngine, "AutoDisabling", Value);
}
int TTracerHost::RestartLevel() const
{
    // toInt gives 0 for a setting that cannot convert, the same as a level of zero.
    return TracerSetting(*FEngine, "RestartLevel").toInt();
}
void TTracerHost::setRestartLevel(int Value)
{
    SetTracerSetting(*FEngine, "RestartLevel", Value);
}
bool TTracerHost::AutoReset() const
{
    return TracerSetting(*FEngine, "AutoReset").toBool();
}
void TTracerHost::setAutoReset(bool Value)
{
    SetTracerSetting(*FEngine, "AutoReset", Value);
}
int TTracerHost::MaxSizeTrace() const
{
    return TracerSetting(*FEngine, "MaxSizeTrace").toInt();
}
void TTracerHost::setMaxSizeTrace(int Value)
{
    SetTracerSetting(*FEngine, "MaxSizeTrace", Value);
}
bool TTracerHost::SaveOnError() const
{
    return TracerSetting(*FEngine, "SaveOnError").toBool();
}
void TTracerHost::setSaveOnError(bool Value)
{
    SetTracerSetting(*FEngine, "SaveOnError", Value);
}
bool TTracerHost::AutoFallBack() const
{
    return TracerSetting(*FEngine, "AutoFallBack").toBool();
}
void TTracerHost::setAutoFallBack(bool Value)
{
    SetTracerSetting(*FEngine, "AutoFallBack", Value);
}
int TTracerHost::FallBackLevel() const
{
    return TracerSetting(*FEngine, "FallBackLevel").toInt();
}
void TTracerHost::setFallBackLevel(int Value)
{
    SetTracerSetting(*FEngine, "FallBackLevel", Value);
}
int TTracerHost::FallBackAfterLine() const
{
    return TracerSetting(*FEngine, "FallBackAfterLine").toInt();
}
void TTracerHost::setFallBackAfterLine(int Value)
{
    SetTracerSetting(*FEngine, "FallBackAfterLine", Value);
}
int TTracerHost::BacktraceLevel() const
{
    return TracerSetting(*FEngine, "BacktraceLevel").toInt();
}
void TTracerHost::setBacktraceLevel(int Value)
{
    SetTracerSetting(*FEngine, "BacktraceLevel", Value);
}
int TTracerHost::BacktraceLines() const
{
    return TracerSetting(*FEngine, "BacktraceLines").toInt();
}
void TTracerHost::setBacktraceLines(int Value)
{
    SetTracerSetting(*FEngine, "BacktraceLines", Value);
}
int TTracerHost::TraceLevel() const
{
    return TracerSetting(*FEngine, "TraceLevel").toInt();
}
void TTracerHost::setTraceLevel(int Value)
{
    SetTracerSetting(*FEngine, "TraceLevel", Value);
}

} // namespace Orbalog
