/*
 * Connects the watch tracer control to its tracer engine. The engine calls the Parts display
 * object, which decides through Shows whether a record is shown. Show then sends each line either
 * into the control's Lines or into FHoldLines. Trim keeps both lists at most LinesStored long by
 * dropping the oldest lines. FHoldLines gathers lines while AutoScroll is off and during a dump,
 * and SetAutoScroll(true) or FinishDump moves them into the control in one update.
 */
#include <Orbalog/TDefaultWatchTracing.h>
#include <Orbalog/TTraceLinesModel.h>
#include <Orbalog/TWatchTracing.h>

#include <Orbalog/private/Application.h>
#include <Orbalog/private/TTraceDisplay.h>
#include <Orbalog/private/TTracerVariation.h>
#include <Orbalog/private/TracerSignals.h>

namespace Orbalog {

namespace {

// Separator texts shared by the watch tracers of one thread, apart from the
// file tracers' own.
TTraceTimeTexts &WatchTracerTimes()
{
    // Each thread gets its own texts, created on first use.
    static thread_local TTraceTimeTexts texts;
    return texts;
}

const TTracerVariation WatchTracer{
    .TimeTexts = WatchTracerTimes,
    .NarrowFallBackCounter = true,
    .LoadOnStart = true,
    .TitleOnLoad = false,
    .WatchSettings = true, // ShowOnStart and WatchLevel, through their properties
    .Emit = EmitTracerSignal<TDefaultWatchTracing>,
};

} // namespace

class TDefaultWatchTracing::Parts : public TTraceDisplay
{
public:
    explicit Parts(TDefaultWatchTracing &Watch)
        : q(Watch)
    {}

    // The display side of the engine.
    bool Shows(int Level) const override;
    void Show(std::string_view Line, bool Held) override;
    void TrimShown() override;
    void FinishDump(bool Shown) override;
    void ClearShown() override;

private:
    void Trim(TTraceLines &List) const;

    TDefaultWatchTracing &q;
};

TDefaultWatchTracing::TDefaultWatchTracing(QWidget *AOwner)
    : TTraceMemo(AOwner)
    , TTracerEngine(this, WatchTracer)
    , FParts(std::make_unique<Parts>(*this))
{
    // The engine base is built before FParts exists, so the display object is handed to it only
    // here.
    SetVariationParts(FParts.get());
    FTraceLevel = 0; // shows and logs only error and system records until set
    SetAlign(alClient);
    SetAppTitle(ApplicationTitle());
}

TDefaultWatchTracing::~TDefaultWatchTracing() = default;

TWatchTracing::~TWatchTracing() = default;

void TDefaultWatchTracing::SetWatchLevel(quint16 Value)
{
    // The change is noted before assigning, so WatchLevelChanged fires only on a new value, while
    // OnLevelChange and LevelChanged always fire.
    const bool changed = Value != FWatchLevel;
    FWatchLevel = Value;
    OnLevelChange(this);
    Q_EMIT LevelChanged();
    if (changed)
        Q_EMIT WatchLevelChanged(Value);
}

TTraceLinesModel *TDefaultWatchTracing::LinesModel()
{
    // The model is created on first call with the tracer as its parent.
    if (FLinesModel == nullptr)
        FLinesModel = new TTraceLinesModel(*this, this);
    return FLinesModel;
}

void TDefaultWatchTracing::SetAutoScroll(bool Value)
{
    if (Value == FAutoScroll)
        return;
    // Turning the setting on moves the held lines into the control in one update; turning it off
    // moves nothing, and Show then routes new lines to the hold list.
    if (Value) {
        Lines().BeginUpdate();
        Lines().AddStrings(FHoldLines);
        FHoldLines.Clear();
        Lines().EndUpdate();
    }
    FAutoScroll = Value;
    Q_EMIT AutoScrollChanged(Value);
}

bool TDefaultWatchTracing::Parts::Shows(int Level) const
{
    // A record is shown only if its level is not above WatchLevel, ShowTrace is on and VisibleFlag
    // holds.
    return Level <= static_cast<int>(q.FWatchLevel) && q.ShowTrace && q.VisibleFlag();
}

void TDefaultWatchTracing::Parts::Show(std::string_view Line, bool Held)
{
    (Held || !q.FAutoScroll ? q.FHoldLines : q.Lines()).Add(Line);
}

void TDefaultWatchTracing::Parts::Trim(TTraceLines &List) const
{
    // The oldest lines go first; for example, with LinesStored 100, a list of 103 lines loses its
    // first 3.
    while (List.Count() > q.LinesStored)
        List.Delete(0);
}

void TDefaultWatchTracing::Parts::TrimShown()
{
    // While AutoScroll is off, no lines reach the control, so only the hold list needs trimming.
    if (q.FAutoScroll) {
        q.Lines().BeginUpdate();
        Trim(q.Lines());
        q.Lines().EndUpdate();
    }
    Trim(q.FHoldLines);
}

// A dump collects its lines in the hold list and shows them in one batch.
void TDefaultWatchTracing::Parts::FinishDump(bool Shown)
{
    if (q.FAutoScroll) {
        q.Lines().BeginUpdate();
        // An unshown dump leaves its lines in the hold list, trimmed below.
        if (Shown) {
            q.Lines().AddStrings(q.FHoldLines);
            q.FHoldLines.Clear();
        }
        Trim(q.Lines());
        q.Lines().EndUpdate();
    }
    Trim(q.FHoldLines);
}

void TDefaultWatchTracing::Parts::ClearShown()
{
    q.Lines().Clear();
}

} // namespace Orbalog
