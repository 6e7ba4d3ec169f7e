#include <Orbalog/TDefaultTracing.h>
#include <Orbalog/TTracing.h>
#include <Orbalog/private/TTracerVariation.h>

#include <memory>

namespace Orbalog {

namespace {

// Separator texts shared by the file tracers of one thread; on the heap, so
// that they take little of the scarce static TLS space.
TTraceTimeTexts &FileTracerTimes()
{
    static thread_local std::unique_ptr<TTraceTimeTexts> texts __attribute__((tls_model("initial-exec")));
    if (!texts) [[unlikely]]
        texts = std::make_unique<TTraceTimeTexts>();
    return *texts;
}

void EmitFileTracerSignal(QObject *Sender, TTracerSignal Signal)
{
    auto *tracer = static_cast<TDefaultTracing *>(Sender);
    switch (Signal) {
    case TTracerSignal::Traced: Q_EMIT tracer->Traced(); break;
    case TTracerSignal::ErrorTraced: Q_EMIT tracer->ErrorTraced(); break;
    case TTracerSignal::LevelChanged: Q_EMIT tracer->LevelChanged(); break;
    case TTracerSignal::Starting: Q_EMIT tracer->Starting(); break;
    case TTracerSignal::TraceLevelChanged: Q_EMIT tracer->TraceLevelChanged(tracer->TraceLevel()); break;
    case TTracerSignal::DisableOnDateChanged: Q_EMIT tracer->DisableOnDateChanged(tracer->DisableOnDate()); break;
    }
}

const TTracerVariation FileTracer{
    .TimeTexts = FileTracerTimes,
    .NarrowFallBackCounter = false,
    .LoadOnStart = false,
    .TitleOnLoad = true,
    .Emit = EmitFileTracerSignal,
};

} // namespace

EOrbalogError::~EOrbalogError() = default;

TDefaultTracing::TDefaultTracing(QObject *AOwner)
    : TComponent(AOwner)
    , TTracerEngine(this, FileTracer)
{
}

TDefaultTracing::~TDefaultTracing() = default;

TTracing::~TTracing() = default;

} // namespace Orbalog
