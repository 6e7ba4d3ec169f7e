/*
 * Builds, on a worker thread, a sorted list that maps each separator line's file offset to the
 * time it carries, and answers lookups in both directions by binary search. Resume starts the
 * worker from the last fully scanned offset, so repeated calls carry on where the previous run
 * stopped, and Clear resets that point. Stop, Clear and Resume all join any running worker first.
 * FLock guards the entries and the scanned offset shared by the worker and the lookups.
 * WaitUntilSettled blocks until the current run ends, and Settled is then emitted on the object's
 * thread.
 */
#include <Orbalog/private/TTimeIndex.h>
#include <Orbalog/private/TFileReader.h>
#include <Orbalog/private/TraceFormat.h>

#include <QMetaObject>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace Orbalog {

TTimeIndex::TTimeIndex(QObject *Parent)
    : QObject(Parent)
{}

TTimeIndex::~TTimeIndex()
{
    Stop();
}

void TTimeIndex::Stop()
{
    FStop.store(true, std::memory_order_release);
    if (FWorker.joinable())
        FWorker.join();
    // Cleared again so the next Resume's worker does not stop at once.
    FStop.store(false, std::memory_order_release);
    // Also covers a Stop with no worker ever started, so WaitUntilSettled afterwards does not
    // block.
    if (!IsSettled()) {
        std::lock_guard lock(FLock);
        FSettled.store(true, std::memory_order_release);
        FDone.notify_all();
    }
}

void TTimeIndex::Resume(const TFileReader &Reader)
{
    Stop();
    FReader = &Reader;
    FSettled.store(false, std::memory_order_release);
    FWorker = std::thread([this] { Run(); });
}

void TTimeIndex::Clear()
{
    Stop();
    std::lock_guard lock(FLock);
    FEntries.clear();
    FScanned = 0;
}

void TTimeIndex::WaitUntilSettled()
{
    std::unique_lock lock(FLock);
    FDone.wait(lock, [this] { return IsSettled(); });
}

void TTimeIndex::Run()
{
    const std::int64_t size = FReader->Size();
    FBuffer.resize(BlockSize);
    // FScanned only moves to the end of a whole line, so a line still being written when the last
    // run ended is read again from its start.
    std::int64_t at = FScanned;
    bool skipping = false; // inside a line longer than a block: no separator
    while (at < size && !FStop.load(std::memory_order_acquire)) {
        const std::size_t want = std::size_t(std::min<std::int64_t>(BlockSize, size - at));
        const std::size_t got = FReader->ReadAt(at, FBuffer.data(), want);
        if (got == 0)
            break;
        const std::string_view block(FBuffer.data(), got);
        std::size_t start = 0;
        FFound.clear();
        for (;;) {
            const std::size_t end = block.find('\n', start);
            if (end == std::string_view::npos)
                break;
            std::string_view line = block.substr(start, end - start);
            // With skipping set, the first line of this block is the tail of an overlong line and
            // is never taken as a separator.
            if (!skipping && line.starts_with('-')) {
                if (line.ends_with('\r'))
                    line.remove_suffix(1);
                if (const auto time = TraceFormat::SeparatorTime(line))
                    FFound.push_back({at + std::int64_t(start), time->toMSecsSinceEpoch()});
            }
            skipping = false;
            start = end + 1;
        }
        // start == 0 means the block held no line end at all.
        if (start == 0) {
            // A short read without a line end is the file's unfinished end; FScanned stays put, so
            // a later Resume reads that line once it is complete.
            if (got < BlockSize)
                break; // the unfinished last line: taken once it ends
            // No line end in a whole block: a line too long for a separator.
            skipping = true;
            at += std::int64_t(got);
            continue;
        }
        // Only up to just past the last line end. With the last '\n' at index 99 of a 150-byte
        // block, at grows by 100 and the 50 bytes after it are read again with the next block.
        at += std::int64_t(start);
        std::lock_guard lock(FLock);
        FEntries.insert(FEntries.end(), FFound.begin(), FFound.end());
        FScanned = at;
    }
    {
        std::lock_guard lock(FLock);
        FSettled.store(true, std::memory_order_release);
        FDone.notify_all();
    }
    // Queued, so Settled is emitted on the object's own thread and not on the worker.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT Settled(); }, Qt::QueuedConnection);
}

QDateTime TTimeIndex::TimeAt(std::int64_t Offset) const
{
    std::lock_guard lock(FLock);
    // upper_bound finds the first separator after Offset, and the one before it is the latest at
    // or before Offset.
    const auto after = std::upper_bound(FEntries.begin(), FEntries.end(), Offset,
                                        [](std::int64_t Value, const TEntry &Entry) { return Value < Entry.Offset; });
    if (after == FEntries.begin())
        return {};
    return QDateTime::fromMSecsSinceEpoch(std::prev(after)->Time);
}

std::int64_t TTimeIndex::OffsetAt(const QDateTime &Time) const
{
    if (!Time.isValid())
        return -1;
    const qint64 wanted = Time.toMSecsSinceEpoch();
    std::lock_guard lock(FLock);
    // The result is the first separator whose time is at or after Time. This assumes the times
    // rise along with the offsets.
    const auto first = std::lower_bound(FEntries.begin(), FEntries.end(), wanted,
                                        [](const TEntry &Entry, qint64 Value) { return Entry.Time < Value; });
    // -1 when every indexed time is earlier than Time.
    return first == FEntries.end() ? -1 : first->Offset;
}

std::size_t TTimeIndex::Count() const
{
    std::lock_guard lock(FLock);
    return FEntries.size();
}

} // namespace Orbalog
