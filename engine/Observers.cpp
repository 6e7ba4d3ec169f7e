// The observers of a tracer's log (see TTraceObserver.h).

#include <Orbalog/private/TTraceDisplay.h>
#include <Orbalog/private/TTraceObserver.h>
#include <Orbalog/private/TTracerEnginePrivate.h>

#include <QMetaObject>
#include <QObject>

#include <algorithm>

namespace Orbalog {

// Keeps the tracer engine's list of observers and passes each log event (a run starting, a record
// logged, a flush, a backtrace block, the log ending, the engine going) to every observer in
// order. Attaching adds an observer at most once, and one attached while the trace file is open is
// told of the run under way at once. TracerEngineOf finds the engine behind a component, either
// the component itself or the one its TracerComponent method names.
TTraceObserver::~TTraceObserver() = default;

void TTraceObserver::BacktraceLogged(std::int64_t) {}

void AttachTraceObserver(TTracerEngine &Engine, TTraceObserver *Observer)
{
    TTracerEnginePrivate &d = TTracerEnginePrivate::Of(Engine);
    // A null observer and one already attached are ignored, so no observer is told of an event
    // twice.
    if (Observer == nullptr || std::ranges::find(d.FObservers, Observer) != d.FObservers.end())
        return;
    d.FObservers.push_back(Observer);
    // The run is reported with the file's current end and the records counted so far, so a late
    // observer starts where the log stands now.
    if (d.FFilesOpen && d.FTraceFile.IsOpen())
        Observer->RunStarted(TLogRun{d.FTracePath, d.FTraceFile.End(), d.FRecordCount});
}

void DetachTraceObserver(TTracerEngine &Engine, TTraceObserver *Observer)
{
    // Erases every entry equal to Observer; an observer never attached leaves the list unchanged.
    std::erase(TTracerEnginePrivate::Of(Engine).FObservers, Observer);
}

TTracerEngine *TracerEngineOf(QObject *Component)
{
    if (Component == nullptr)
        return nullptr;
    if (auto *engine = dynamic_cast<TTracerEngine *>(Component))
        return engine;
    // A component acting on another's tracer names it; asked by name, so
    // that this library need not know the class.
    const QMetaObject *meta = Component->metaObject();
    if (meta->indexOfMethod("TracerComponent()") < 0)
        return nullptr;
    QObject *tracer = nullptr;
    if (!QMetaObject::invokeMethod(Component, "TracerComponent", Qt::DirectConnection, Q_RETURN_ARG(QObject *, tracer)))
        return nullptr;
    // A component that names itself gives null, since the cast above has already failed for it.
    return tracer != Component ? dynamic_cast<TTracerEngine *>(tracer) : nullptr;
}

void TTracerEnginePrivate::NotifyLogEnding()
{
    for (TTraceObserver *observer : FObservers)
        observer->LogEnding(FTracePath);
}

void TTracerEnginePrivate::NotifyRunStarted(qint32 FirstNumber)
{
    const TLogRun run{FTracePath, FTraceFile.End(), FirstNumber};
    for (TTraceObserver *observer : FObservers)
        observer->RunStarted(run);
}

void TTracerEnginePrivate::NotifyLogged(int Level, std::string_view Text, bool Dump)
{
    // The count already includes this record: with FRecordCount at 5, the record is numbered 4.
    const TLoggedRecord record{FRecordCount - 1, Level, Dump, Text, FTraceFile.End(), FRecordMicros};
    // Taken: a record logged without a look at its time line gets none.
    FRecordMicros = -1;
    for (TTraceObserver *observer : FObservers)
        observer->Logged(record);
}

void TTracerEnginePrivate::NotifyFlushed()
{
    for (TTraceObserver *observer : FObservers)
        observer->Flushed();
}

void TTracerEnginePrivate::WriteBacktraceLine(std::string_view Line)
{
    FTraceFile.WriteLn(Line);
    // Shown where the record that calls for the block is shown: an error.
    if (FDisplay && FDisplay->Shows(0))
        FDisplay->Show(Line, false);
}

void TTracerEnginePrivate::BacktraceWritten()
{
    if (FDisplay)
        FDisplay->TrimShown();
    if (!Observed()) [[likely]]
        return;
    const std::int64_t end = FTraceFile.End();
    for (TTraceObserver *observer : FObservers)
        observer->BacktraceLogged(end);
}

void TTracerEnginePrivate::NotifyEngineGone()
{
    // Moved out first, so an observer that detaches inside EngineGone erases from the emptied
    // list, not from the one being walked.
    const std::vector<TTraceObserver *> observers = std::move(FObservers);
    FObservers.clear();
    for (TTraceObserver *observer : observers)
        observer->EngineGone();
}

} // namespace Orbalog
