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
    return FWatch->ShowOnStart;
}
void TWatchTracingHost::setShowOnStart(bool Value)
{
    FWatch->ShowOnStart = Value;
}
int TWatchTracingHost::LinesStored() const
{
    return FWatch->LinesStored;
}
void TWatchTracingHost::setLinesStored(int Value)
{
    FWatch->LinesStored = Clamped16(Value);
}
int TWatchTracingHost::WatchLevel() const
{
    return FWatch->WatchLevel();
}
void TWatchTracingHost::setWatchLevel(int Value)
{
    FWatch->SetWatchLevel(Clamped16(Value));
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
    FWatch->SetAutoScroll(Value);
}

} // namespace Orbalog
