#include "TForwardQueue.h"
#include "WakeFence.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Orbalog {

namespace {

constexpr std::size_t Align8(std::size_t Value)
{
    return (Value + 7) & ~std::size_t(7);
}

// Most records are short: those are copied without a call, in two pieces
// that may overlap.
inline void CopyText(char *To, std::string_view Text)
{
    const std::size_t n = Text.size();
    const char *from = Text.data();
    if (n >= 16 && n <= 32) {
        std::memcpy(To, from, 16);
        std::memcpy(To + n - 16, from + n - 16, 16);
    } else if (n > 32 && n <= 64) {
        std::memcpy(To, from, 32);
        std::memcpy(To + n - 32, from + n - 32, 32);
    } else if (n != 0) {
        std::memcpy(To, from, n);
    }
}

std::size_t PowerOfTwo(std::size_t Value)
{
    std::size_t size = 64;
    while (size < Value)
        size *= 2;
    return size;
}

} // namespace

// ---- the ring ----------------------------------------------------------------

TRecordRing::TRecordRing(std::size_t Capacity)
    : FWords(std::make_unique<std::uint64_t[]>(PowerOfTwo(Capacity) / 8))
    , FData(reinterpret_cast<char *>(FWords.get()))
    , FCapacity(PowerOfTwo(Capacity))
    , FMask(FCapacity - 1)
{}

// An entry lies whole between the ring's start and end: one that would run
// past the end goes to the start, the rest of the lap marked unused.
TQueuedRecord *TRecordRing::Reserve(std::size_t TextLength)
{
    const std::size_t size = Align8(sizeof(TQueuedRecord) + TextLength);
    const std::uint64_t write = FWriteLocal;
    const std::size_t at = static_cast<std::size_t>(write & FMask);
    const std::size_t skip = at + size > FCapacity ? FCapacity - at : 0;
    const std::size_t needed = skip + size;
    if (needed > FCapacity)
        return nullptr;
    if (FCapacity - static_cast<std::size_t>(write - FReadSeen) < needed) {
        FReadSeen = FRead.load(std::memory_order_acquire);
        if (FCapacity - static_cast<std::size_t>(write - FReadSeen) < needed)
            return nullptr;
    }
    if (skip != 0) {
        const std::uint32_t unused = 0;
        std::memcpy(FData + at, &unused, sizeof unused);
    }
    // The line a few records ahead is asked for now, for writing: the reader
    // holds it from the last lap, and the writer would otherwise wait for it
    // when it gets there.
    __builtin_prefetch(FData + ((write + PrefetchAhead) & FMask), 1, 3);
    auto *entry = new (FData + (skip != 0 ? 0 : at)) TQueuedRecord;
    entry->Size = static_cast<std::uint32_t>(size);
    entry->TextLength = static_cast<std::uint32_t>(TextLength);
    FWriteLocal = write + needed;
    return entry;
}

const TQueuedRecord *TRecordRing::Peek()
{
    for (;;) {
        const std::uint64_t read = FRead.load(std::memory_order_relaxed);
        if (read == FWriteSeen) {
            FWriteSeen = FWrite.load(std::memory_order_acquire);
            if (read == FWriteSeen)
                return nullptr;
        }
        const std::size_t at = static_cast<std::size_t>(read & FMask);
        std::uint32_t size = 0;
        std::memcpy(&size, FData + at, sizeof size);
        if (size != 0)
            return reinterpret_cast<const TQueuedRecord *>(FData + at);
        FRead.store(read + (FCapacity - at), std::memory_order_release);
    }
}

void TRecordRing::Pop()
{
    const TQueuedRecord *entry = Peek();
    if (entry == nullptr)
        return;
    FRead.store(FRead.load(std::memory_order_relaxed) + entry->Size, std::memory_order_release);
}

bool TRecordRing::Empty()
{
    return Peek() == nullptr;
}

// ---- the queue -------------------------------------------------------------------

TForwardQueue::TForwardQueue(std::size_t Capacity)
    : FRing(Capacity)
{
    WakeFence::Prepare();
}

TForwardQueue::~TForwardQueue() = default;

TQueuedRecord *TForwardQueue::Reserve(std::string_view Text)
{
    if (FFullFor > 0) [[unlikely]] {
        --FFullFor;
        return nullptr;
    }
    // Back to whole records once half the ring is free, looked at now and
    // then.
    if (FHeadersOnly && ++FHeadersFor >= FullLookEvery) [[unlikely]] {
        FHeadersFor = 0;
        if (FRing.RefreshFree() >= FRing.Capacity() / 2)
            FHeadersOnly = false;
    }
    if (!FHeadersOnly) [[likely]] {
        // A text longer than a quarter of the ring is read back from the log.
        const bool fits = Text.size() <= FRing.Capacity() / 4;
        if (fits) [[likely]] {
            if (TQueuedRecord *entry = FRing.Reserve(Text.size())) [[likely]] {
                CopyText(reinterpret_cast<char *>(entry + 1), Text);
                return entry;
            }
        }
        FHeadersOnly = fits;
    }
    TQueuedRecord *entry = FRing.Reserve(0);
    if (entry == nullptr) {
        // The reader has all the writer could give it.
        Publish();
        FFullFor = FullLookEvery;
        return nullptr;
    }
    entry->Flags = TQueuedRecord::TextOnDisk;
    return entry;
}

void TForwardQueue::SetReaderSleeping(bool Value)
{
    FReaderSleeping.store(Value, std::memory_order_seq_cst);
    // The reader looks at the ring again after this.
    if (Value)
        WakeFence::Heavy();
}

void TForwardQueue::AddRun(std::shared_ptr<TLogRunFile> Run)
{
    const std::lock_guard<std::mutex> lock(FRunsMutex);
    FRuns.push_back(std::move(Run));
    // The oldest runs still waiting are given up beyond the bound (never the
    // newest, which the tracer writes).
    std::size_t waiting = 0;
    for (auto it = FRuns.rbegin(); it != FRuns.rend(); ++it) {
        if ((*it)->Evicted.load(std::memory_order_relaxed))
            continue;
        if (++waiting > MaxOpenRuns)
            (*it)->Evicted.store(true, std::memory_order_release);
    }
}

std::vector<std::shared_ptr<TLogRunFile>> TForwardQueue::Runs() const
{
    const std::lock_guard<std::mutex> lock(FRunsMutex);
    return FRuns;
}

void TForwardQueue::RemoveRun(const std::shared_ptr<TLogRunFile> &Run)
{
    const std::lock_guard<std::mutex> lock(FRunsMutex);
    std::erase(FRuns, Run);
}

void TForwardQueue::WakeReader()
{
    if (!FReaderSleeping.exchange(false, std::memory_order_acq_rel))
        return;
    FWake.Signal();
}

void TForwardQueue::DrainWake()
{
    FWake.Drain();
}

} // namespace Orbalog
