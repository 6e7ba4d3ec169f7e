#include "TraceScratch.h"

#include <Orbalog/Exception.h>
#include <Orbalog/private/CurrentText.h>
#include <Orbalog/private/TTraceDisplay.h>
#include <Orbalog/private/TraceFormat.h>

namespace Orbalog {

using namespace TraceFormat;

// The tracer's own thread pays one comparison here; any other thread formats
// the record and hands it over.
void TTracerEngine::TraceArgs(int Level, std::string_view Fmt, FormatArgs Args)
{
    if (d->OnOwnThreadFast()) [[likely]] {
        d->Trace(Level, Fmt, Args);
        return;
    }
    d->TraceFromAnywhere(Level, Fmt, Args);
}

// What every record does first, once it is known to belong to a run: the
// disable date, an auto reset that a failure left unfinished, auto restart.
// False when the record writes nothing.
bool TTracerEnginePrivate::Begin(int Level)
{
    if (CheckDisableDate())
        return false;
    if (FResetStage != ResetStage::None) [[unlikely]]
        ContinueReset();
    CheckAutoRestart(Level);
    return true;
}

void TTracerEnginePrivate::Trace(int Level, std::string_view Fmt, FormatArgs Args)
{
    if (!FFilesOpen || !Begin(Level))
        return;
    ScratchScope scope(*this);
    RecordText text(CurrentScratch(), Fmt, Args);
    TraceMessage(Level, text);
}

void TTracerEnginePrivate::ShowRecord(RecordText &Text)
{
    ShowSeparator(Times().Watch, false);
    std::string &line = Text.Line();
    RecordLine(line, FRecordCount, Text.Message());
    FDisplay->Show(line, false);
    FDisplay->TrimShown();
}

// An error or system record: its copy in the error file, then the log record,
// shown just before it.
// The log takes it also when the error file does not (never created at the
// start, a write refused): an error is an error of the log all the same, and
// counts for the auto reset's copy. The failure raises once the record is in
// the log.
void TTracerEnginePrivate::TraceErrorRecord(int Level, RecordText &Text)
{
    Text.Message(); // a format that does not fit its arguments raises before anything is written or counted
    if (Level == 0)
        ++FErrorCount;
    std::exception_ptr failure;
    try {
        CopyRecordToErrorFile(Text);
    } catch (const EInOutError &) {
        failure = std::current_exception();
    }
    if (!failure)
        FireTraceError();
    if (Level == 0)
        WriteBacktrace(); // what led to the error, just before it
    if (FDisplay && FDisplay->Shows(Level))
        ShowRecord(Text);
    LogRecord(Level, Text);
    if (failure)
        std::rethrow_exception(failure);
}

// Error and system records reach the system before the call returns (and
// before a handler can end it).
void TTracerEnginePrivate::CopyRecordToErrorFile(RecordText &Text)
{
    WriteSeparator(FErrorFile, Times().Error, ErrorSeparatorPrefix, false);
    std::string &line = Text.Line();
    ErrorRecordLine(line, FErrorLineCount, FRecordCount, Text.Message());
    FErrorFile.WriteLn(line);
    ++FErrorLineCount;
    FErrorFile.Flush();
}

void TTracerEnginePrivate::LogRecord(int Level, RecordText &Text)
{
    WriteSeparator(FTraceFile, Times().Trace, LogSeparatorPrefix, true);
    const std::string_view message = Text.Message();
    FTraceFile.WriteLn(RecordPrefix(FRecordCount).View(), message);
    Grow(static_cast<qint64>(message.size()) + RecordOverhead);
    ++FRecordCount;
    AddFallBackLines(1);
    if (Observed()) [[unlikely]]
        NotifyLogged(Level, message, false);
    Logged(Level);
    AfterLogged();
}

// A record has reached the log's buffer: an error or system record goes on to
// the system at once; others by the end of the event-loop turn at the latest.
void TTracerEnginePrivate::Logged(int Level)
{
    if (Level < 1) {
        if (Observed()) [[unlikely]]
            NotifyFlushed();
        FTraceFile.Flush();
    } else
        ScheduleFlush();
}

// The policies, the optional flush and OnTrace, after a record reached the log.
void TTracerEnginePrivate::AfterLogged()
{
    CheckAutoReset();
    CheckAutoStop();
    if (q.AlwaysCommit)
        Commit();
    FireTrace();
}

// A time separator is due when the date-and-time text differs from the last
// one produced for this kind of output; Last then takes the text and Line the
// separator line. The text is compared only when it was written again since.
bool TTracerEnginePrivate::SeparatorDue(TTraceTimeText &Last, std::string &Line, std::string_view Prefix)
{
    const Detail::TCurrentText now = Detail::CurrentDateTimeTextAndSerial();
    FRecordMicros = now.Micros;
    if (now.Serial == Last.Serial)
        return false;
    Last.Serial = now.Serial;
    if (now.Text == Last.Text)
        return false;
    Last.Text = now.Text;
    Separator(Line, Prefix, now.Text);
    return true;
}

// A separator written to a file; a log separator counts towards the estimate.
void TTracerEnginePrivate::WriteSeparator(TTextFile &File, TTraceTimeText &Last, std::string_view Prefix, bool Count)
{
    std::string &line = CurrentScratch().Line;
    if (!SeparatorDue(Last, line, Prefix))
        return;
    File.WriteLn(line);
    if (Count)
        Grow(static_cast<qint64>(Last.Text.size()) + SeparatorOverhead);
}

// A separator for the display, in the log's form.
void TTracerEnginePrivate::ShowSeparator(TTraceTimeText &Last, bool Held)
{
    std::string &line = CurrentScratch().Line;
    if (SeparatorDue(Last, line, LogSeparatorPrefix))
        FDisplay->Show(line, Held);
}

} // namespace Orbalog
