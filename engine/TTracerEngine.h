#pragma once
// The tracer engine: the published settings, the events and the operations of
// a tracer. Each tracer component (the file tracer, the watch tracer) is this
// engine plus its variation; the state of a run and the record writers live
// in the engine's private part.

#include <Orbalog/DateTime.h>
#include <Orbalog/Format.h>
#include <Orbalog/FormatString.h>
#include <Orbalog/OrbalogCoreExport.h>
#include <Orbalog/TNotifyEvent.h>

#include <QString>

#include <array>
#include <cstddef>
#include <memory>
#include <ranges>
#include <span>
#include <string_view>
#include <type_traits>

class QObject;

namespace Orbalog {

class TTraceDisplay;
class TTracerEnginePrivate;
struct TTracerVariation;

/// The settings, events and operations every tracer has (TTracing,
/// TWatchTracing, and through its window TOrbalog).
///
/// Between StartTrace (or RestartTrace) and StopTrace, each Trace or
/// TraceBuffer whose level is not above TraceLevel becomes a numbered record in
/// the log; error records (level 0) and system records (level -1: the banner
/// and the start, restart and end markers) are also copied into the error
/// file beside it. Levels -1 and 0 always pass. Outside a run, Trace,
/// TraceBuffer, CommitTrace and StopTrace do nothing.
///
/// Errors: an I/O failure on a trace file raises EInOutError to the caller of
/// the operation; a format that does not fit its arguments raises
/// EConvertError. The state reached before a failure stays.
///
/// Threads: the tracer belongs to the thread that created it (or that it was
/// moved to). Trace and TraceBuffer may be called on any thread; everything
/// else, and the events, belong to the tracer's thread.
class ORBALOG_CORE_EXPORT TTracerEngine
{
public:
    /// The log's name, relative to the current folder at the start. Without an
    /// extension ".LOG" is added; the error file is the same name with ".ERR".
    /// Empty, or ending with a folder separator: "trace.log" in the current
    /// folder. A change takes effect at the next start outside a run.
    QString FileName = QStringLiteral("Trace.log");
    /// At every error record, set TraceLevel to RestartLevel (before the record
    /// is filtered), to see what follows an error.
    bool AutoRestart = false;
    /// Hand every record to the system before Trace returns, not only error and
    /// system records (nothing is ever forced onto the disk).
    bool AlwaysCommit = false;
    /// Stop tracing from the day DisableOnDate names: the first record on or
    /// after that day closes both files without an end marker.
    bool AutoDisabling = false;
    /// The level AutoRestart sets at an error record.
    quint16 RestartLevel = 1;
    /// Start a fresh log once the size estimate passes MaxSizeTrace; the record
    /// that crossed it stays in the old log. See SaveOnError.
    bool AutoReset = false;
    /// The size in bytes past which AutoReset starts a fresh log (an estimate
    /// of the log's length, line ends not counted).
    qint32 MaxSizeTrace = 1000000;
    /// At an auto reset, keep the old log under a numbered name in the current
    /// folder (Trace0.log, Trace1.log ... up to Trace10.log, which later copies
    /// replace) when it held an error record.
    bool SaveOnError = false;
    /// Set TraceLevel to FallBackLevel once more than FallBackAfterLine log
    /// lines have been written since the last fall back.
    bool AutoFallBack = false;
    /// The level AutoFallBack sets.
    quint16 FallBackLevel = 1;
    /// The number of log lines after which AutoFallBack acts (a dump counts
    /// its lines).
    quint16 FallBackAfterLine = 100;
    /// Keep the records above TraceLevel and not above BacktraceLevel, as
    /// lines each with its own time, in a ring of the last BacktraceLines
    /// lines instead of dropping them. An error record (a dump too), and
    /// DumpBacktrace, write the ring into the log as one block (before the
    /// error record) and empty it; so does a crash on the tracer's thread,
    /// after the buffered records. Either at 0 (the default) keeps nothing.
    /// Dumps are not kept.
    quint16 BacktraceLevel = 0;
    /// The lines the backtrace ring holds; the oldest gives way. The ring's
    /// memory is taken at the start and when this changes, never per record.
    quint16 BacktraceLines = 0;

