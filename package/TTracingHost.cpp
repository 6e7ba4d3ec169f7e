/*
 * Makes a non-visual host owning a TTracing under ComponentOwner() and adopts it as component and
 * engine.
 */
#include <Orbalog/TTracingHost.h>

namespace Orbalog {

TTracingHost::TTracingHost(QWidget *Parent, bool Designing)
    : TTracerHost(Parent, Designing, TKind::NonVisual)
    , FTracing(new TTracing(ComponentOwner()))
{
    AdoptTracer(FTracing, FTracing);
}

TTracingHost::~TTracingHost() = default;

} // namespace Orbalog
