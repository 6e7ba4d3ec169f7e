#pragma once
// When a log's records were written: the byte offsets of its separator lines
// and the times they name, found by a pass over the file on a worker thread
// (after the line index, or beside it), so that the time of any place in the
// file and the first place at or after a time are a binary search.
//
// The pass reads the file through its reader in blocks; a line is taken when
// its line end has been read, so an unfinished last line waits for Resume.
// Separators are kept in the order the file has them; a log is written in
// time order, so the times are taken to rise (a clock set back makes a later
// separator count as "at or after" any time it passes).

#include <Orbalog/OrbalogCoreExport.h>

#include <QDateTime>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace Orbalog {

class TFileReader;

class ORBALOG_CORE_EXPORT TTimeIndex : public QObject
{
    Q_OBJECT

public:
    static constexpr std::size_t BlockSize = 1024 * 1024;

    explicit TTimeIndex(QObject *Parent = nullptr);
    ~TTimeIndex() override;

    // Indexes what the file Reader holds beyond what was indexed (all of it
    // the first time), in the background. Reader must outlive the run.
    void Resume(const TFileReader &Reader);
    // Ends a run and forgets every separator (the file is read afresh).
    void Clear();
    bool IsSettled() const noexcept { return FSettled.load(std::memory_order_acquire); }
    void WaitUntilSettled();

    // The time of the last separator that starts at or before Offset;
    // invalid when none does (or the pass has not reached it).
    QDateTime TimeAt(std::int64_t Offset) const;
    // The offset of the first separator naming Time or later; -1 for none.
    std::int64_t OffsetAt(const QDateTime &Time) const;
    // Separators found so far.
    std::size_t Count() const;

Q_SIGNALS:
    // A run reached the end of the file as it was.
    void Settled();

private:
    struct TEntry
    {
        std::int64_t Offset;
        qint64 Time; // milliseconds since the epoch
    };
    void Run();
    void Stop();

    const TFileReader *FReader = nullptr;
    std::thread FWorker;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FSettled{true};
    mutable std::mutex FLock;
    std::condition_variable FDone;
    std::vector<TEntry> FEntries;
    std::int64_t FScanned = 0; // the start of the first line not taken yet (worker's)
    std::vector<char> FBuffer; // the worker's, kept from run to run
    std::vector<TEntry> FFound;
};

} // namespace Orbalog
