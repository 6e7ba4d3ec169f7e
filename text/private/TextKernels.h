#pragma once
// The byte loops under the viewer's text layer: finding line ends for the
// index, counting them, and finding search candidates. Each comes in a build
// for the machine's vector unit (AVX2 where the processor has it, SSE2
// otherwise), chosen once at run time.
//
// A line ends at LF, at CR LF (the LF ends it) and at a lone CR.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orbalog::TextKernels {

// A point where a line begins: its number (from 0) and its offset.
struct TCheckpoint
{
    std::int64_t Line;
    std::int64_t Offset;
};

// The index keeps a checkpoint every CheckLines lines, and sooner where lines
// are long: a line start lies less than CheckSpan bytes after its checkpoint,
// and a line of more than half that begins at a checkpoint of its own. So the
// lines between two checkpoints are one long line or fit in 1.5 CheckSpan.
constexpr std::int64_t CheckLines = 128;
constexpr std::int64_t CheckSpan = 64 * 1024;

struct TIndexState
{
    std::int64_t Lines = 0; // line ends seen
    std::int64_t LastEnd = 0; // offset just past the last line end
    std::int64_t Longest = 0; // the longest line so far, terminator included
    std::int64_t CheckLine = 0;
    std::int64_t CheckOffset = 0;
};

// Takes the line end at offset End into State (checkpoints into Out).
void AddEnd(std::int64_t End, TIndexState &State, std::vector<TCheckpoint> &Out);

struct TProbe
{
    int Offset = 0;
    int Pairs = 0;
    // A byte b passes when (b | Or[k]) == Value[k] for some k < Pairs.
    unsigned char Or[4] = {};
    unsigned char Value[4] = {};
};

using TCandidate = bool (*)(void *Context, std::size_t At);

struct TKernels
{
    // Takes the line ends in Data[From, To) into State, Data being the bytes
    // at file offset Base, Length of them readable. Returns where the scan
    // stopped: To, or To - 1 when a CR there waits for the byte after it
    // (To == Length).
    std::size_t (*Index)(const unsigned char *Data, std::size_t From, std::size_t To, std::size_t Length,
                         std::int64_t Base, TIndexState &State, std::vector<TCheckpoint> &Out);
    // The line ends in Data[From, To); a CR at To - 1 counts unless Data[To]
    // is readable and LF.
    std::int64_t (*Count)(const unsigned char *Data, std::size_t From, std::size_t To, std::size_t Length);
    // The position just past the first line end at or after From, or 0 when
    // Data[From, Length) holds none (a CR last counts as one).
    std::size_t (*NextEnd)(const unsigned char *Data, std::size_t From, std::size_t Length);
    // Calls Candidate for each At in [From, To), in order, where both probes
    // pass (Data[At + Offset] readable for each); false once it said stop.
    bool (*Probe)(const unsigned char *Data, std::size_t From, std::size_t To, const TProbe &First,
                  const TProbe &Second, TCandidate Candidate, void *Context);
};

const TKernels &Kernels() noexcept;
// The portable build, for tests that compare the two.
const TKernels &PortableKernels() noexcept;

} // namespace Orbalog::TextKernels
