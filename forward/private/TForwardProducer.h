#pragma once
// The forwarder's side on the tracer's thread: it observes the tracer's log
// and hands each record over (see TForwardQueue), registers each run of the
// log with its file held open for reading, and, at the first run it sees, takes up
// what the state file says an earlier process left unsent. Internal to
// Orbalog::Forward.

#include "TForwardQueue.h"
#include "TForwardState.h"

#include <Orbalog/private/TTraceObserver.h>

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace Orbalog {

class TTracerEngine;

class TForwardProducer final : public TTraceObserver
{
public:
    TForwardProducer(std::shared_ptr<TForwardQueue> Queue, TTracerEngine &Engine, QString CollectorTag);
    ~TForwardProducer() override;

    void LogEnding(const QString &Path) override;
    void RunStarted(const TLogRun &Run) override;
    void Logged(const TLoggedRecord &Record) override;
    void BacktraceLogged(std::int64_t LogEnd) override;
    void Flushed() override;
    void EngineGone() override;

    // Told, on the tracer's thread, of a state file that cannot be used.
    std::function<void(const QString &Message)> OnProblem;

    // Null once the engine is gone.
    TTracerEngine *Engine() const { return FEngine; }
    // Ends the observation (on the tracer's thread): the current run is
    // sealed where the log ends now.
    void Detach();

private:
    void Seal(bool Successor);
    void TellDropped();
    QString AppTitle() const;
    void TakeUpEarlierProcess(const QString &Path, std::int64_t Until);
    static bool RecordFollows(const TFileReader &File, const TForwardState &State);

    std::shared_ptr<TForwardQueue> FQueue;
    TTracerEngine *FEngine;
    QString FCollectorTag;
    std::shared_ptr<TLogRunFile> FRun;
    std::int32_t FLastNumber = -1;
    std::int64_t FLastEnd = 0;
    // Records left out of the ring since the reader was last told.
    static constexpr int DropsTold = 256;
    bool FDropPending = false;
    int FDropsUntold = 0;
    bool FEarlierChecked = false;
    bool FEarlierPending = false; // an earlier process left records unsent
    bool FStartMarked = false; // the state file names where this forwarder began
};

} // namespace Orbalog
