#pragma once
// The Qt signals of a tracer component, emitted for the engine: one function
// serves every tracer class that declares the same signals.

#include <Orbalog/private/TTracerVariation.h>

#include <QObject>

namespace Orbalog {

template<class Tracer>
void EmitTracerSignal(QObject *Sender, TTracerSignal Signal)
{
    auto *tracer = static_cast<Tracer *>(Sender);
    switch (Signal) {
    case TTracerSignal::Traced:
        Q_EMIT tracer->Traced();
        break;
    case TTracerSignal::ErrorTraced:
        Q_EMIT tracer->ErrorTraced();
        break;
    case TTracerSignal::LevelChanged:
        Q_EMIT tracer->LevelChanged();
        break;
    case TTracerSignal::Starting:
        Q_EMIT tracer->Starting();
        break;
    case TTracerSignal::TraceLevelChanged:
        Q_EMIT tracer->TraceLevelChanged(tracer->TraceLevel());
        break;
    case TTracerSignal::DisableOnDateChanged:
        Q_EMIT tracer->DisableOnDateChanged(tracer->DisableOnDate());
        break;
    }
}

} // namespace Orbalog
