/*
 * Builds a file's line index. Start clears the index and scans the first block on the calling
 * thread, then a worker thread scans the rest block by block, appending each block's line ends and
 * publishing how far it got. Threads that need a line or an offset block in the Wait methods until
 * the index reaches it or the run settles; Notify wakes them after every block and at the end.
 * Stop ends the worker between blocks and marks the run settled, and the destructor and each Start
 * call it first.
 */
#include <Orbalog/private/TLineIndexer.h>

#include <Orbalog/private/TFileReader.h>
#include <Orbalog/private/TLineIndex.h>
#include <Orbalog/private/TLineScanner.h>

#include <algorithm>
#include <chrono>

namespace Orbalog {

TLineIndexer::TLineIndexer(QObject *Parent)
    : QObject(Parent)
{
}

TLineIndexer::~TLineIndexer()
{
    // The worker runs Run on this object, so it is joined before the object goes away.
    Stop();
}

void TLineIndexer::Start(const TFileReader &Reader, TLineIndex &Index)
{
    // A previous run's worker would still be writing into its index, so it is joined before the
    // pointers and counters are reset.
    Stop();
    FReader = &Reader;
    FIndex = &Index;
    FIndex->Clear();
    FScanned.store(0, std::memory_order_release);
    FSettledSize.store(0, std::memory_order_release);
    FSettled.store(false, std::memory_order_release);
    FStop.store(false, std::memory_order_release);
    FBuffer.resize(BlockSize);
    FEnds.reserve(BlockSize / 16);
    // Scanned on the calling thread, so the first FirstBlockSize bytes are indexed when Start
    // returns; if that block already reaches the end, no worker is started.
    if (!ScanBlock(FirstBlockSize)) {
        Settle();
        return;
    }
    FWorker = std::thread([this] { Run(); });
}

void TLineIndexer::Stop()
{
    FStop.store(true, std::memory_order_release);
    if (FWorker.joinable())
        FWorker.join();
    if (!IsSettled()) {
        // A stopped run counts as settled so that no waiter blocks on it.
        FSettled.store(true, std::memory_order_release);
        Notify();
    }
}

bool TLineIndexer::ScanBlock(std::size_t Length)
{
    const std::int64_t position = FScanned.load(std::memory_order_relaxed);
    const std::int64_t size = FReader->Size();
    if (position >= size)
        return false;
    const std::size_t wanted = std::size_t(std::min<std::int64_t>(std::int64_t(Length), size - position));
    const std::size_t got = FReader->ReadAt(position, FBuffer.data(), wanted);
    if (got == 0)
        return false;
    FEnds.clear();
    // Scan may consume fewer bytes than it got; FScanned moves only past the consumed ones, so the
    // rest is read again at the start of the next block.
    const std::size_t consumed = TLineScanner::Scan(FBuffer.data(), got, position, FEnds);
    FIndex->Append(FEnds.data(), FEnds.size());
    FScanned.store(position + std::int64_t(consumed), std::memory_order_release);
    Notify();
    // A CR left over as the last byte of the file stays unfinished.
    return consumed == got || position + std::int64_t(got) < size;
}

void TLineIndexer::Run()
{
    using Clock = std::chrono::steady_clock;
    auto lastReport = Clock::now();
    while (!FStop.load(std::memory_order_acquire)) {
        if (!ScanBlock(BlockSize))
            break;
        const auto now = Clock::now();
        if (now - lastReport >= std::chrono::milliseconds(100)) {
            lastReport = now;
            // Emitted from the worker thread, at most once per 100 ms.
            Q_EMIT Progress(FIndex->Lines(), FScanned.load(std::memory_order_relaxed));
        }
    }
    // A stopped run is left to Stop, which marks it settled itself.
    if (!FStop.load(std::memory_order_acquire))
        Settle();
}

void TLineIndexer::Settle()
{
    FSettledSize.store(FReader->Size(), std::memory_order_release);
    FSettled.store(true, std::memory_order_release);
    Notify();
    Q_EMIT Progress(FIndex->Lines(), FScanned.load(std::memory_order_relaxed));
    Q_EMIT Settled(FIndex->Lines());
}

void TLineIndexer::Notify()
{
    // Taking the lock before notifying means a waiter that has just checked its condition under
    // the same lock cannot miss this wake-up.
    std::lock_guard guard(FWaitLock);
    FWaitSignal.notify_all();
}

void TLineIndexer::WaitForLine(std::int64_t Line)
{
    std::unique_lock guard(FWaitLock);
    FWaitSignal.wait(guard, [&] { return IsSettled() || (FIndex && FIndex->Lines() > Line); });
}

void TLineIndexer::WaitForOffset(std::int64_t Offset)
{
    std::unique_lock guard(FWaitLock);
    FWaitSignal.wait(guard, [&] { return IsSettled() || (FIndex && FIndex->End() > Offset); });
}

void TLineIndexer::WaitUntilSettled()
{
    std::unique_lock guard(FWaitLock);
    FWaitSignal.wait(guard, [&] { return IsSettled(); });
}

} // namespace Orbalog
