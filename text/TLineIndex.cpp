/*
 * Maps line numbers to byte offsets and back without storing every line start. Sparse checkpoints
 * (line, offset) arrive through Append or Publish, together with a TIndexState that holds the line
 * count, the last line end and the longest line. Between two checkpoints, Stretch rereads the
 * bytes through the reader given to SetReader and rescans them with TLineScanner. It caches the
 * decoded line starts in a small ring of stretches. Range and LineAt binary search the checkpoints
 * and fall back to a stretch. FLock guards all of this state.
 */
#include <Orbalog/private/TLineIndex.h>

#include <Orbalog/private/TFileReader.h>
#include <Orbalog/private/TLineScanner.h>

#include <algorithm>

namespace Orbalog {

using TextKernels::TCheckpoint;

void TLineIndex::SetReader(const TFileReader *Reader)
{
    std::lock_guard guard(FLock);
    FReader = Reader;
}

void TLineIndex::Clear()
{
    std::lock_guard guard(FLock);
    std::vector<TCheckpoint>{{0, 0}}.swap(FCheckpoints);
    FState = {};
    for (TStretch &stretch : FStretches)
        stretch = {};
    FLines.store(0, std::memory_order_release);
    FEnd.store(0, std::memory_order_release);
    FLongest.store(0, std::memory_order_relaxed);
    FStale.store(false, std::memory_order_release);
}

void TLineIndex::Append(const std::int64_t *Ends, std::size_t Count)
{
    std::lock_guard guard(FLock);
    for (std::size_t i = 0; i < Count; ++i)
        TextKernels::AddEnd(Ends[i], FState, FCheckpoints);
    FLongest.store(FState.Longest, std::memory_order_relaxed);
    FEnd.store(FState.LastEnd, std::memory_order_release);
    // Lines is released after End and Longest, so a thread that acquires the new count also sees
    // the end stored before it.
    FLines.store(FState.Lines, std::memory_order_release);
}

void TLineIndex::Publish(const std::vector<TCheckpoint> &Checkpoints, const TextKernels::TIndexState &State)
{
    std::lock_guard guard(FLock);
    // The caller's checkpoints are appended as they stand and the state is replaced whole, so they
    // must follow those already held.
    FCheckpoints.insert(FCheckpoints.end(), Checkpoints.begin(), Checkpoints.end());
    FState = State;
    FLongest.store(FState.Longest, std::memory_order_relaxed);
    FEnd.store(FState.LastEnd, std::memory_order_release);
    FLines.store(FState.Lines, std::memory_order_release);
}

TextKernels::TIndexState TLineIndex::State() const
{
    std::lock_guard guard(FLock);
    return FState;
}

const TLineIndex::TStretch *TLineIndex::Stretch(std::size_t Checkpoint) const
{
    const TCheckpoint &from = FCheckpoints[Checkpoint];
    const bool last = Checkpoint + 1 >= FCheckpoints.size();
    const std::int64_t endLine = last ? FState.Lines : FCheckpoints[Checkpoint + 1].Line;
    const std::int64_t end = last ? FState.LastEnd : FCheckpoints[Checkpoint + 1].Offset;
    // A cached stretch is matched by its checkpoint and its end line. The last stretch's end line
    // grows with the file, so an older copy of it is not reused.
    for (const TStretch &stretch : FStretches)
        if (stretch.Checkpoint == Checkpoint && stretch.EndLine == endLine)
            return &stretch;
    if (!FReader)
        return nullptr;
    // One byte more decides a CR at the stretch's end.
    const std::size_t length = std::size_t(end - from.Offset);
    if (FBuffer.size() < length + 1)
        FBuffer.resize(length + 1);
    const std::size_t got = FReader->ReadAt(from.Offset, FBuffer.data(), length + 1);
    FEnds.clear();
    bool intact = got >= length;
    if (intact) {
        const std::size_t consumed
            = TLineScanner::Scan(reinterpret_cast<const char *>(FBuffer.data()), got, from.Offset, FEnds);
        // The scanner holds back a final CR. When the file ends just after it and that CR is the
        // stretch's last byte, its line end is put back. Any end past the stretch, produced by the
        // extra byte, is dropped.
        if (consumed < got && from.Offset + std::int64_t(consumed) + 1 == end)
            FEnds.push_back(end); // a CR last in the file, which the index took as a line end
        while (!FEnds.empty() && FEnds.back() > end)
            FEnds.pop_back();
        // The rescan must give exactly the stretch's line count, with its last end on the next
        // checkpoint's offset. Otherwise the bytes no longer agree with the index, which is
        // flagged stale, and no stretch is returned.
        intact = std::int64_t(FEnds.size()) == endLine - from.Line && (FEnds.empty() || FEnds.back() == end);
    }
    if (!intact) {
        FStale.store(true, std::memory_order_release);
        return nullptr;
    }
    TStretch &stretch = FStretches[FNextStretch];
    FNextStretch = (FNextStretch + 1) % std::size(FStretches);
    stretch.Checkpoint = Checkpoint;
    stretch.EndLine = endLine;
    // Starts holds the checkpoint's offset and then every line end, so line k of the stretch runs
    // from Starts[k] to Starts[k+1].
    stretch.Starts.assign(1, from.Offset);
    stretch.Starts.insert(stretch.Starts.end(), FEnds.begin(), FEnds.end());
    return &stretch;
}

bool TLineIndex::Range(std::int64_t Line, std::int64_t &Start, std::int64_t &Next) const
{
    if (Line < 0 || Line >= Lines())
        return false;
    std::lock_guard guard(FLock);
    if (Line >= FState.Lines)
        return false;
    auto after = std::upper_bound(FCheckpoints.begin(), FCheckpoints.end(), Line,
                                  [](std::int64_t value, const TCheckpoint &point) { return value < point.Line; });
    const std::size_t at = std::size_t(after - FCheckpoints.begin()) - 1;
    if (after != FCheckpoints.end() && after->Line == Line + 1 && FCheckpoints[at].Line == Line) {
        Start = FCheckpoints[at].Offset;
        Next = after->Offset;
        return true;
    }
    const TStretch *stretch = Stretch(at);
    if (!stretch)
        return false;
    const std::size_t k = std::size_t(Line - FCheckpoints[at].Line);
    Start = stretch->Starts[k];
    Next = stretch->Starts[k + 1];
    return true;
}

std::int64_t TLineIndex::LineAt(std::int64_t Offset) const
{
    std::lock_guard guard(FLock);
    if (Offset >= FState.LastEnd)
        return FState.Lines;
    if (Offset <= 0)
        return 0;
    auto after = std::upper_bound(FCheckpoints.begin(), FCheckpoints.end(), Offset,
                                  [](std::int64_t value, const TCheckpoint &point) { return value < point.Offset; });
    const std::size_t at = std::size_t(after - FCheckpoints.begin()) - 1;
    if (after != FCheckpoints.end() && after->Line == FCheckpoints[at].Line + 1)
        return FCheckpoints[at].Line;
    const TStretch *stretch = Stretch(at);
    if (!stretch)
        return FCheckpoints[at].Line;
    // The first start after the offset, less one, gives the line. For example, with Starts {5000,
    // 5040, 5100} and offset 5050, the search finds index 2, so the result is the checkpoint's
    // line plus 1.
    auto next = std::upper_bound(stretch->Starts.begin() + 1, stretch->Starts.end(), Offset);
    return FCheckpoints[at].Line + std::int64_t(next - stretch->Starts.begin()) - 1;
}

std::size_t TLineIndex::MemoryBytes() const
{
    std::lock_guard guard(FLock);
    std::size_t bytes = FCheckpoints.capacity() * sizeof(TCheckpoint) + FBuffer.capacity() + FEnds.capacity() * 8;
    for (const TStretch &stretch : FStretches)
        bytes += stretch.Starts.capacity() * sizeof(std::int64_t);
    return bytes;
}

} // namespace Orbalog
