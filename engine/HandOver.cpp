// Records from any thread, and the work posted to the tracer's thread.
//
// A tracer belongs to the thread that created it (or the one it was moved
// to). Everything that touches the files, the counters, the events and the
// display happens there. Trace and TraceBuffer called on another thread do
// the part that can fail for the caller (formatting the message, checking
// the buffer) there, copy what the record needs, and queue it; the tracer's
// thread writes the queue, in order, when its event loop next turns or when
// it traces itself, whichever comes first. Records of one thread thus keep
// their order; records of different threads interleave by hand-over.
//
// The same posted work flushes what the tracer's own records left in the
// buffers, once per event-loop turn.

#include "TraceScratch.h"
#include "TracerAgent.h"

#include <Orbalog/DateTime.h>
#include <Orbalog/Exception.h>

#include <QCoreApplication>
#include <QThread>

#include <utility>

namespace Orbalog {

namespace {

constexpr std::size_t HugeRecord = 64 * 1024;

// The record a thread fills before it hands it over. Its texts keep their
// room, and so do the queue's slots it is copied into, so that a thread that
// traces steadily allocates nothing.
TTracerEnginePrivate::HandedRecord &CallerRecord()
{
    static thread_local TTracerEnginePrivate::HandedRecord record;
    return record;
}

} // namespace

bool TTracerEnginePrivate::OnOwnThread()
{
    const void *tag = CurrentThreadTag();
    const void *owner = FOwnerTag.load(std::memory_order_acquire);
    if (owner != nullptr)
        return owner == tag;
    // The tracer has moved to another thread; the first call made there
    // learns which one it is.
    if (QThread::currentThread() != FAgent->thread())
        return false;
    FOwnerTag.store(tag, std::memory_order_release);
    return true;
}

void TTracerEnginePrivate::TraceFromAnywhere(int Level, std::string_view Fmt, FormatArgs Args)
{
    if (OnOwnThread()) {
        CatchUp();
        Trace(Level, Fmt, Args);
        return;
    }
    if (!FActive.load(std::memory_order_acquire))
        return;
    HandedRecord &record = CallerRecord();
    record.Dump = false;
    record.Level = Level;
    record.Name.clear();
    record.Bytes.clear();
    record.Message.clear();
    FormatTo(record.Message, Fmt, Args); // a misfit raises here, to this caller
    HandOver(record);
}

void TTracerEnginePrivate::TraceBufferFromAnywhere(int Level, std::string_view Caption, std::string_view BufferName,
                                                   const void *Buffer, qint32 FromIndex, qint32 ToIndex,
                                                   qint32 MarkIndex)
{
    const auto *bytes = static_cast<const unsigned char *>(Buffer);
    if (OnOwnThread()) {
        CatchUp();
        TraceBuffer(Level, Caption, BufferName, bytes, Buffer, FromIndex, ToIndex, MarkIndex);
        return;
    }
    if (!FActive.load(std::memory_order_acquire))
        return;
    if (bytes == nullptr && ToIndex >= 0)
        throw ERangeError("TraceBuffer: no buffer to dump up to index " + std::to_string(ToIndex) + " of "
                          + std::string(BufferName));
    HandedRecord &record = CallerRecord();
    record.Dump = true;
    record.Level = Level;
    record.Message.assign(Caption);
    record.Name.assign(BufferName);
    // The caller's buffer is only sure to live as long as this call.
    if (ToIndex >= 0)
        record.Bytes.assign(reinterpret_cast<const char *>(bytes), static_cast<std::size_t>(ToIndex) + 1);
    else
        record.Bytes.clear();
    record.Address = Buffer;
    record.FromIndex = FromIndex;
    record.ToIndex = ToIndex;
    record.MarkIndex = MarkIndex;
    HandOver(record);
}

// Queues a copy of the record (into a slot that keeps the room of the
// records it held before) and makes sure the tracer's thread will come for it.
// With a journal the record is kept there too until it is written, so that a
// process killed meanwhile loses it not: the journal's region takes it under
// the same lock, in the same order.
void TTracerEnginePrivate::HandOver(HandedRecord &Record)
{
    Record.Time = Now();
    {
        const std::lock_guard<std::mutex> lock(FQueueMutex);
        Record.Sequence = ++FHandedSequence;
        if (TJournal &journal = FTraceFile.Journal(); journal.IsOpen()) {
            TJournalHanded kept;
            kept.Sequence = Record.Sequence;
            kept.Time = Record.Time;
            kept.Level = Record.Level;
            kept.Dump = Record.Dump;
            kept.Message = Record.Message;
            kept.Name = Record.Name;
            kept.Bytes = Record.Bytes;
            kept.Address = reinterpret_cast<std::uintptr_t>(Record.Address);
            kept.FromIndex = Record.FromIndex;
            kept.ToIndex = Record.ToIndex;
            kept.MarkIndex = Record.MarkIndex;
            journal.PutHanded(kept);
        }
        if (FIncomingCount == FIncoming.size())
            FIncoming.emplace_back();
        FIncoming[FIncomingCount++] = Record;
        FFastTag.store(nullptr, std::memory_order_relaxed);
    }
    PostWork();
}

// On the tracer's thread: writes what other threads handed over, in the order
// it came. A record that fails there has no caller left to raise to; the
// first such failure is kept and raised to the next record traced on this
// thread (or CommitTrace).
void TTracerEnginePrivate::TakeHandedOver()
{
    if (FTaking)
        return; // a handler of a record being written traced in turn
    FTaking = true;
    std::size_t count = 0;
    {
        const std::lock_guard<std::mutex> lock(FQueueMutex);
        std::swap(FIncoming, FTaken);
        count = std::exchange(FIncomingCount, 0);
        if (!FFailure)
            FFastTag.store(FOwnerTag.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    for (std::size_t i = 0; i < count; ++i) {
        HandedRecord &record = FTaken[i];
        // The journal learns where the record begins, then that it is in:
        // a kill in between finds it in the buffer or in the region, once.
        FTraceFile.Journal().HandedPending(record.Sequence, FTraceFile.End());
        try {
            WriteHandedOver(record);
        } catch (...) {
            KeepFailure(std::current_exception());
        }
        FTraceFile.Journal().HandedTaken(record.Sequence);
        // A slot keeps the room of ordinary records, not that of a huge one.
        if (record.Message.capacity() > HugeRecord)
            std::string().swap(record.Message);
        if (record.Bytes.capacity() > HugeRecord)
            std::string().swap(record.Bytes);
    }
    FTaking = false;
}

void TTracerEnginePrivate::WriteHandedOver(HandedRecord &Record)
{
    if (Record.Dump) {
        TraceBuffer(Record.Level, Record.Message, Record.Name,
                    reinterpret_cast<const unsigned char *>(Record.Bytes.data()), Record.Address, Record.FromIndex,
                    Record.ToIndex, Record.MarkIndex);
        return;
    }
    if (!FFilesOpen || !Begin(Record.Level))
        return;
    ScratchScope scope(*this);
    RecordText text(CurrentScratch(), Record.Message);
    TraceMessage(Record.Level, text);
}

// The tracer's own call when it cannot go straight to work.
void TTracerEnginePrivate::CatchUp()
{
    TakeHandedOver();
    if (!FFailure)
        return;
    std::exception_ptr failure = std::exchange(FFailure, nullptr);
    ResumeFastPath();
    std::rethrow_exception(failure);
}

void TTracerEnginePrivate::KeepFailure(std::exception_ptr Failure)
{
    if (!FFailure)
        FFailure = std::move(Failure);
    const std::lock_guard<std::mutex> lock(FQueueMutex);
    FFastTag.store(nullptr, std::memory_order_relaxed);
}

void TTracerEnginePrivate::ResumeFastPath()
{
    const std::lock_guard<std::mutex> lock(FQueueMutex);
    if (FIncomingCount == 0 && !FFailure)
        FFastTag.store(FOwnerTag.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

// One posted event at a time, whoever asks: it is the end of the present
// event-loop turn for the tracer's thread.
void TTracerEnginePrivate::PostWork()
{
    if (FWorkPosted.exchange(true, std::memory_order_acq_rel))
        return;
    // At the normal priority, in the order of posting: the work comes right
    // after the events posted before it, and no flood of others delays it.
    QCoreApplication::postEvent(FAgent.get(), TWorkEvent::Make());
}

void TTracerEnginePrivate::DoPostedWork()
{
    FWorkPosted.store(false, std::memory_order_release);
    TakeHandedOver();
    if (!FFilesOpen)
        return;
    if (Observed()) [[unlikely]]
        NotifyFlushed();
    try {
        if (FTraceFile.IsOpen())
            FTraceFile.Flush();
        if (FErrorFile.IsOpen())
            FErrorFile.Flush();
    } catch (...) {
        KeepFailure(std::current_exception());
    }
}

// Called on the old thread before a move: no thread is the tracer's until
// the first call on the new one says so.
void TTracerEnginePrivate::ThreadChanging()
{
    FTimes = nullptr; // the new thread's separator texts from now on
    const std::lock_guard<std::mutex> lock(FQueueMutex);
    FOwnerTag.store(nullptr, std::memory_order_release);
    FFastTag.store(nullptr, std::memory_order_relaxed);
}

} // namespace Orbalog
