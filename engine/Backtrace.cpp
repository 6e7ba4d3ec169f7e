#include "TraceScratch.h"

#include <Orbalog/DateTime.h>
#include <Orbalog/private/TraceFormat.h>

#include <algorithm>
#include <cstring>

namespace Orbalog {

using namespace TraceFormat;

namespace {

constexpr std::uint64_t RingWord(std::size_t First, std::size_t Count)
{
    return std::uint64_t(First) << 32 | std::uint64_t(Count);
}

} // namespace

// A kept line is formatted straight into its slot of the ring, which has room
// for the longest one: keeping a record allocates nothing and copies the
// line once. The slots are the journal's when the log has one, so that the
// ring outlives a process killed outright.
void TTracerEnginePrivate::KeepForBacktrace(RecordText &Text)
{
    if (FBacktraceSize != q.BacktraceLines) [[unlikely]]
        SizeBacktrace();
    const std::size_t size = FBacktraceSize;
    std::size_t first = FBacktraceFirst, count = FBacktraceCount;
    if (count == size) {
        // The oldest goes before its slot is written over.
        first = first + 1 == size ? 0 : first + 1;
        --count;
        FBacktraceMirror->store(RingWord(first, count), std::memory_order_release);
    }
    std::size_t slot = first + count;
    if (slot >= size)
        slot -= size;
    char *at = FBacktraceSlots + slot * TJournal::BacktraceSlotSize;
    const auto length = static_cast<std::uint32_t>(BacktraceLineInto(at + 4, CurrentDateTimeText(), Text.Message()));
    std::memcpy(at, &length, 4);
    FBacktraceFirst = first;
    FBacktraceCount = count + 1;
    FBacktraceMirror->store(RingWord(first, count + 1), std::memory_order_release);
}

std::string_view TTracerEnginePrivate::KeptLine(std::size_t Index) const noexcept
{
    std::size_t slot = FBacktraceFirst + Index;
    if (slot >= FBacktraceSize)
        slot -= FBacktraceSize;
    const char *at = FBacktraceSlots + slot * TJournal::BacktraceSlotSize;
    std::uint32_t length = 0;
    std::memcpy(&length, at, 4);
    return {at + 4, std::min<std::size_t>(length, TJournal::BacktraceSlotSize - 4)};
}

// Room for BacktraceLines lines at once; a change of size drops what was kept.
void TTracerEnginePrivate::SizeBacktrace()
{
    FBacktraceSize = q.BacktraceLines;
    PlaceBacktrace();
}

// The ring's slots: the journal's, when the log has one that can take them,
// else memory of the tracer's own. Empty afterwards.
void TTracerEnginePrivate::PlaceBacktrace()
{
    FBacktraceFirst = 0;
    FBacktraceCount = 0;
    TJournal &journal = FTraceFile.Journal();
    const auto slotCount = static_cast<std::uint32_t>(FBacktraceSize);
    if (journal.IsOpen() && (journal.BacktraceSlots() == slotCount || journal.SizeBacktrace(slotCount))
        && slotCount != 0) {
        FBacktraceSlots = journal.BacktraceRegion();
        FBacktraceMirror = journal.BacktraceRingWord();
        FBacktraceHeap.reset();
        return;
    }
    if (journal.IsOpen() && journal.BacktraceSlots() != 0)
        journal.SizeBacktrace(0);
    FBacktraceMirror = &FBacktraceNoMirror;
    FBacktraceHeap = std::make_unique<char[]>(FBacktraceSize * TJournal::BacktraceSlotSize);
    FBacktraceSlots = FBacktraceHeap.get();
}

void TTracerEnginePrivate::EmptyBacktrace()
{
    FBacktraceFirst = 0;
    FBacktraceCount = 0;
    FTraceFile.Journal().BacktraceWritten();
    if (FBacktraceSize != q.BacktraceLines || FBacktraceSlots == nullptr)
        SizeBacktrace();
}

// The kept lines into the log, oldest first, between the block's begin and
// end lines; the ring is empty afterwards. The block has no record number and
// adds to the log's size estimate.
void TTracerEnginePrivate::WriteBacktrace()
{
    if (FBacktraceCount == 0)
        return;
    const std::size_t count = FBacktraceCount;
    // The journal's copy stays until the block is in the buffer; a kill in
    // between finds the block or the copy, not both.
    FTraceFile.Journal().BacktraceWriting(FTraceFile.End());
    std::string &line = CurrentScratch().Line;
    BacktraceBegin(line, static_cast<std::int32_t>(count));
    WriteBacktraceLine(line);
    qint64 bytes = static_cast<qint64>(line.size() + BacktraceEndLine.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view kept = KeptLine(i);
        WriteBacktraceLine(kept);
        bytes += static_cast<qint64>(kept.size());
    }
    WriteBacktraceLine(BacktraceEndLine);
    FBacktraceFirst = 0;
    FBacktraceCount = 0;
    FTraceFile.Journal().BacktraceWritten();
    Grow(bytes);
    BacktraceWritten();
}

// At a crash, before the log's buffer goes out: the newest kept lines that
// the buffer has room for, as one block. Only when the crash happens on the
// tracer's own thread, which then writes nothing else meanwhile; the ring is
// read as it stands, with no call that is not async-signal-safe.
void TTracerEnginePrivate::WriteBacktraceAtCrash(void *Engine, TTextFile &File) noexcept
{
    TTracerEnginePrivate &d = *static_cast<TTracerEnginePrivate *>(Engine);
    if (d.FOwnerTag.load(std::memory_order_relaxed) != CurrentThreadTag())
        return;
    const std::size_t count = d.FBacktraceCount;
    if (count == 0 || count > d.FBacktraceSize || d.FBacktraceSlots == nullptr)
        return;
    const auto kept = [&](std::size_t i) { return d.KeptLine(i); };
    const std::size_t room = File.RoomAtCrash();
    std::size_t need = BacktraceBeginText(static_cast<std::int32_t>(count)).Length + BacktraceEndLine.size() + 4;
    std::size_t take = 0;
    while (take < count && need + kept(count - 1 - take).size() + 2 <= room) {
        need += kept(count - 1 - take).size() + 2;
        ++take;
    }
    if (take == 0)
        return;
    File.Journal().BacktraceWriting(File.End());
    File.PutAtCrash(BacktraceBeginText(static_cast<std::int32_t>(take)).View());
    for (std::size_t i = count - take; i < count; ++i)
        File.PutAtCrash(kept(i));
    File.PutAtCrash(BacktraceEndLine);
    File.Journal().BacktraceWritten();
    d.FBacktraceCount = 0;
}

} // namespace Orbalog
