#include "TForwardProducer.h"
#include "TForwardState.h"
#include "TLogReader.h"

#include <Orbalog/TTracerEngine.h>
#include <Orbalog/private/Application.h>

#include <Orbalog/private/Clock.h>

namespace Orbalog {

namespace {

// Opens Path into Run's file, with its identity; Facts then holds what the
// system said of it. False when it cannot be read.
bool OpenRunFile(TLogRunFile &Run, const QString &Path, TFileFacts &Facts)
{
    if (Run.File.TryOpen(Path) != 0 || !Run.File.Facts(Facts)) {
        Run.File.Close();
        return false;
    }
    Run.Device = Facts.Device;
    Run.Inode = Facts.Inode;
    return true;
}

} // namespace

TForwardProducer::TForwardProducer(std::shared_ptr<TForwardQueue> Queue, TTracerEngine &Engine, QString CollectorTag)
    : FQueue(std::move(Queue))
    , FEngine(&Engine)
    , FCollectorTag(std::move(CollectorTag))
{
    AttachTraceObserver(Engine, this);
}

TForwardProducer::~TForwardProducer()
{
    Detach();
}

void TForwardProducer::Detach()
{
    if (FEngine != nullptr) {
        DetachTraceObserver(*FEngine, this);
        FEngine = nullptr;
    }
    Seal(false);
}

// The run ends where its last record ends. Successor: a later run of this
// log follows (it is about to be registered).
void TForwardProducer::Seal(bool Successor)
{
    if (!FRun)
        return;
    FQueue->Publish();
    TellDropped();
    FRun->EndOffset = FLastEnd;
    FRun->EndNumber = FLastNumber + 1;
    FRun->AwaitsSuccessor = Successor;
    FRun->Sealed.store(true, std::memory_order_release);
    FRun.reset();
    FQueue->WakeReader();
}

// The tracer's title; a tracer that has not loaded its settings has none
// yet, and the application's stands for it.
QString TForwardProducer::AppTitle() const
{
    if (FEngine != nullptr && !FEngine->AppTitle().isEmpty())
        return FEngine->AppTitle();
    return ApplicationTitle();
}

void TForwardProducer::LogEnding(const QString &Path)
{
    Seal(true);
    // Before the log is emptied: what an earlier process left unsent in it
    // stays readable through the file opened now.
    if (!FEarlierChecked)
        TakeUpEarlierProcess(Path, -1);
}

void TForwardProducer::RunStarted(const TLogRun &Run)
{
    Seal(true);
    if (!FEarlierChecked)
        TakeUpEarlierProcess(Run.Path, Run.Offset);
    auto run = std::make_shared<TLogRunFile>();
    run->Id = FQueue->NextRunId();
    run->Path = Run.Path;
    run->AppTitle = AppTitle();
    TFileFacts facts;
    const bool readable = OpenRunFile(*run, Run.Path, facts);
    run->Start = Run.Offset;
    run->FirstNumber = Run.FirstNumber;
    if (!FStartMarked && !FEarlierPending && readable) {
        // The first run of this forwarder, and nothing older waits: what
        // the log holds before it is not this forwarder's to send, what
        // follows is, even when none of it reaches the collector before the
        // application ends.
        const TForwardState start{run->Device,         run->Inode, Run.Offset,
                                  Run.FirstNumber - 1, Run.Offset, Run.FirstNumber - 1};
        const QString path = TForwardState::PathFor(Run.Path, FCollectorTag);
        if (const int error = start.Write(path); error != 0 && !FQueue->StateFailureTold.exchange(true) && OnProblem)
            OnProblem(TForwardState::WriteFailure(path, error));
    }
    FStartMarked = true;
    FLastNumber = Run.FirstNumber - 1;
    FLastEnd = Run.Offset;
    FRun = run;
    FQueue->AddRun(std::move(run));
    FQueue->WakeReader();
}

void TForwardProducer::Logged(const TLoggedRecord &Record)
{
    if (!FRun) [[unlikely]]
        return;
    // The time the tracer read for its time line; otherwise the coarse
    // clock, a read of memory where the precise clock costs half as much as
    // the record itself. Either lags the precise one by at most the coarse
    // clock's resolution (a few milliseconds).
    std::int64_t micros = Record.Micros;
    if (micros < 0) [[unlikely]]
        micros = CoarseNowMicros();
    FLastNumber = Record.Number;
    FLastEnd = Record.LogEnd;
    // The header is written in place, field by field.
    TQueuedRecord *entry = FQueue->Reserve(Record.Text);
    if (entry == nullptr) [[unlikely]] {
        // The reader learns of records left out when the ring holds none
        // after them; it is told now and then, and at every flush.
        FDropPending = true;
        if (++FDropsUntold >= DropsTold)
            TellDropped();
        return;
    }
    entry->Run = FRun->Id;
    entry->Number = Record.Number;
    entry->Level = Record.Level;
    entry->Micros = micros;
    entry->LogEnd = Record.LogEnd;
    if (Record.Dump)
        entry->Flags |= TQueuedRecord::DumpFlag;
    FQueue->Publish();
}

// The block's place in the ring, between the records around it. Where the
// log stands for the run is still where its last record ends: a run sealed
// now ends there, and records left out are read back up to there.
void TForwardProducer::BacktraceLogged(std::int64_t LogEnd)
{
    if (!FRun) [[unlikely]]
        return;
    TQueuedRecord *entry = FQueue->Reserve(std::string_view());
    if (entry == nullptr) [[unlikely]]
        return; // the ring is full: the records after the block are left out as a rule, and the
                // reader, taking them from the log, meets the block there
    entry->Run = FRun->Id;
    entry->Number = FLastNumber + 1;
    entry->Micros = CoarseNowMicros();
    entry->LogEnd = LogEnd;
    entry->Flags |= TQueuedRecord::BacktraceFlag;
    FQueue->Publish();
}

void TForwardProducer::TellDropped()
{
    FDropsUntold = 0;
    if (!FDropPending)
        return;
    FDropPending = false;
    FRun->NoteDropped(FLastNumber, FLastEnd);
    FQueue->WakeReaderIfSleeping();
}

// What reached the log's file reaches the reader: once per event-loop turn
// at the latest.
void TForwardProducer::Flushed()
{
    FQueue->Publish();
    if (FRun)
        TellDropped();
}

void TForwardProducer::EngineGone()
{
    FEngine = nullptr;
    Seal(false);
}

// The state file of this log and collector names how far an earlier process
// had its records acknowledged. When it names this very file, the records
// after that, up to Until (where this process's first run begins; -1: the
// file's present end), are a run of their own, read back from the file.
// When it names a file that is gone and records were still unsent, they are
// a run without a file, which the reader reports as lost.
//
// A state file that is there but cannot be used (unreadable, damaged, or
// naming records this file does not hold where it says) is reported, and
// what the log proves stands for it: every record the file still holds is
// sent, from its first; nothing is named lost on the state file's word.
void TForwardProducer::TakeUpEarlierProcess(const QString &Path, std::int64_t Until)
{
    FEarlierChecked = true;
    const QString statePath = TForwardState::PathFor(Path, FCollectorTag);
    QString damage;
    std::optional<TForwardState> state = TForwardState::Read(statePath, damage);
    if (!state && damage.isEmpty())
        return; // none: nothing before this forwarder is its to send
    auto run = std::make_shared<TLogRunFile>();
    run->Id = FQueue->NextRunId();
    run->Path = Path;
    run->AppTitle = AppTitle();
    run->Resumed = true;
    TFileFacts facts;
    const bool readable = OpenRunFile(*run, Path, facts);
    const bool same = state && readable && run->Device == state->Device && run->Inode == state->Inode;
    if (same && (facts.Size < state->AckedEnd || !RecordFollows(run->File, *state))) {
        damage = QStringLiteral("it names records this log does not hold where it says");
        state.reset();
    }
    if (!state) {
        if (OnProblem)
            OnProblem(QStringLiteral("the forwarder's state file \"%1\" cannot be used (%2): every record the log "
                                     "still holds is sent again")
                          .arg(statePath, damage));
        if (!readable)
            return;
        run->Start = 0;
        run->FirstNumber = 0;
        run->EndOffset = Until >= 0 ? Until : facts.Size;
        run->EndNumber = -1; // numbered as the file says
    } else if (same) {
        run->Start = state->AckedEnd;
        run->FirstNumber = state->AckedNumber + 1;
        run->EndOffset = Until >= 0 ? Until : facts.Size;
        run->EndNumber = -1; // numbered as the file says
    } else {
        run->File.Close();
        run->Start = state->AckedEnd;
        run->FirstNumber = state->AckedNumber + 1;
        run->EndOffset = state->LoggedEnd;
        run->EndNumber = state->LoggedNumber + 1;
    }
    if (run->EndOffset <= run->Start)
        return; // everything was acknowledged
    FEarlierPending = true;
    run->AwaitsSuccessor = true; // this process's first run follows at once
    run->Sealed.store(true, std::memory_order_release);
    FQueue->AddRun(std::move(run));
}

// Whether the file holds, where the state says the acknowledged records
// end, the record the state says comes next (or nothing yet).
bool TForwardProducer::RecordFollows(const TFileReader &File, const TForwardState &State)
{
    TLogReader reader;
    TLogReader::TRecord record;
    return reader.Read(File, State.AckedEnd, State.AckedNumber + 1, true, -1, record) != TLogReader::TStatus::Mismatch;
}

} // namespace Orbalog
