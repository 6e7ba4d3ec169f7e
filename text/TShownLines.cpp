/*
 * Keeps the list of file lines a view shows under its filter rules. With no usable rule, every
 * line is shown and an index equals its line number. Otherwise a pass run by FTask reads complete
 * lines from FPosition up to the document's indexed end and tests each one. It hands the matches
 * over through FFound under FLock, and Take, on this object's thread, moves them into FShown. An
 * unfinished last line is tested apart and appears after the list. Document growth starts a new
 * pass or waits for the running one, whose finish launches the next.
 */
#include <Orbalog/private/TShownLines.h>

#include <Orbalog/private/LineSteps.h>

#include <Orbalog/private/TFileReader.h>
#include <Orbalog/private/TLineFilter.h>
#include <Orbalog/private/TTextDocument.h>
#include <Orbalog/private/TTextSearch.h>
#include <Orbalog/private/TextKernels.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace Orbalog {

namespace {

// Each read of the pass covers 4 MiB.
constexpr std::size_t Step = std::size_t(4) << 20;

using LineSteps::ContentEnd;

} // namespace

TShownLines::TShownLines(TTextDocument &Document, QObject *Parent)
    : QObject(Parent)
    , FDocument(Document)
{
    // Matches found so far are taken on each progress tick of the pass.
    connect(&FTask, &TSearchTask::Progress, this, [this] {
        if (Take())
            Q_EMIT Changed(false);
    });
    connect(&FDocument, &TTextDocument::Grown, this, &TShownLines::OnGrown);
    connect(&FDocument, &TTextDocument::Progress, this, &TShownLines::OnGrown);
    connect(&FDocument, &TTextDocument::Settled, this, &TShownLines::OnGrown);
    // The pass reads through the document's file: it must be over before the
    // document opens the file afresh.
    connect(&FDocument, &TTextDocument::AboutToReload, this, [this] { FTask.Cancel(); });
    connect(&FDocument, &TTextDocument::Reloaded, this, &TShownLines::Restart);
}

TShownLines::~TShownLines()
{
    FTask.Cancel();
}

void TShownLines::SetRules(const QList<TLineFilterRule> &Rules)
{
    FTask.Cancel();
    FRules = Rules;
    FError.clear();
    FCompiled.clear();
    FHasKeeping = false;
    // Hiding rules first: one of them is enough to decide a line.
    for (const bool hide : {true, false}) {
        for (const TLineFilterRule &rule : Rules) {
            if (!rule.Enabled || rule.Hide != hide)
                continue;
            TRule compiled;
            QString error;
            const TFilterOptions options{rule.Text, rule.MatchCase, rule.WholeWord, rule.RegularExpression};
            // A rule that fails to compile is skipped, and only the first error is kept.
            if (!TLineFilter::Compile(options, compiled.Search, compiled.Expression, error)) {
                if (FError.isEmpty())
                    FError = error;
                continue;
            }
            compiled.RegularExpression = rule.RegularExpression;
            compiled.Hide = rule.Hide;
            FHasKeeping = FHasKeeping || !rule.Hide;
            FCompiled.push_back(std::move(compiled));
        }
    }
    // Rules that are all disabled or broken leave the filter inactive, so every line is shown.
    FActive = !FCompiled.empty();
    Restart();
}

void TShownLines::Restart()
{
    FTask.Cancel();
    FShown.clear();
    FShown.shrink_to_fit();
    FTailShown = false;
    FTailLine = -1;
    {
        std::lock_guard lock(FLock);
        FFound.clear();
        FFoundTail = -1;
    }
    FPosition = 0;
    FLine = 0;
    FTailChecked = 0;
    FPending = false;
    FSettled = false;
    Q_EMIT Changed(true);
    // Without rules, only the settled state needs tracking, and only once the document is counted.
    if (FActive)
        Launch();
    else if (FDocument.IsCounted())
        OnGrown();
}

std::int64_t TShownLines::Count() const noexcept
{
    if (!FActive)
        return FDocument.Lines();
    return std::int64_t(FShown.size()) + (FTailShown ? 1 : 0);
}

std::int64_t TShownLines::FileLine(std::int64_t Index) const noexcept
{
    if (Index < 0 || Index >= Count())
        return -1;
    if (!FActive)
        return Index;
    return Index < std::int64_t(FShown.size()) ? std::int64_t(FShown[std::size_t(Index)]) : FTailLine;
}

