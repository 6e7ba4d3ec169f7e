#pragma once
// The compact index of a file's line starts. It keeps only checkpoints: the
// start of every 128th line, and sooner where lines are long (see
// TextKernels::CheckLines and CheckSpan), sixteen bytes each, so a file of
// typical log lines costs about an eighth of a byte per line. A line between
// checkpoints is found by reading its stretch of the file back (at most
// 96 KiB, or one long line whose both ends are checkpoints) and finding the
// line ends in it again; the last stretches read are kept.
//
// One thread appends while others look lines up; every operation takes the
// index's own lock for a short, bounded time. When the bytes read back no
// longer hold the lines the index expects (the file was rewritten), the line
// is reported missing and the index says it is stale.

#include <Orbalog/OrbalogCoreExport.h>
#include <Orbalog/private/TextKernels.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Orbalog {

class TFileReader;

class ORBALOG_CORE_EXPORT TLineIndex
{
public:
    TLineIndex() = default;
    TLineIndex(const TLineIndex &) = delete;
    TLineIndex &operator=(const TLineIndex &) = delete;

    // The file the lines are read back from; none means only lines that
    // start at a checkpoint and end at the next can be looked up.
    void SetReader(const TFileReader *Reader);
    void Clear();

    // Adds the lines that end at each of Ends (the offset just past a line's
    // terminator, which is where the next line starts), in increasing order
    // and after End().
    void Append(const std::int64_t *Ends, std::size_t Count);
    // Takes what a scan found: the checkpoints it added and its state after.
    void Publish(const std::vector<TextKernels::TCheckpoint> &Checkpoints, const TextKernels::TIndexState &State);

    // Lines whose end is known; they cover the bytes [0, End()).
    std::int64_t Lines() const noexcept { return FLines.load(std::memory_order_acquire); }
    std::int64_t End() const noexcept { return FEnd.load(std::memory_order_acquire); }
    std::int64_t LongestLine() const noexcept { return FLongest.load(std::memory_order_relaxed); }
    TextKernels::TIndexState State() const;

    // The bytes [Start, Next) of a known line, its terminator included.
    // Returns false for a line that is not (yet) in the index, or that the
    // file no longer holds where the index has it.
    bool Range(std::int64_t Line, std::int64_t &Start, std::int64_t &Next) const;

    // The line that holds byte Offset; Lines() for an offset at or past End().
    std::int64_t LineAt(std::int64_t Offset) const;

    // Bytes the index holds in memory.
    std::size_t MemoryBytes() const;
    // Whether a line read back did not match the index.
    bool IsStale() const noexcept { return FStale.load(std::memory_order_acquire); }

private:
    // The line starts between two checkpoints, as last read back.
    struct TStretch
    {
        std::size_t Checkpoint = SIZE_MAX;
        std::int64_t EndLine = -1;
        std::vector<std::int64_t> Starts; // line starts, then the end of the last line
    };

    const TStretch *Stretch(std::size_t Checkpoint) const;

    mutable std::mutex FLock;
    const TFileReader *FReader = nullptr;
    std::vector<TextKernels::TCheckpoint> FCheckpoints{{0, 0}};
    TextKernels::TIndexState FState;
    mutable TStretch FStretches[2];
    mutable std::size_t FNextStretch = 0;
    mutable std::vector<unsigned char> FBuffer;
    mutable std::vector<std::int64_t> FEnds;
    std::atomic<std::int64_t> FLines{0};
    std::atomic<std::int64_t> FEnd{0};
    std::atomic<std::int64_t> FLongest{0};
    mutable std::atomic<bool> FStale{false};
};

} // namespace Orbalog
