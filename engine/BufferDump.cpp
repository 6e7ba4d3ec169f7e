/*
 * Dumps a range of a byte buffer as one record, sent to the log, the display, or both, and kept
 * out of each the level rules out. The public overloads check the range for the caller. On the
 * tracer's own thread they write at once; on any other thread they hand the dump to HandOver's
 * queue. DumpBuffer then writes, in order: the error copy, the backtrace, a separator, the header,
 * the range line, the column header and the rows. These writes share the scratch lines of
 * CurrentScratch, and ScratchScope brackets them.
 */
#include "TraceScratch.h"

#include <Orbalog/Exception.h>
#include <Orbalog/private/TTraceDisplay.h>
#include <Orbalog/private/TraceFormat.h>

namespace Orbalog {

using namespace TraceFormat;

void TTracerEngine::TraceBuffer(int Level, std::string_view Caption, std::string_view BufferName,
                                std::span<const std::byte> Buffer, qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex)
{
    // A negative ToIndex skips this check: for a 16-byte span, ToIndex 15 passes and 16 raises.
    if (ToIndex >= 0 && static_cast<std::size_t>(ToIndex) >= Buffer.size())
        throw ERangeError("TraceBuffer: ToIndex " + std::to_string(ToIndex) + " lies beyond the "
                          + std::to_string(Buffer.size()) + " bytes of " + std::string(BufferName));
    TraceBuffer(Level, Caption, BufferName, static_cast<const void *>(Buffer.data()), FromIndex, ToIndex, MarkIndex);
}

void TTracerEngine::TraceBuffer(int Level, std::string_view Caption, std::string_view BufferName, const void *Buffer,
                                qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex)
{
    const auto *bytes = static_cast<const unsigned char *>(Buffer);
    // Here the bytes dumped and the address shown are the same pointer; a handed-over copy passes
    // them apart.
    if (d->OnOwnThreadFast()) [[likely]] {
        d->TraceBuffer(Level, Caption, BufferName, bytes, Buffer, FromIndex, ToIndex, MarkIndex);
        return;
    }
    d->TraceBufferFromAnywhere(Level, Caption, BufferName, Buffer, FromIndex, ToIndex, MarkIndex);
}

// Bytes are what is dumped; Address is what the header shows (the caller's
// buffer, also for a copy handed over from another thread).
void TTracerEnginePrivate::TraceBuffer(int Level, std::string_view Caption, std::string_view BufferName,
                                       const unsigned char *Bytes, const void *Address, qint32 FromIndex,
                                       qint32 ToIndex, qint32 MarkIndex)
{
    // With no files open even a null buffer raises nothing.
    if (!FFilesOpen)
        return;
    // A null buffer with a negative ToIndex goes on; only a non-negative ToIndex needs bytes.
    if (Bytes == nullptr && ToIndex >= 0)
        throw ERangeError("TraceBuffer: no buffer to dump up to index " + std::to_string(ToIndex) + " of "
                          + std::string(BufferName));
    if (!Begin(Level))
        return;
    ScratchScope scope(*this);
    DumpBuffer(Level, Caption, BufferName, Bytes, Address, FromIndex, ToIndex, MarkIndex);
}

void TTracerEnginePrivate::DumpBuffer(int Level, std::string_view Caption, std::string_view BufferName,
                                      const unsigned char *Bytes, const void *Address, qint32 FromIndex, qint32 ToIndex,
                                      qint32 MarkIndex)
{
    // As for a record: the log takes an error dump also when the error file
    // does not take its header, and the failure raises once it is logged.
    std::exception_ptr failure;
    // Level 0 is the error level: it is counted and copied to the error file, whether or not the
    // log takes it.
    if (Level == 0) {
        ++FErrorCount;
        try {
            CopyDumpToErrorFile(Caption, BufferName, Address);
        } catch (const EInOutError &) {
            failure = std::current_exception();
        }
        // The error event fires only once the error file has taken the header; a failed write
        // raises after the log has the dump instead.
        if (!failure)
            FireTraceError();
    }

    // What led to the error, just before it (in the display as well).
    if (Level == 0)
        WriteBacktrace();
    const bool toDisplay = FDisplay && FDisplay->Shows(Level);
    Scratch &work = CurrentScratch();
    if (toDisplay)
        ShowSeparator(Times().BufferWatch, true);
    // The log and the display decide apart, so a dump can reach either one alone.
    const bool toLog = Level <= static_cast<int>(q.FTraceLevel);
    if (toLog) {
        WriteSeparator(FTraceFile, Times().BufferTrace, LogSeparatorPrefix, true);
        // The overhead and three fallback lines are counted before the lines exist; each logged
        // row adds one more in DumpRows.
        Grow(DumpOverhead);
        AddFallBackLines(3);
    }
    if (toLog || toDisplay) {
        work.Line.clear();
        // FRecordCount is read before it is raised below, so the header carries this record's own
        // number.
        const FormatArg header[] = {FRecordCount, Caption, BufferName, Address};
        FormatTo(work.Line, DumpHeaderFormat, header);
        CutTextTo(work.Line, DumpLineLimit);
        if (toLog) {
            FTraceFile.WriteLn(work.Line);
            Grow(static_cast<qint64>(work.Line.size()));
            ++FRecordCount;
            // The text for observers is gathered only while someone observes; DumpLine adds each
            // later line after a newline.
            if (Observed()) [[unlikely]]
                work.Dump.assign(work.Line);
        }
        if (toDisplay)
            FDisplay->Show(work.Line, true);

        work.Line.clear();
        const FormatArg range[] = {FromIndex, FromIndex, ToIndex, ToIndex, MarkIndex, MarkIndex};
        FormatTo(work.Line, DumpRangeFormat, range);
        CutTo(work.Line, DumpLineLimit);
        // The range and column lines are written before they are shown; rows go the other way, in
        // DumpRows.
        DumpLine(work.Line, toLog, toDisplay, false);
        DumpLine(DumpColumnHeader, toLog, toDisplay, false);
        DumpRows(Bytes, FromIndex, ToIndex, MarkIndex, toLog, toDisplay);
        if (toLog) {
            if (Observed()) [[unlikely]]
                NotifyLogged(Level, work.Dump, true);
            Logged(Level);
        }

        // Auto reset and stop are checked for a dump that only the display took as well.
        CheckAutoReset();
        CheckAutoStop();
        if (toLog) {
            if (q.AlwaysCommit)
                Commit();
            FireTrace();
        }
    }
    // FinishDump is called even when neither the log nor the display took the dump.
    if (FDisplay)
        FDisplay->FinishDump(toDisplay);
    // The error file's failure surfaces only after the whole dump has gone out.
    if (failure)
        std::rethrow_exception(failure);
}

// Writes the header only, numbered by both the error-line and record counts, and flushes it so it
// leaves before the log's copy.
void TTracerEnginePrivate::CopyDumpToErrorFile(std::string_view Caption, std::string_view BufferName,
                                               const void *Address)
{
    // A dump's error copy is only its header, under a separator in the log's form.
    WriteSeparator(FErrorFile, Times().BufferError, LogSeparatorPrefix, false);
    Scratch &work = CurrentScratch();
    work.Line.clear();
    const FormatArg header[] = {FErrorLineCount, FRecordCount, Caption, BufferName, Address};
    FormatTo(work.Line, ErrorDumpHeaderFormat, header);
    FErrorFile.WriteLn(work.Line);
    ++FErrorLineCount;
    FErrorFile.Flush();
}

// One line after the header, written and counted when logged, held when
// shown; dump rows are held before they are written.
void TTracerEnginePrivate::DumpLine(std::string_view Line, bool ToLog, bool ToDisplay, bool ShowFirst)
{
    // ShowFirst puts the display before the log for the line.
    if (ToDisplay && ShowFirst)
        FDisplay->Show(Line, true);
    if (ToLog) {
        FTraceFile.WriteLn(Line);
        Grow(static_cast<qint64>(Line.size()));
        if (Observed()) [[unlikely]]
            (CurrentScratch().Dump += '\n') += Line;
    }
    if (ToDisplay && !ShowFirst)
        FDisplay->Show(Line, true);
}

void TTracerEnginePrivate::DumpRows(const unsigned char *Bytes, qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex,
                                    bool ToLog, bool ToDisplay)
{
    Scratch &work = CurrentScratch();
    // Each row the formatter builds passes through DumpLine, and a logged row adds one fallback
    // line.
    TraceFormat::DumpRows(Bytes, FromIndex, ToIndex, MarkIndex, work.Part, work.Text, work.Line,
                          [&](const std::string &Row) {
                              DumpLine(Row, ToLog, ToDisplay, true);
                              if (ToLog)
                                  AddFallBackLines(1);
                          });
}

} // namespace Orbalog
