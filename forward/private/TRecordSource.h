#pragma once
// The forwarder's side of the hand-off: the records of the log in order, each
// once, from memory when the ring has them, else from the log's file. Where
// neither has them any longer (a fresh start emptied the log in place, or
// dropped what the tracer had not written yet; the file of an earlier run was
// given up), one notice names the records lost. Internal to Orbalog::Forward.

#include "TForwardQueue.h"
#include "TLogReader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Orbalog {

// One message to send: a record, a kept line of a backtrace block, or the
// notice of records lost.
struct TShipItem
{
    bool Lost = false;
    bool Backtrace = false; // a kept line: Number is the record that follows the block
    std::shared_ptr<TLogRunFile> Run;

    std::int32_t Number = 0;
    std::optional<int> Level;
    std::optional<std::int64_t> Micros;
    bool Dump = false;
    std::string Text;

    std::int64_t LostCount = 0; // 0: not known
    std::int32_t LostFirst = 0;
    std::int32_t LostLast = 0;

    // Where the log stands once this is delivered: the end of the last
    // record it covers in its run's file (-1: not known), and its number.
    std::int64_t End = -1;
    std::int32_t EndNumber = -1;
};

class TRecordSource
{
public:
    enum class TStep {
        Item, // Out holds the next message
        Wait, // nothing more for now: the writer wakes the reader
        Disk, // the next record's bytes are not in the file yet: look again shortly
    };

    explicit TRecordSource(std::shared_ptr<TForwardQueue> Queue);
    ~TRecordSource();

    TStep Next(TShipItem &Out);
    // Closes the files of runs given up (see TForwardQueue::MaxOpenRuns).
    void CloseEvicted();

private:
    enum class TDisk { Record, NotYet, Gone };

    TStep NextRaw(TShipItem &Out);
    void Enter(std::shared_ptr<TLogRunFile> Run);
    void Leave();
    std::shared_ptr<TLogRunFile> Successor() const;
    TDisk ReadDisk(std::int32_t Expected, std::int64_t KnownEnd, TLogReader::TRecord &Record);
    void FromMemory(const TQueuedRecord &Entry, TShipItem &Out);
    void FromDisk(TLogReader::TRecord &Record, TShipItem &Out);
    TStep TakeRead(TShipItem &Out);
    // Nothing once the block is done.
    std::optional<TStep> TakeBlock(const TQueuedRecord &Entry, TShipItem &Out);
    void LostItem(std::int32_t First, std::int32_t Last, std::int64_t End, TShipItem &Out);

    std::shared_ptr<TForwardQueue> FQueue;
    std::shared_ptr<TLogRunFile> FRun;
    std::int32_t FNext = 0;
    std::int64_t FOffset = 0; // where the next record's lines begin; -1: not known
    TLogReader FReader;
    TLogReader::TRecord FRecord;
    std::optional<TShipItem> FStash;
};

} // namespace Orbalog
