#include "TRecordSource.h"

namespace Orbalog {

TRecordSource::TRecordSource(std::shared_ptr<TForwardQueue> Queue)
    : FQueue(std::move(Queue))
{}

TRecordSource::~TRecordSource() = default;

// Notices of records lost one after the other go out as one.
TRecordSource::TStep TRecordSource::Next(TShipItem &Out)
{
    if (FStash) {
        Out = std::move(*FStash);
        FStash.reset();
        return TStep::Item;
    }
    const TStep step = NextRaw(Out);
    if (step != TStep::Item || !Out.Lost || Out.LostCount == 0)
        return step;
    for (;;) {
        TShipItem more;
        if (NextRaw(more) != TStep::Item)
            break;
        if (more.Lost && more.LostCount > 0 && more.Run == Out.Run && more.LostFirst == Out.LostLast + 1) {
            Out.LostLast = more.LostLast;
            Out.LostCount += more.LostCount;
            Out.End = more.End;
            Out.EndNumber = more.EndNumber;
            continue;
        }
        FStash = std::move(more);
        break;
    }
    return TStep::Item;
}

void TRecordSource::Enter(std::shared_ptr<TLogRunFile> Run)
{
    FRun = std::move(Run);
    FNext = FRun->FirstNumber;
    FOffset = FRun->Start;
    FReader.Forget();
}

// Done with a run: its file is closed, and the queue forgets it.
void TRecordSource::Leave()
{
    FRun->File.Close();
    FQueue->RemoveRun(FRun);
    FRun.reset();
    FReader.Forget();
}

std::shared_ptr<TLogRunFile> TRecordSource::Successor() const
{
    const auto runs = FQueue->Runs();
    for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
        if (runs[i] == FRun)
            return runs[i + 1];
    }
    return nullptr;
}

void TRecordSource::CloseEvicted()
{
    for (const auto &run : FQueue->Runs()) {
        if (run->Evicted.load(std::memory_order_acquire) && run->File.IsOpen()) {
            run->File.Close();
            if (run == FRun)
                FReader.Forget();
        }
    }
}

// A record from the run's file, judged by what became of the file: once the
// run is sealed, bytes it lacks come no more if a later run emptied or
// replaced its log (a start that drops what the tracer had not written); a
// later run that began at the start of the same file emptied it in place,
// so even bytes still there may be that run's.
TRecordSource::TDisk TRecordSource::ReadDisk(std::int32_t Expected, std::int64_t KnownEnd, TLogReader::TRecord &Record)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!FRun->File.IsOpen() || FOffset < 0)
            return TDisk::Gone;
        const bool sealed = FRun->Sealed.load(std::memory_order_acquire);
        std::shared_ptr<TLogRunFile> successor;
        if (sealed) {
            successor = Successor();
            if (FRun->AwaitsSuccessor && !successor)
                return TDisk::NotYet; // registered right after the file is emptied or replaced
            if (successor && successor->Device == FRun->Device && successor->Inode == FRun->Inode
                && successor->Start == 0)
                return TDisk::Gone;
        }
        const TLogReader::TStatus status = FReader.Read(FRun->File, FOffset, Expected, FRun->Resumed, KnownEnd, Record);
        if (!sealed && FRun->Sealed.load(std::memory_order_acquire)) {
            FReader.Forget(); // sealed while reading: judged again by what followed
            continue;
        }
        if (status == TLogReader::TStatus::Record) {
            if (FRun->Resumed && Record.End > FRun->EndOffset)
                return TDisk::Gone;
            return TDisk::Record;
        }
        if (status == TLogReader::TStatus::Mismatch)
            return TDisk::Gone;
        if (!sealed || !FRun->AwaitsSuccessor)
            return TDisk::NotYet; // the tracer writes it out at its next flush
        // The same file goes on after the run: its close wrote what it held.
        if (successor && successor->Device == FRun->Device && successor->Inode == FRun->Inode)
            return TDisk::NotYet;
        return TDisk::Gone;
    }
    return TDisk::NotYet;
}

void TRecordSource::FromMemory(const TQueuedRecord &Entry, TShipItem &Out)
{
    Out.Lost = false;
    Out.Backtrace = false;
    Out.Run = FRun;
    Out.Number = Entry.Number;
    Out.Level = Entry.Level;
    Out.Micros = Entry.Micros;
    Out.Dump = (Entry.Flags & TQueuedRecord::DumpFlag) != 0;
    std::string_view text = Entry.Text();
    if (Out.Dump) {
        std::size_t prefix = 0;
        if (TLogReader::RecordNumber(text, prefix))
            text.remove_prefix(prefix);
    }
    Out.Text.assign(text);
    Out.End = Entry.LogEnd;
    Out.EndNumber = Entry.Number;
}

void TRecordSource::FromDisk(TLogReader::TRecord &Record, TShipItem &Out)
{
    Out.Lost = false;
    Out.Backtrace = Record.Backtrace;
    Out.Run = FRun;
    Out.Number = Record.Number;
    Out.Level.reset();
    Out.Micros = Record.Micros;
    Out.Dump = Record.Dump;
    Out.Text.swap(Record.Text);
    Out.End = Record.End;
    // Delivered, a kept line leaves the log just before the record it precedes.
    Out.EndNumber = Record.Backtrace ? Record.Number - 1 : Record.Number;
}

