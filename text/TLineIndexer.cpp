/*
 * Builds a TLineIndex from a file read through a TFileReader and keeps up with it as the file
 * grows. Start resets everything, scans the first block on the calling thread, then hands the rest
 * to a worker thread running Run. Resume does the same from where scanning stopped, once the
 * reader reports more bytes. Each step of Scan publishes checkpoints to the index, records head
 * and tail bytes for Fingerprint, advances FScanned and wakes threads blocked in the Wait methods.
 * Settle or Stop marks the run settled. A file found shorter than what was scanned is flagged
 * shrunk.
 */
#include <Orbalog/private/TLineIndexer.h>

#include <Orbalog/private/TFileReader.h>
#include <Orbalog/private/TLineIndex.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

namespace Orbalog {

TLineIndexer::TLineIndexer(QObject *Parent)
    : QObject(Parent)
{}

TLineIndexer::~TLineIndexer()
{
    Stop();
}

void TLineIndexer::Start(const TFileReader &Reader, TLineIndex &Index)
{
    Stop();
    FReader = &Reader;
    FIndex = &Index;
    FIndex->Clear();
    FIndex->SetReader(&Reader);
    FState = {};
    {
        std::lock_guard guard(FPrintLock);
        FHeadLength = FTailLength = 0;
    }
    FScanned.store(0, std::memory_order_release);
    FCovered.store(0, std::memory_order_release);
    FSettledSize.store(0, std::memory_order_release);
    FShrunk.store(false, std::memory_order_release);
    FSettled.store(false, std::memory_order_release);
    FStop.store(false, std::memory_order_release);
    // A file that fits in the first block, or that has shrunk, is settled at once without starting
    // a thread.
    if (Scan(std::int64_t(FirstBlockSize), false) != TStep::More) {
        Settle();
        return;
    }
    FWorker = std::thread([this] { Run(); });
}

bool TLineIndexer::Resume()
{
    // Resume acts only on a settled run that was not stopped. In any other case it only reports
    // whether the file is still not known to have shrunk.
    if (!FReader || !IsSettled() || FStop.load(std::memory_order_acquire))
        return !IsShrunk();
    // The settled worker has left Run but must still be joined, since assigning a new thread to a
    // joinable std::thread terminates the program.
    if (FWorker.joinable())
        FWorker.join();
    const std::int64_t size = FReader->Size();
    const std::int64_t scanned = FScanned.load(std::memory_order_relaxed);
    if (size < scanned || IsShrunk()) {
        FShrunk.store(true, std::memory_order_release);
        return false;
    }
    if (size <= FCovered.load(std::memory_order_relaxed))
        return true;
    FSettled.store(false, std::memory_order_release);
    const TStep step = Scan(scanned + std::int64_t(FirstBlockSize), false);
    if (step != TStep::More) {
        Settle();
        return step != TStep::Shrunk;
    }
    FWorker = std::thread([this] { Run(); });
    return true;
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

TLineIndexer::TStep TLineIndexer::Scan(std::int64_t Limit, bool Mapped)
{
    const TextKernels::TKernels &kernels = TextKernels::Kernels();
    const std::int64_t size = FReader->Size();
    std::int64_t from = FScanned.load(std::memory_order_relaxed);
    if (size < from) {
        FShrunk.store(true, std::memory_order_release);
        return TStep::Shrunk;
    }
    const std::int64_t to = std::min(size, Limit);
    // Nothing new to read: coverage moves up to the scanned point, capped at the size, and the
    // step reports End once coverage reaches the size. Run relies on this, because a pass that
    // reads to the end with no pending CR returns More. If the size has not changed, the next call
    // lands here and returns End.
    if (from >= to) {
        FCovered.store(std::max(from, std::min(size, FCovered.load(std::memory_order_relaxed))),
                       std::memory_order_release);
        return FCovered.load(std::memory_order_relaxed) >= size ? TStep::End : TStep::More;
    }
    using Clock = std::chrono::steady_clock;
    auto lastReport = Clock::now();
    bool pendingCr = false;
    auto visit = [&](const TFileReader::TWindow &Window) {
        std::size_t position = Window.Begin;
        while (position < Window.End) {
            const std::size_t stop = std::min(Window.End, position + PublishStep);
            FFound.clear();
            const std::size_t done
                = kernels.Index(Window.Data, position, stop, Window.Length, Window.Base, FState, FFound);
            FIndex->Publish(FFound, FState);
            TakePrint(Window.Data, position, done, Window.Base);
            FScanned.store(Window.Base + std::int64_t(done), std::memory_order_release);
            Notify();
            // The window is left where the kernel stopped, and FScanned stays on the held-back
            // byte, so the next scan reads it again.
            if (done < stop) {
                pendingCr = true; // a CR last in the file so far
                return false;
            }
            position = stop;
            if (FStop.load(std::memory_order_acquire))
                return false;
            const auto now = Clock::now();
            if (now - lastReport >= std::chrono::milliseconds(100)) {
                lastReport = now;
                Q_EMIT Progress(FState.Lines, Window.Base + std::int64_t(stop));
            }
        }
        return true;
    };
    const TFileReader::TPass pass = FReader->Visit(from, to, 0, 1, visit, FScratch, Mapped);
    if (pass == TFileReader::TPass::Shrunk) {
        FShrunk.store(true, std::memory_order_release);
        return TStep::Shrunk;
    }
    if (FStop.load(std::memory_order_acquire))
        return TStep::Stopped;
    if (pendingCr)
        if (pendingCr || to >= FReader->Size()) {
            FCovered.store(pendingCr ? FScanned.load(std::memory_order_relaxed) + 1 : to, std::memory_order_release);
            return FCovered.load(std::memory_order_relaxed) >= FReader->Size() ? TStep::End : TStep::More;
        }
    return TStep::More;
}

void TLineIndexer::Run()
{
    for (;;) {
        const TStep step = Scan(std::numeric_limits<std::int64_t>::max(), true);
        // A stopped scan leaves settling to Stop. End and Shrunk both lead to Settle.
        if (step == TStep::Stopped)
            return;
        if (step != TStep::More)
            break;
    }
    Settle();
}

void TLineIndexer::Settle()
{
    FSettledSize.store(std::min(FReader->Size(), FCovered.load(std::memory_order_relaxed)), std::memory_order_release);
    FSettled.store(true, std::memory_order_release);
    Notify();
    Q_EMIT Progress(FIndex->Lines(), FScanned.load(std::memory_order_relaxed));
    Q_EMIT Settled(FIndex->Lines());
}

void TLineIndexer::TakePrint(const unsigned char *Data, std::size_t From, std::size_t To, std::int64_t Base)
{
    // Plain copies into fixed arrays: this runs over mapped bytes.
    std::lock_guard guard(FPrintLock);
    // The head takes only bytes inside the file's first PrintBytes. For example, a step covering
    // file offsets 100 to 300 fills FHead[100..300) when PrintBytes is at least 300.
    const std::int64_t from = Base + std::int64_t(From);
    if (from < std::int64_t(PrintBytes)) {
        const std::size_t end = std::min<std::size_t>(PrintBytes, std::size_t(Base) + To);
        if (end > std::size_t(from)) {
            std::memcpy(FHead + from, Data + From, end - std::size_t(from));
            FHeadLength = std::max(FHeadLength, end);
        }
    }
    const std::size_t fresh = To - From;
    // The tail keeps the last PrintBytes bytes scanned. A step at least that long replaces it. A
    // shorter step of n bytes keeps the newest PrintBytes - n old bytes, moves them to the front
    // and appends the n new ones.
    if (fresh >= PrintBytes) {
        std::memcpy(FTail, Data + To - PrintBytes, PrintBytes);
        FTailLength = PrintBytes;
        return;
    }
    const std::size_t keep = std::min(FTailLength, PrintBytes - fresh);
    std::memmove(FTail, FTail + FTailLength - keep, keep);
    std::memcpy(FTail + keep, Data + From, fresh);
    FTailLength = keep + fresh;
}

void TLineIndexer::Fingerprint(QByteArray &Head, QByteArray &Tail, std::int64_t &TailOffset) const
{
    std::lock_guard guard(FPrintLock);
    Head = QByteArray(reinterpret_cast<const char *>(FHead), qsizetype(FHeadLength));
    Tail = QByteArray(reinterpret_cast<const char *>(FTail), qsizetype(FTailLength));
    // The tail's FTailLength bytes end at FScanned, so it starts at FScanned - FTailLength. The
    // head always starts at offset 0.
    TailOffset = FScanned.load(std::memory_order_acquire) - std::int64_t(FTailLength);
}

void TLineIndexer::Notify()
{
    // The conditions the waiters test read atomics that are set outside this lock. Taking the lock
    // before notifying means a waiter that has checked its condition but not yet slept cannot miss
    // the wake-up.
    std::lock_guard guard(FWaitLock);
    FWaitSignal.notify_all();
}

void TLineIndexer::WaitForLine(std::int64_t Line)
{
    std::unique_lock guard(FWaitLock);
    // Returns once the line is indexed or the run is settled, and a stopped run counts as settled.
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
