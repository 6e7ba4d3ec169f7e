#pragma once
// The hand-off between a tracer's thread and the forwarder's: the records in
// a ring of bytes (one writer, one reader, no lock), the runs of the log they
// belong to (under a lock: runs are rare), and a wake-up for the reader.
//
// The ring holds what the reader has not taken yet, within a bound. When a
// record's text finds no room, only its header goes in (its number, level,
// time and where it ends in the log): the reader takes the text from the log.
// When not even that finds room, the record is left out and its run notes how
// far records were left out: the reader takes them from the log whole. Once
// text has found no room, headers alone go in until half the ring is free
// again, so the reader goes to the log once for a stretch, not for every
// other record. Internal to Orbalog::Forward.

#include "WakeFence.h"

#include <Orbalog/private/TFileReader.h>
#include <Orbalog/private/WakeEvent.h>

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace Orbalog {

// The header of a record in the ring; its text follows.
struct TQueuedRecord
{
    static constexpr std::uint32_t DumpFlag = 1;
    static constexpr std::uint32_t TextOnDisk = 2;
    // Not a record: a backtrace block lies in the log before the record
    // numbered Number, up to LogEnd; the reader takes its lines from the log.
    static constexpr std::uint32_t BacktraceFlag = 4;

    std::uint32_t Size = 0; // of the entry, header included, a multiple of 8; 0 marks the ring's unused end
    std::uint32_t Run = 0;
    std::int32_t Number = 0;
    std::int32_t Level = 0;
    std::int64_t Micros = 0; // the record's time, UTC
    std::int64_t LogEnd = 0; // where the record ends in its run's file
    std::uint32_t TextLength = 0;
    std::uint32_t Flags = 0;

    std::string_view Text() const { return {reinterpret_cast<const char *>(this + 1), TextLength}; }
};
static_assert(sizeof(TQueuedRecord) % 8 == 0);

// One writer, one reader. The writer fills an entry in place and publishes
// it (each record: an application may trace and then block without an event
// loop); it looks at the reader's position only when room runs short, so the
// line the reader writes for every entry taken is not pulled back each time.
class TRecordRing
{
public:
    // Capacity is rounded up to a power of two.
    explicit TRecordRing(std::size_t Capacity);
    std::size_t Capacity() const { return FCapacity; }

    // Writer: an entry for a text of TextLength bytes, its Size and
    // TextLength set; the writer fills in the rest in place (no copy of a
    // header made first). Null when it finds no room. An entry waits for
    // Publish.
    TQueuedRecord *Reserve(std::size_t TextLength);
    // Room as the writer last saw it; the reader's progress is looked at
    // again only when an entry finds no room (or at RefreshFree): the writer
    // does not pull the line the reader writes for every record.
    std::size_t FreeForWriter() const { return FCapacity - static_cast<std::size_t>(FWriteLocal - FReadSeen); }
    std::size_t RefreshFree()
    {
        FReadSeen = FRead.load(std::memory_order_acquire);
        return FreeForWriter();
    }
    // Bytes pushed since the last Publish.
    std::size_t Unpublished() const { return static_cast<std::size_t>(FWriteLocal - FPublished); }
    // False when there was nothing new.
    bool Publish()
    {
        if (FPublished == FWriteLocal)
            return false;
        FPublished = FWriteLocal;
        FWrite.store(FWriteLocal, std::memory_order_release);
        return true;
    }

    // Reader.
    const TQueuedRecord *Peek();
    void Pop();
    bool Empty();

private:
    std::unique_ptr<std::uint64_t[]> FWords; // 8-byte aligned storage
    char *FData;
    std::size_t FCapacity;
    std::size_t FMask;
    // How far ahead of its position the writer asks for lines (bytes).
    static constexpr std::size_t PrefetchAhead = 512;

    // The writer's own line.
    alignas(64) std::uint64_t FWriteLocal = 0; // bytes ever pushed
    std::uint64_t FPublished = 0; // of them, published
    std::uint64_t FReadSeen = 0; // the writer's last look at FRead
    alignas(64) std::atomic<std::uint64_t> FWrite{0}; // bytes ever published
    alignas(64) std::atomic<std::uint64_t> FRead{0}; // bytes ever taken
    std::uint64_t FWriteSeen = 0; // the reader's last look at FWrite
};

// A run of the log as the reader sees it: where its records lie, and its
// file held open since the run began, so that a fresh start
// that replaces the log by another file leaves this one readable until the
// reader is done with it.
struct TLogRunFile
{
    std::uint32_t Id = 0;
    QString Path;
    QString AppTitle;
    TFileReader File; // the reader closes it
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Start = 0;
    std::int32_t FirstNumber = 0;
    // Records left by an earlier process (read back after its state file):
    // their numbering may start again at a banner.
    bool Resumed = false;

    // Set by the writer. The end is known once the run is sealed (a later run
    // began, or it was read back whole).
    std::atomic<bool> Sealed{false};
    std::int64_t EndOffset = -1;
    std::int32_t EndNumber = 0; // the number after the run's last record; -1: as the file says
    // Sealed because a later run of the log begins (rather than because the
    // forwarder let go of the tracer, or the tracer is gone): what the file
    // lacks then is known only once that run is registered.
    bool AwaitsSuccessor = false;

    // The last record left out of the ring, and where it ends.
    void NoteDropped(std::int32_t Number, std::int64_t End)
    {
        const std::lock_guard<std::mutex> lock(FDroppedMutex);
        FDroppedNumber = Number;
        FDroppedEnd = End;
        FAnyDropped.store(true, std::memory_order_release);
    }
    bool Dropped(std::int32_t &Number, std::int64_t &End)
    {
        if (!FAnyDropped.load(std::memory_order_acquire))
            return false;
        const std::lock_guard<std::mutex> lock(FDroppedMutex);
        Number = FDroppedNumber;
        End = FDroppedEnd;
        return true;
    }

    // More runs wait than the forwarder keeps open: the reader gives this
    // one up (and tells what it held) rather than hold its file.
    std::atomic<bool> Evicted{false};

private:
    std::mutex FDroppedMutex;
    std::atomic<bool> FAnyDropped{false};
    std::int32_t FDroppedNumber = 0;
    std::int64_t FDroppedEnd = 0;
};

class TForwardQueue
{
public:
    static constexpr std::size_t DefaultCapacity = 1 << 20;
    // Runs whose files stay open for the reader; beyond, the oldest is given up.
    static constexpr std::size_t MaxOpenRuns = 16;
    // Records left out, once the ring is full, before it is looked at again.
    static constexpr int FullLookEvery = 64;

    explicit TForwardQueue(std::size_t Capacity = DefaultCapacity);
    ~TForwardQueue();
    TForwardQueue(const TForwardQueue &) = delete;
    TForwardQueue &operator=(const TForwardQueue &) = delete;

    // Writer: an entry for a record whose text is Text, with the text in it,
    // or, when the text finds no room, flagged TextOnDisk (the reader takes
    // the text from the log); null when the record is left out. The writer
    // fills in the rest of the header and calls Publish. A full ring is
    // looked at again after some records, not at each.
    TQueuedRecord *Reserve(std::string_view Text);
    // Writer: hands the reader what was pushed (the reserved entry, after
    // every record: an application may trace and then block without turning
    // its event loop, and still expects the record shipped), and wakes it if
    // it sleeps.
    void Publish()
    {
        if (FRing.Publish())
            WakeReaderIfSleeping();
    }

    TRecordRing &Ring() { return FRing; }

    // Runs, in the order they began.
    void AddRun(std::shared_ptr<TLogRunFile> Run);
    std::vector<std::shared_ptr<TLogRunFile>> Runs() const;
    void RemoveRun(const std::shared_ptr<TLogRunFile> &Run);
    std::uint32_t NextRunId() { return ++FRunIds; }

    // Waking the reader: it says when it is about to sleep, then looks at
    // the ring once more; a writer that published and then sees it asleep
    // wakes it, once.
    std::intptr_t WakeHandle() const { return FWake.Handle(); }
    void SetReaderSleeping(bool Value);
    void WakeReader();
    // Writer: after something the reader learns outside the ring.
    void WakeReaderIfSleeping()
    {
        // Either this look sees the reader asleep, or the reader, looking
        // again after it set its flag, sees what the writer stored (see
        // WakeFence).
        WakeFence::Light();
        if (FReaderSleeping.load(std::memory_order_relaxed)) [[unlikely]]
            WakeReader();
    }
    void DrainWake();

    // Both sides write the state file: a failure to write it is told once,
    // by whichever meets it first, until a write succeeds again.
    std::atomic<bool> StateFailureTold{false};

private:
    TRecordRing FRing;
    bool FHeadersOnly = false;
    int FHeadersFor = 0; // headers pushed since the room was last looked at
    int FFullFor = 0; // records still left out without a look, the ring being full

    mutable std::mutex FRunsMutex;
    std::vector<std::shared_ptr<TLogRunFile>> FRuns;
    std::atomic<std::uint32_t> FRunIds{0};

    TWakeEvent FWake;
    // Read by the writer at every publish, written by the reader when it
    // goes to sleep and wakes: a line of its own (the last member, so the
    // class's alignment leaves the rest of the line empty).
    alignas(64) std::atomic<bool> FReaderSleeping{false};
};

} // namespace Orbalog