void TRecordSource::LostItem(std::int32_t First, std::int32_t Last, std::int64_t End, TShipItem &Out)
{
    Out = TShipItem();
    Out.Lost = true;
    Out.Run = FRun;
    Out.LostFirst = First;
    Out.LostLast = Last;
    Out.LostCount = Last >= First ? std::int64_t(Last) - First + 1 : 0;
    Out.End = End;
    Out.EndNumber = Last;
}

// The record (or kept line) just read from the file, as the next item.
TRecordSource::TStep TRecordSource::TakeRead(TShipItem &Out)
{
    if (!FRecord.Backtrace)
        FNext = FRecord.Number + 1;
    FromDisk(FRecord, Out);
    FOffset = Out.End;
    return TStep::Item;
}

// A backtrace block the ring names: its kept lines one by one from the file,
// then on past it. A block whose lines are not there (the file emptied or
// replaced, the block damaged) is passed over: it holds no record.
std::optional<TRecordSource::TStep> TRecordSource::TakeBlock(const TQueuedRecord &Entry, TShipItem &Out)
{
    if (FOffset >= 0 && FOffset < Entry.LogEnd) {
        switch (ReadDisk(FNext, Entry.LogEnd, FRecord)) {
        case TDisk::NotYet:
            return TStep::Disk;
        case TDisk::Record:
            if (FRecord.Backtrace)
                return TakeRead(Out);
            break;
        case TDisk::Gone:
            break;
        }
    }
    FOffset = Entry.LogEnd;
    return std::nullopt;
}

TRecordSource::TStep TRecordSource::NextRaw(TShipItem &Out)
{
    TRecordRing &ring = FQueue->Ring();
    for (;;) {
        if (!FRun) {
            const auto runs = FQueue->Runs();
            if (runs.empty())
                return TStep::Wait;
            Enter(runs.front());
        }
        const TQueuedRecord *entry = ring.Peek();
        while (entry != nullptr && entry->Run < FRun->Id) {
            ring.Pop(); // of a run already left
            entry = ring.Peek();
        }

        if (entry != nullptr && entry->Run == FRun->Id) {
            if (entry->Number < FNext) {
                ring.Pop();
                continue;
            }
            if ((entry->Flags & TQueuedRecord::BacktraceFlag) != 0) {
                if (entry->Number == FNext) {
                    if (const std::optional<TStep> step = TakeBlock(*entry, Out))
                        return *step;
                }
                ring.Pop(); // done, or its lines were read with the records left out around it
                continue;
            }
            if (entry->Number == FNext) {
                if ((entry->Flags & TQueuedRecord::TextOnDisk) == 0) {
                    FromMemory(*entry, Out);
                } else {
                    switch (ReadDisk(FNext, entry->LogEnd, FRecord)) {
                    case TDisk::NotYet:
                        return TStep::Disk;
                    case TDisk::Gone:
                        LostItem(FNext, FNext, entry->LogEnd, Out);
                        break;
                    case TDisk::Record:
                        if (FRecord.Backtrace)
                            return TakeRead(Out); // a block the ring does not name lies before it
                        FromDisk(FRecord, Out);
                        Out.Level = entry->Level;
                        Out.Micros = entry->Micros;
                        break;
                    }
                }
                FNext = entry->Number + 1;
                FOffset = entry->LogEnd;
                ring.Pop();
                return TStep::Item;
            }
            // Left out of the ring before this one: from the file.
            switch (ReadDisk(FNext, -1, FRecord)) {
            case TDisk::NotYet:
                return TStep::Disk;
            case TDisk::Gone:
                LostItem(FNext, entry->Number - 1, -1, Out);
                FNext = entry->Number;
                FOffset = -1;
                return TStep::Item;
            case TDisk::Record:
                return TakeRead(Out);
            }
        }

        // The ring holds nothing more of this run. Records left out of it?
        std::int32_t dropped = 0;
        std::int64_t droppedEnd = 0;
        if (FRun->Dropped(dropped, droppedEnd) && dropped >= FNext) {
            switch (ReadDisk(FNext, FNext == dropped ? droppedEnd : -1, FRecord)) {
            case TDisk::NotYet:
                return TStep::Disk;
            case TDisk::Gone:
                LostItem(FNext, dropped, droppedEnd, Out);
                FNext = dropped + 1;
                FOffset = droppedEnd;
                return TStep::Item;
            case TDisk::Record:
                return TakeRead(Out);
            }
        }
        if (!FRun->Sealed.load(std::memory_order_acquire))
            return TStep::Wait;

        // A sealed run: what it still holds is in its file alone.
        const bool numbered = FRun->EndNumber >= 0;
        const bool finished = numbered ? FNext >= FRun->EndNumber : FOffset < 0 || FOffset >= FRun->EndOffset;
        if (finished) {
            Leave();
            continue;
        }
        const std::int64_t knownEnd = numbered && FNext == FRun->EndNumber - 1 ? FRun->EndOffset : -1;
        switch (ReadDisk(FNext, knownEnd, FRecord)) {
        case TDisk::NotYet:
            return TStep::Disk;
        case TDisk::Gone:
            if (numbered)
                LostItem(FNext, FRun->EndNumber - 1, FRun->EndOffset, Out);
            else
                LostItem(FNext, FNext - 1, FRun->EndOffset, Out); // how many is not known
            FNext = numbered ? FRun->EndNumber : FNext;
            FOffset = numbered ? FRun->EndOffset : -1;
            if (!numbered)
                Out.EndNumber = -1;
            return TStep::Item;
        case TDisk::Record:
            return TakeRead(Out);
        }
    }
}

} // namespace Orbalog
