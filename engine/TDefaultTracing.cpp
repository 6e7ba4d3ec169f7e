#include <Orbalog/TDefaultTracing.h>
#include <Orbalog/TTracing.h>
#include <Orbalog/private/TTracerVariation.h>
#include <Orbalog/private/TracerSignals.h>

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

const TTracerVariation FileTracer{
    .TimeTexts = FileTracerTimes,
    .NarrowFallBackCounter = false,
    .LoadOnStart = false,
    .TitleOnLoad = true,
    .WatchSettings = false,
    .Emit = EmitTracerSignal<TDefaultTracing>,
};

} // namespace

EOrbalogError::~EOrbalogError() = default;

TDefaultTracing::TDefaultTracing(QObject *AOwner)
    : TComponent(AOwner)
    , TTracerEngine(this, FileTracer)
{}

TDefaultTracing::~TDefaultTracing() = default;

TTracing::~TTracing() = default;

} // namespace Orbalog
