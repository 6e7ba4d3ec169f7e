#pragma once
// A pass over a document's lines in steps of a few MiB, as the passes that
// look at every line (the matching-lines filter, the filters that keep or
// hide lines) make it: a line cut by a step's end is carried to the next.

#include <Orbalog/private/TFileReader.h>
#include <Orbalog/private/TextKernels.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Orbalog::LineSteps {

// The end of a line's text: before its CR LF, LF or CR.
inline std::size_t ContentEnd(const unsigned char *Data, std::size_t Start, std::size_t Next)
{
    if (Next > Start && Data[Next - 1] == '\n')
        --Next;
    if (Next > Start && Data[Next - 1] == '\r')
        --Next;
    return Next;
}

// Reads the lines of [Position, Limit) in steps of Step bytes into Buffer.
// Each whole line (and at Limit the last one, also without its end) goes to
// Line(Data, Start, ContentEnd, Offset): its bytes Data[Start, ContentEnd)
// and its offset in the file; Line answers false to end the step early (a
// cancel it noticed). After each step, AfterStep(Got, Next) with the bytes
// read and the offset at which the line carried over begins. Answers that
// offset once Limit is reached, Cancel is set or the file ends early.
template<class LineFn, class StepFn>
std::int64_t ReadLines(const TFileReader &Reader, std::int64_t Position, std::int64_t Limit, std::size_t Step,
                       const std::atomic<bool> &Cancel, std::vector<unsigned char> &Buffer, LineFn &&Line,
                       StepFn &&AfterStep)
{
    const TextKernels::TKernels &kernels = TextKernels::Kernels();
    std::size_t kept = 0;
    while (Position < Limit && !Cancel.load(std::memory_order_relaxed)) {
        const std::size_t want = std::size_t(std::min<std::int64_t>(std::int64_t(Step), Limit - Position));
        if (Buffer.size() < kept + want + 1)
            Buffer.resize(kept + want + 1);
        const std::size_t got = Reader.ReadAt(Position, Buffer.data() + kept, want);
        if (got == 0)
            break;
        Position += std::int64_t(got);
        const bool last = Position >= Limit;
        const std::size_t length = kept + got;
        std::size_t from = 0;
        for (;;) {
            std::size_t next = kernels.NextEnd(Buffer.data(), from, length);
            if (next == 0 || (!last && next == length && Buffer[length - 1] == '\r')) {
                if (last && from < length)
                    next = length; // the last line, without an end
                else
                    break;
            }
            const bool goOn = Line(Buffer.data(), from, ContentEnd(Buffer.data(), from, next),
                                   Position - std::int64_t(length) + std::int64_t(from));
            from = next;
            if (from >= length || !goOn)
                break;
        }
        kept = length - from;
        std::memmove(Buffer.data(), Buffer.data() + from, kept);
        AfterStep(got, Position - std::int64_t(kept));
    }
    return Position - std::int64_t(kept);
}

} // namespace Orbalog::LineSteps
