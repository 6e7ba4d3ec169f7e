/*
 * Gives the watch tracer a visual host that is its parent, and adopts the tracer as both component
 * and engine. It then adds the watch-only properties: some go by name through the shared setting
 * helpers, and others go straight to the tracer's fields and methods.
 */
#include <Orbalog/TWatchTracingHost.h>

namespace Orbalog {

// The tracer fills the host (its Align is alClient from construction).
TWatchTracingHost::TWatchTracingHost(QWidget *Parent, bool Designing)
    : TTracerHost(Parent, Designing, TKind::Visual)
    , FWatch(new TWatchTracing(this))
{
    AdoptTracer(FWatch, FWatch);
}

TWatchTracingHost::~TWatchTracingHost() = default;

bool TWatchTracingHost::ShowOnStart() const
{
    return TracerSetting(*FWatch, "ShowOnStart").toBool();
}
void TWatchTracingHost::setShowOnStart(bool Value)
{
    SetTracerSetting(*FWatch, "ShowOnStart", Value);
}
int TWatchTracingHost::LinesStored() const
{
    return FWatch->LinesStored;
}
void TWatchTracingHost::setLinesStored(int Value)
{
    // The value goes to the field directly, so Clamped16 is applied here rather than by
    // SetTracerSetting.
    FWatch->LinesStored = Clamped16(Value);
}
int TWatchTracingHost::WatchLevel() const
{
    return TracerSetting(*FWatch, "WatchLevel").toInt();
}
void TWatchTracingHost::setWatchLevel(int Value)
{
    SetTracerSetting(*FWatch, "WatchLevel", Value);
}
bool TWatchTracingHost::ShowTrace() const
{
    return FWatch->ShowTrace;
}
void TWatchTracingHost::setShowTrace(bool Value)
{
    FWatch->ShowTrace = Value;
}
bool TWatchTracingHost::AutoScroll() const
{
    return FWatch->AutoScroll();
}
void TWatchTracingHost::setAutoScroll(bool Value)
{
    // Goes through the tracer's setter rather than its field.
    FWatch->SetAutoScroll(Value);
}

} // namespace Orbalog