    /// After each record written to the log, once the policies have acted.
    TNotifyEvent OnTrace;
    /// After each record written to the error file, system records included.
    TNotifyEvent OnTraceError;
    /// Each time the trace level is set, changed or not: by SetTraceLevel, at
    /// every start, by AutoRestart and AutoFallBack, and by Load.
    TNotifyEvent OnLevelChange;
    /// At each start and restart, once both paths are known (GetFileName) and
    /// before any file is opened; a handler that raises aborts the start.
    TNotifyEvent OnStart;

    TTracerEngine(const TTracerEngine &) = delete;
    TTracerEngine &operator=(const TTracerEngine &) = delete;

    /// Begins a run: derives both paths from FileName, creates or empties both
    /// files, resets the record numbers, writes the banner and the start
    /// marker, and applies TraceLevel. During a run it empties the run's files
    /// again. Raises EInOutError when a file cannot be created.
    void StartTrace();
    /// Continues an existing log: appends to both files, numbering on from this
    /// tracer's last record, after the banner and a restart marker. An error
    /// file removed meanwhile is created anew. Without a log on disk it is
    /// StartTrace. Raises EInOutError as StartTrace does.
    void RestartTrace();
    /// Ends the run: writes the end marker, hands both files to the system and
    /// closes them. Does nothing outside a run. Raises EInOutError.
    void StopTrace();
    /// Hands every buffered record of both files to the system now (no fsync).
    /// Does nothing outside a run. Raises EInOutError.
    void CommitTrace();
    /// Writes the backtrace ring into the log as one block and empties it
    /// (see BacktraceLevel). Does nothing outside a run or with the ring
    /// empty. Raises EInOutError.
    void DumpBacktrace();

    /// One record: Trace(1, "Opening %s (%d)", name, n), formatted by Format's
    /// rules (<Orbalog/Format.h>).
    ///
    /// Level -1 is a system record, 0 an error record (also copied to the error
    /// file), 1 and above ordinary records, written when not above TraceLevel.
    ///
    /// May be called on any thread. On a thread other than the tracer's own,
    /// the message is formatted there, so a misfit raises to that caller; the
    /// tracer's thread writes the record as if traced there, at its next
    /// event-loop turn or its next own record. Records of one thread keep
    /// their order.
    ///
    /// A format written as a string literal is checked against the arguments'
    /// types while the program builds (<Orbalog/FormatString.h>); one held in
    /// a variable is checked when the record is formatted and raises
    /// EConvertError. A failure to write raises EInOutError on the tracer's
    /// thread (for a record handed over, at its next call there).
    template<class... Args>
    void Trace(int Level, TFormatString<std::type_identity_t<Args>...> Fmt, const Args &...Arguments)
    {
        // The argument list is a temporary of this call's full expression, so
        // that a text an argument had to be converted to (a QString made from
        // a QLatin1String or a QChar) lives until the record is formatted.
        if constexpr (sizeof...(Args) == 0)
            TraceArgs(Level, Fmt.View(), FormatArgs());
        else
            TraceArgs(Level, Fmt.View(), std::array<FormatArg, sizeof...(Args)>{FormatArg(Arguments)...});
    }
    /// Trace with a format and arguments gathered at run time; no check while
    /// building.
    void TraceArgs(int Level, std::string_view Fmt, FormatArgs Args);

    /// A dump record: a header naming Caption and BufferName, a line with the
    /// range FromIndex..ToIndex and MarkIndex, then Buffer[0..ToIndex] in rows
    /// of sixteen bytes, in hexadecimal and as characters, the range's first
    /// byte and the byte at MarkIndex marked. Level as for Trace; any thread,
    /// the bytes being copied on a thread other than the tracer's. The caller
    /// vouches that Buffer[0..ToIndex] is readable.
    void TraceBuffer(int Level, std::string_view Caption, std::string_view BufferName, const void *Buffer,
                     qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex);
    /// The same over bytes of known extent: a ToIndex beyond them raises ERangeError.
    void TraceBuffer(int Level, std::string_view Caption, std::string_view BufferName,
                     std::span<const std::byte> Buffer, qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex);
    /// The same over any contiguous range of trivially copyable values (a
    /// std::vector, a QByteArray, an array), indexed in bytes.
    template<class Range>
        requires(std::ranges::contiguous_range<Range> && std::ranges::sized_range<Range>
                 && std::is_trivially_copyable_v<std::ranges::range_value_t<Range>>)
    void TraceBuffer(int Level, std::string_view Caption, std::string_view BufferName, const Range &Buffer,
                     qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex)
    {
        TraceBuffer(Level, Caption, BufferName,
                    std::as_bytes(std::span(std::ranges::data(Buffer), std::ranges::size(Buffer))), FromIndex, ToIndex,
                    MarkIndex);
    }

