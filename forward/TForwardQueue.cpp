#include "TForwardQueue.h"

#include <algorithm>
#include <cstring>

#include <sys/eventfd.h>
#include <unistd.h>

namespace Orbalog {

namespace {

constexpr std::size_t Align8(std::size_t Value)
{
    return (Value + 7) & ~std::size_t(7);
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
{
}

bool TRecordRing::Publish()
{
    FReadSeen = FRead.load(std::memory_order_acquire);
    if (FPublished == FWriteLocal)
        return false;
    FPublished = FWriteLocal;
    FWrite.store(FWriteLocal, std::memory_order_release);
    return true;
}

// An entry lies whole between the ring's start and end: one that would run
// past the end goes to the start, the rest of the lap marked unused.
bool TRecordRing::Push(const TQueuedRecord &Header, std::string_view Text)
{
    const std::size_t size = Align8(sizeof(TQueuedRecord) + Text.size());
    const std::uint64_t write = FWriteLocal;
    const std::size_t at = static_cast<std::size_t>(write & FMask);
    const std::size_t skip = at + size > FCapacity ? FCapacity - at : 0;
    const std::size_t needed = skip + size;
    if (needed > FCapacity)
        return false;
    if (FCapacity - static_cast<std::size_t>(write - FReadSeen) < needed) {
        FReadSeen = FRead.load(std::memory_order_acquire);
        if (FCapacity - static_cast<std::size_t>(write - FReadSeen) < needed)
            return false;
    }
    if (skip != 0) {
        const std::uint32_t unused = 0;
        std::memcpy(FData + at, &unused, sizeof unused);
    }
    char *entry = FData + (skip != 0 ? 0 : at);
    TQueuedRecord header = Header;
    header.Size = static_cast<std::uint32_t>(size);
    header.TextLength = static_cast<std::uint32_t>(Text.size());
    std::memcpy(entry, &header, sizeof header);
    if (!Text.empty())
        std::memcpy(entry + sizeof header, Text.data(), Text.size());
    FWriteLocal = write + needed;
    return true;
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

// ---- runs ----------------------------------------------------------------------

TLogRunFile::~TLogRunFile()
{
    if (Fd >= 0)
        ::close(Fd);
}

// ---- the queue -------------------------------------------------------------------

TForwardQueue::TForwardQueue(std::size_t Capacity)
    : FRing(Capacity)
    // Every record at once: an application may trace and then block
    // without turning its event loop, and still expects the record shipped.
    , FPublishEvery(1)
    , FWakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

TForwardQueue::~TForwardQueue()
{
    if (FWakeFd >= 0)
        ::close(FWakeFd);
}

bool TForwardQueue::Push(const TQueuedRecord &Header, std::string_view Text)
{
    if (FFullFor > 0) [[unlikely]] {
        --FFullFor;
        return false;
    }
    if (FHeadersOnly && FRing.FreeForWriter() >= FRing.Capacity() / 2)
        FHeadersOnly = false;
    bool pushed = false;
    if (!FHeadersOnly) {
        // A text longer than a quarter of the ring is read back from the log.
        pushed = Text.size() <= FRing.Capacity() / 4 && FRing.Push(Header, Text);
        if (!pushed)
            FHeadersOnly = Text.size() <= FRing.Capacity() / 4;
    }
    if (!pushed) {
        TQueuedRecord header = Header;
        header.Flags |= TQueuedRecord::TextOnDisk;
        pushed = FRing.Push(header, std::string_view());
        if (!pushed) {
            // The reader has all the writer could give it.
            Publish();
            FFullFor = FullLookEvery;
            return false;
        }
    }
    if (FRing.Unpublished() >= FPublishEvery) [[unlikely]]
        Publish();
    return true;
}

void TForwardQueue::Publish()
{
    if (FRing.Publish())
        WakeReaderIfSleeping();
}

void TForwardQueue::WakeReaderIfSleeping()
{
    // What the writer stored is out before its look at the reader's flag: a
    // reader that set the flag after this look sees it when it looks again.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (FReaderSleeping.load(std::memory_order_relaxed))
        WakeReader();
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
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(FWakeFd, &one, sizeof one);
}

void TForwardQueue::DrainWake()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(FWakeFd, &count, sizeof count);
}

} // namespace Orbalog
