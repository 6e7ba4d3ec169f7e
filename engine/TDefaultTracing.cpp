#include <Orbalog/TDefaultTracing.h>
#include <Orbalog/TTracing.h>
#include <Orbalog/private/TTracerVariation.h>

namespace Orbalog {

namespace {

// Separator texts shared by the file tracers of one thread.
TTraceTimeTexts &FileTracerTimes()
{
    static thread_local TTraceTimeTexts texts;
    return texts;
}

const TTracerVariation FileTracer{
    .TimeTexts = FileTracerTimes,
    .NarrowFallBackCounter = false,
    .LoadOnStart = false,
    .TitleOnLoad = true,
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
