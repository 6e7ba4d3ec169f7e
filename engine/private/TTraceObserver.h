#pragma once
// A follower of a tracer's log: told of every record, dump and backtrace block
// once it has reached the log, and of every run that begins. The forwarder
// stands on it to ship a tracer's records to a log collector; nothing in the
// engine depends on what an observer does.
//
// The engine calls its observers on the tracer's thread, in the order things
// reach the log. With none attached, the trace path pays one test. An observer
// must not trace into the tracer it observes, attach or detach from within a
// call, nor raise.
//
// Internal to the project's libraries (exported for Orbalog::Forward).

#include <Orbalog/OrbalogCoreExport.h>

#include <QString>

#include <cstdint>
#include <string_view>

class QObject;

namespace Orbalog {

class TTracerEngine;

// A run of the log: StartTrace, RestartTrace or an auto reset opened it, or
// the observer was attached while it was under way.
struct TLogRun
{
    QString Path; // the log's full path
    std::int64_t Offset = 0; // where its first record begins in the file (0: the log was emptied)
    std::int32_t FirstNumber = 0; // the number its next record takes
};

struct TLoggedRecord
{
    std::int32_t Number = 0;
    int Level = 0;
    bool Dump = false;
    // A record's message; a dump's lines as the log holds them (the header
    // with its number first), joined by LF.
    std::string_view Text;
    // Where the log ends after it, counting what waits in the buffer.
    std::int64_t LogEnd = 0;
    // When it was logged: the system clock's reading the tracer took for its
    // time line (UTC microseconds, as fine as the clock's coarse reading);
    // -1 when it took none (another clock, or a time line with
    // milliseconds), and the observer reads the clock itself.
    std::int64_t Micros = -1;
};

class ORBALOG_CORE_EXPORT TTraceObserver
{
public:
    virtual ~TTraceObserver();

    // A start is about to empty the log at Path, or to append a new run to
    // it when its copy could not be kept (StartTrace, an auto reset). An
    // auto reset has already closed it, and renamed it when it keeps a copy.
    virtual void LogEnding(const QString &Path) = 0;
    // A run begins: its log is open.
    virtual void RunStarted(const TLogRun &Run) = 0;
    virtual void Logged(const TLoggedRecord &Record) = 0;
    // A backtrace block reached the log after the last record logged and
    // before the next; the log ends at LogEnd after it (see TraceFormat.h
    // for its lines). The block is no record: it takes no number.
    virtual void BacktraceLogged(std::int64_t LogEnd);
    // What the log's buffer holds is about to go to its file: by the end of
    // an event-loop turn that logged records, at a commit, after an error or
    // system record, and before the log is closed. An observer that gathers
    // records hands them on here at the latest.
    virtual void Flushed() = 0;
    // The engine is being destroyed: no call follows, and the observer is
    // detached.
    virtual void EngineGone() = 0;
};

// On the tracer's thread. Attaching to a tracer whose run is under way calls
// RunStarted at once, with the log's present end.
ORBALOG_CORE_EXPORT void AttachTraceObserver(TTracerEngine &Engine, TTraceObserver *Observer);
ORBALOG_CORE_EXPORT void DetachTraceObserver(TTracerEngine &Engine, TTraceObserver *Observer);

// The engine of a tracer component: a TTracing or TWatchTracing itself; for
// a component that acts on another's engine (TOrbalog, on the watch tracer of
// the tracing window), the engine of the component its invokable
// TracerComponent() answers. Null for anything else.
ORBALOG_CORE_EXPORT TTracerEngine *TracerEngineOf(QObject *Component);

} // namespace Orbalog
