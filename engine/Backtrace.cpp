#include "TraceScratch.h"

#include <Orbalog/DateTime.h>
#include <Orbalog/private/TraceFormat.h>

namespace Orbalog {

using namespace TraceFormat;

// A kept line is formatted into its slot of the ring, which already has room
// for the longest one: keeping a record allocates nothing.
void TTracerEnginePrivate::KeepForBacktrace(RecordText &Text)
{
    if (FBacktrace.size() != q.BacktraceLines) [[unlikely]]
        SizeBacktrace();
    const std::size_t size = FBacktrace.size();
    std::size_t slot = FBacktraceFirst + FBacktraceCount;
    if (slot >= size)
        slot -= size;
    const std::string_view message = Text.Message();
    BacktraceLine(FBacktrace[slot], CurrentDateTimeText(), message);
    FTraceFile.Journal().KeepBacktraceLine(FBacktrace[slot]);
    if (FBacktraceCount < size)
        ++FBacktraceCount;
    else if (++FBacktraceFirst == size)
        FBacktraceFirst = 0;
}

// Takes the ring's memory for BacktraceLines lines at once; a change of size
// drops what was kept.
void TTracerEnginePrivate::SizeBacktrace()
{
    FBacktraceFirst = 0;
    FBacktraceCount = 0;
    FBacktrace.resize(q.BacktraceLines);
    FBacktrace.shrink_to_fit();
    // A kept line is cut after it was put together, which may pass the limit
    // by the rest of one character.
    for (std::string &line : FBacktrace)
        line.reserve(BacktraceLineLimit + 4);
    SizeJournalBacktrace();
}

// The journal keeps a copy of the ring, slot for slot, so that a process
// killed outright leaves it for the next start.
void TTracerEnginePrivate::SizeJournalBacktrace()
{
    TJournal &journal = FTraceFile.Journal();
    if (journal.IsOpen() && journal.BacktraceSlots() != FBacktrace.size())
        journal.SizeBacktrace(static_cast<std::uint32_t>(FBacktrace.size()));
}

void TTracerEnginePrivate::EmptyBacktrace()
{
    FBacktraceFirst = 0;
    FBacktraceCount = 0;
    FTraceFile.Journal().BacktraceWritten();
    if (FBacktrace.size() != q.BacktraceLines)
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
    const std::size_t first = FBacktraceFirst;
    FBacktraceFirst = 0;
    FBacktraceCount = 0;
    // The journal's copy stays until the block is in the buffer; a kill in
    // between finds the block or the copy, not both.
    FTraceFile.Journal().BacktraceWriting(FTraceFile.End());
    std::string &line = CurrentScratch().Line;
    BacktraceBegin(line, static_cast<std::int32_t>(count));
    WriteBacktraceLine(line);
    qint64 bytes = static_cast<qint64>(line.size() + BacktraceEndLine.size());
    const std::size_t size = FBacktrace.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string &kept = FBacktrace[(first + i) % size];
        WriteBacktraceLine(kept);
        bytes += static_cast<qint64>(kept.size());
    }
    WriteBacktraceLine(BacktraceEndLine);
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
    const std::size_t size = d.FBacktrace.size();
    const std::size_t count = d.FBacktraceCount;
    if (count == 0 || count > size)
        return;
    const auto kept
        = [&](std::size_t i) -> const std::string & { return d.FBacktrace[(d.FBacktraceFirst + i) % size]; };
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