std::int64_t TShownLines::IndexOf(std::int64_t Line) const noexcept
{
    if (!FActive)
        return std::clamp<std::int64_t>(Line, 0, Count());
    if (Line <= 0)
        return 0;
    // FShown holds 32-bit line numbers, so any larger line lies past every listed one.
    if (Line > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
        return Count();
    const std::int64_t at = std::lower_bound(FShown.begin(), FShown.end(), std::uint32_t(Line)) - FShown.begin();
    // The unfinished last line follows the list.
    return at == std::int64_t(FShown.size()) && FTailShown && FTailLine < Line ? at + 1 : at;
}

void TShownLines::OnGrown()
{
    if (!FActive) {
        if (FDocument.IsCounted() && !FSettled) {
            FSettled = true;
            Q_EMIT Settled();
        } else if (!FDocument.IsCounted()) {
            FSettled = false;
        }
        return;
    }
    // A running pass is not restarted. Launch, called when that pass finishes, picks up the
    // growth.
    if (FTask.IsRunning())
        FPending = true;
    else
        Launch();
}

bool TShownLines::Launch()
{
    // Complete lines go into the list; a last line without its end yet is
    // looked at apart, and again once it is complete.
    const std::int64_t limit = FDocument.IndexedEnd();
    const std::int64_t tail = FDocument.IsCounted() ? FDocument.Size() : limit;
    FPending = false;
    // There is nothing to do when no complete line is left and no tail bytes lie past those
    // already checked.
    if (limit <= FPosition && tail <= std::max(limit, FTailChecked)) {
        if (FDocument.IsCounted() && !FSettled) {
            // Settled: the list takes no more than it holds.
            FShown.shrink_to_fit();
            FSettled = true;
            Q_EMIT Settled();
        }
        return false;
    }
    FSettled = false;
    // The total is the bytes left, complete lines and tail together. The finishing step takes the
    // last matches and launches again, so passes chain until nothing is left.
    FTask.Run(
        tail - FPosition, [this, limit, tail] { Work(limit, tail); },
        [this] {
            if (Take())
                Q_EMIT Changed(false);
            Launch();
        });
    return true;
}

bool TShownLines::Take()
{
    std::lock_guard lock(FLock);
    bool changed = !FFound.empty();
    if (changed && FShown.capacity() < FShown.size() + FFound.size()) {
        // Grown by half rather than doubled: the list is most of what a
        // filtered view costs.
        FShown.reserve(std::max(FShown.size() + FFound.size(), FShown.size() + FShown.size() / 2));
    }
    FShown.insert(FShown.end(), FFound.begin(), FFound.end());
    FFound.clear();
    // FFoundTail is -1 when there is no new verdict, 0 when the tail is hidden and 1 when it is
    // shown. The tail is the line after the last complete line read.
    if (FFoundTail >= 0) {
        const bool shown = FFoundTail == 1;
        changed = changed || shown != FTailShown || (shown && FTailLine != FLine);
        FTailShown = shown;
        FTailLine = FLine;
        FFoundTail = -1;
    }
    return changed;
}

bool TShownLines::LineShown(const unsigned char *Data, std::size_t Length)
{
    const char *text = reinterpret_cast<const char *>(Data);
    for (TRule &rule : FCompiled) {
        // A rule matches when its Search, if any, finds the text and, for an expression, the
        // expression also matches the line decoded as UTF-8. The first matching rule decides, and
        // since hiding rules come first, any match among them hides the line. A line that no rule
        // matches is shown only when there are no keeping rules.
        bool matches = !rule.Search || rule.Search->FindIn(text, Length, 0, Length, false) >= 0;
        if (matches && rule.RegularExpression)
            matches = rule.Expression.match(QString::fromUtf8(text, qsizetype(Length))).hasMatch();
        if (matches)
            return !rule.Hide;
    }
    return !FHasKeeping;
}

void TShownLines::Work(std::int64_t Limit, std::int64_t Tail)
{
    const TFileReader &reader = FDocument.Reader();
    const std::atomic<bool> &cancel = FTask.CancelFlag();
    std::atomic<std::int64_t> &done = FTask.DoneCounter();
    std::vector<std::uint32_t> found;
    std::vector<unsigned char> buffer;
    auto handOver = [&] {
        std::lock_guard lock(FLock);
        FFound.insert(FFound.end(), found.begin(), found.end());
        found.clear();
    };

    // Position and line count advance per chunk, in the second callback, so a pass leaves
    // FPosition and FLine at the last chunk it handed over.
    std::int64_t line = FLine;
    LineSteps::ReadLines(
        reader, FPosition, Limit, Step, cancel, buffer,
        [&](const unsigned char *Data, std::size_t Start, std::size_t End, std::int64_t) {
            // File lines past the 32-bit range are not listed.
            if (LineShown(Data + Start, End - Start) && line <= std::int64_t(std::numeric_limits<std::uint32_t>::max()))
                found.push_back(std::uint32_t(line));
            ++line;
            return true;
        },
        [&](std::size_t Got, std::int64_t Next) {
            done.fetch_add(std::int64_t(Got), std::memory_order_relaxed);
            handOver();
            FPosition = Next;
            FLine = line;
        });

    int tailShown = 0;
    // The tail is tested only when this pass read every complete line and was not cancelled.
    // FTailChecked keeps Launch from testing the same tail again.
    if (Tail > Limit && FPosition == Limit && !cancel.load()) {
        // Read whole: a tail is what was written since the last line end.
        std::vector<unsigned char> text(std::size_t(Tail - Limit));
        text.resize(reader.ReadAt(Limit, text.data(), text.size()));
        tailShown = LineShown(text.data(), ContentEnd(text.data(), 0, text.size())) ? 1 : 0;
        FTailChecked = Tail;
    }
    std::lock_guard lock(FLock);
    FFoundTail = tailShown;
}

} // namespace Orbalog
