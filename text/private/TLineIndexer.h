#pragma once
// Builds a file's line index in the background. Start scans the first block
// at once, so the first screen can be shown, and hands the rest to a worker
// thread that passes over the file (through memory mappings) and publishes
// to the index as it goes. Progress is signalled a few times a second;
// Settled is signalled once the worker has reached the end of the file.
// Resume goes on from where the last run stopped when the file has grown.
// Waiting for a line or for the end is possible from any other thread.
//
// A run that finds the file shorter than what it has indexed stops and says
// so (IsShrunk): the index no longer describes the file.

#include <Orbalog/OrbalogCoreExport.h>
#include <Orbalog/private/TextKernels.h>

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace Orbalog {

class TFileReader;
class TLineIndex;

class ORBALOG_CORE_EXPORT TLineIndexer : public QObject
{
    Q_OBJECT

public:
    static constexpr std::size_t FirstBlockSize = 256 * 1024;
    // Work done between two publications to the index.
    static constexpr std::size_t PublishStep = 4 * 1024 * 1024;

    explicit TLineIndexer(QObject *Parent = nullptr);
    ~TLineIndexer() override;

    // Clears Index and starts indexing the file Reader holds. Both must
    // outlive the run (Stop ends it).
    void Start(const TFileReader &Reader, TLineIndex &Index);
    // Indexes what was added to the file since the last run settled: at once
    // when it is little, else in the background. Returns false when the
    // file is now shorter than what was indexed.
    bool Resume();
    void Stop();

    bool IsSettled() const noexcept { return FSettled.load(std::memory_order_acquire); }
    bool IsShrunk() const noexcept { return FShrunk.load(std::memory_order_acquire); }
    // Bytes scanned so far; past the last line end lies the unfinished tail.
    std::int64_t ScannedBytes() const noexcept { return FScanned.load(std::memory_order_acquire); }
    // The file size seen when the run settled.
    std::int64_t SettledSize() const noexcept { return FSettledSize.load(std::memory_order_acquire); }

    static constexpr std::size_t PrintBytes = 256;
    // The bytes the index was built from at the file's start and just
    // before ScannedBytes(), as the scan read them: a later look at the file
    // tells by them whether it was rewritten.
    void Fingerprint(QByteArray &Head, QByteArray &Tail, std::int64_t &TailOffset) const;

    // Blocks until the index holds more than Line lines or the run settled.
    void WaitForLine(std::int64_t Line);
    // Blocks until the index covers byte Offset or the run settled.
    void WaitForOffset(std::int64_t Offset);
    void WaitUntilSettled();

Q_SIGNALS:
    void Progress(qint64 Lines, qint64 Bytes);
    void Settled(qint64 Lines);

private:
    enum class TStep { More, End, Shrunk, Stopped };
    TStep Scan(std::int64_t Limit, bool Mapped);
    void Run();
    void Settle();
    void Notify();
    void TakePrint(const unsigned char *Data, std::size_t From, std::size_t To, std::int64_t Base);

    const TFileReader *FReader = nullptr;
    TLineIndex *FIndex = nullptr;
    TextKernels::TIndexState FState;
    std::vector<TextKernels::TCheckpoint> FFound;
    std::vector<unsigned char> FScratch;
    std::thread FWorker;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FSettled{true};
    std::atomic<bool> FShrunk{false};
    std::atomic<std::int64_t> FScanned{0};
    std::atomic<std::int64_t> FCovered{0}; // bytes looked at, a pending CR included
    std::atomic<std::int64_t> FSettledSize{0};
    mutable std::mutex FPrintLock;
    unsigned char FHead[PrintBytes] = {};
    std::size_t FHeadLength = 0;
    unsigned char FTail[PrintBytes] = {};
    std::size_t FTailLength = 0;
    std::mutex FWaitLock;
    std::condition_variable FWaitSignal;
};

} // namespace Orbalog