    /// The log's estimated size in bytes, as decimal text (the figure
    /// MaxSizeTrace is compared with); after StopTrace, the last run's.
    QString GetTraceFileSize() const;
    /// The log's length on disk in bytes; 0 while no path is set.
    qint32 GetTraceSize() const;
    /// The full path of the log, empty while none is set (before the first
    /// start and after StopTrace).
    QString GetFileName() const;
    /// TraceLevel.
    quint16 GetTraceLevel() const { return FTraceLevel; }
    /// The free bytes on the log's volume (the current folder's before a
    /// start), as decimal text; "-1" when the system cannot tell.
    QString GetDiskSpace() const;

    /// Reads this application's settings from ORBALOG.INI (in the user's
    /// configuration folder, one section per application title) into the
    /// properties; values missing there keep theirs. Sets the trace level, so
    /// OnLevelChange fires. With AutoDisabling on, a stored disable date that
    /// has passed raises EConvertError.
    void Load();
    /// Writes the properties into this application's section of ORBALOG.INI.
    void Save();

    /// The highest level of the records written to the log (default 1).
    quint16 TraceLevel() const { return FTraceLevel; }
    /// Sets TraceLevel and fires OnLevelChange, changed or not.
    void SetTraceLevel(quint16 Value);
    /// The disable date as text in the short date format (FormatSettings);
    /// empty while none is set.
    QString DisableOnDate() const;
    /// Sets the disable date from text in the short date format. Ignored while
    /// AutoDisabling is off. A text that is no date, or a day already passed,
    /// raises EConvertError and keeps the previous date; today is accepted,
    /// and stops tracing at the next record.
    void SetDisableDate(const QString &Value);

    /// Whether a run has both files open.
    bool FilesOpen() const;
    /// The log's full path of the current or last run.
    const QString &TracePath() const;
    /// The error file's full path of the current or last run.
    const QString &ErrorPath() const;
    /// Records written to the log since the last start: the next record's number.
    qint32 RecordCount() const;
    /// Records written to the error file since the last start.
    qint32 ErrorLineCount() const;
    /// Error records (level 0) written since the last start.
    qint32 ErrorCount() const;
    /// Log lines written since the last fall back (AutoFallBack).
    qint64 LinesSinceFallBack() const;
    /// The log's estimated size in bytes (GetTraceFileSize as a number).
    qint32 EstimatedSize() const;
    /// The disable date as a date value (0 while none is set).
    TDateTime DisableDate() const;
    /// The application title that names the settings section.
    const QString &AppTitle() const;

    /// The text of the first record of every run (80 characters).
    static const std::string_view Banner;

protected:
    /// For Orbalog's own tracer classes: Sender is the object events name;
    /// Variation and Display are the tracer's own parts and outlive the
    /// engine's use of them.
    TTracerEngine(QObject *Sender, const TTracerVariation &Variation, TTraceDisplay *Display = nullptr);
    /// Hands over and closes the files of a run still active, without an end marker.
    ~TTracerEngine();

    /// Sets the application title that names the settings section.
    void SetAppTitle(const QString &Title);
    /// For Orbalog's own tracer classes: the display their constructors make late.
    void SetVariationParts(TTraceDisplay *Display);

    /// TraceLevel's value.
    quint16 FTraceLevel = 1;

private:
    friend class TTracerEnginePrivate;
    std::unique_ptr<TTracerEnginePrivate> d;
};

} // namespace Orbalog
