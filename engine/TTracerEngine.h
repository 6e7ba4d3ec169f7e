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
class TTracerExtraKeys;
struct TTracerVariation;

class ORBALOG_CORE_EXPORT TTracerEngine
{
public:
    // Properties read and written directly.
    QString FileName = QStringLiteral("Trace.log");
    bool AutoRestart = false;
    bool AlwaysCommit = false;
    bool AutoDisabling = false;
    quint16 RestartLevel = 1;
    bool AutoReset = false;
    qint32 MaxSizeTrace = 1000000;
    bool SaveOnError = false;
    bool AutoFallBack = false;
    quint16 FallBackLevel = 1;
    quint16 FallBackAfterLine = 100;

    TNotifyEvent OnTrace;       // after each record written to the log
    TNotifyEvent OnTraceError;  // after each record written to the error file
    TNotifyEvent OnLevelChange; // each time the trace level is set
    TNotifyEvent OnStart;       // at each start, once both paths are known

    TTracerEngine(const TTracerEngine &) = delete;
    TTracerEngine &operator=(const TTracerEngine &) = delete;

    void StartTrace();
    void RestartTrace();
    void StopTrace();
    void CommitTrace();

    // One record: Trace(1, "Opening %s (%d)", name, n).
    //
    // Trace and TraceBuffer may be called on any thread. On a thread other
    // than the tracer's own (the one that created it, or that it was moved
    // to), the message is formatted and the bytes of a dump copied there, so
    // a misfit raises to that caller; the tracer's thread writes the record
    // as if traced there, at its next event-loop turn or its next own record.
    // Records of one thread keep their order. Every other operation belongs
    // to the tracer's thread, and so do the events and the display.
    //
    // A format written as a string literal is checked against the arguments'
    // types while the program builds (<Orbalog/FormatString.h>); one held in
    // a variable is checked when the record is formatted.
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
    void TraceArgs(int Level, std::string_view Fmt, FormatArgs Args);

    // A dump of Buffer[0..ToIndex], the caller vouching that those bytes are readable.
    void TraceBuffer(int Level, std::string_view Caption, std::string_view BufferName, const void *Buffer,
                     qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex);
    // The same over bytes of known extent: a ToIndex beyond them raises ERangeError.
    void TraceBuffer(int Level, std::string_view Caption, std::string_view BufferName,
                     std::span<const std::byte> Buffer, qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex);
    template<class Range>
        requires(std::ranges::contiguous_range<Range> && std::ranges::sized_range<Range>
                 && std::is_trivially_copyable_v<std::ranges::range_value_t<Range>>)
    void TraceBuffer(int Level, std::string_view Caption, std::string_view BufferName, const Range &Buffer,
                     qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex)
    {
        TraceBuffer(Level, Caption, BufferName, std::as_bytes(std::span(std::ranges::data(Buffer), std::ranges::size(Buffer))),
                    FromIndex, ToIndex, MarkIndex);
    }

    QString GetTraceFileSize() const; // the size estimate as decimal text
    qint32 GetTraceSize() const;      // the log's length on disk
    QString GetFileName() const;      // full path of the log, empty while none is set
    quint16 GetTraceLevel() const { return FTraceLevel; }
    QString GetDiskSpace() const;     // free bytes on the log's volume, -1 when unknown

    void Load();
    void Save();

    // Properties with a setter of their own.
    quint16 TraceLevel() const { return FTraceLevel; }
    void SetTraceLevel(quint16 Value);
    QString DisableOnDate() const;
    void SetDisableDate(const QString &Value);

    // Run state, for hosts and tests.
    bool FilesOpen() const;
    const QString &TracePath() const;
    const QString &ErrorPath() const;
    qint32 RecordCount() const;
    qint32 ErrorLineCount() const;
    qint32 ErrorCount() const;
    qint64 LinesSinceFallBack() const;
    qint32 EstimatedSize() const;
    TDateTime DisableDate() const;
    const QString &AppTitle() const;

    // The first record of every run.
    static const std::string_view Banner;

protected:
    // Display and ExtraKeys, when given, are the tracer's own parts and
    // outlive the engine's use of them.
    TTracerEngine(QObject *Sender, const TTracerVariation &Variation, TTraceDisplay *Display = nullptr,
                  TTracerExtraKeys *ExtraKeys = nullptr);
    // Flushes and closes the files of a run still active, without an end marker.
    ~TTracerEngine();

    void SetAppTitle(const QString &Title);
    void SetVariationParts(TTraceDisplay *Display, TTracerExtraKeys *ExtraKeys);

    quint16 FTraceLevel = 1;

private:
    friend class TTracerEnginePrivate;
    std::unique_ptr<TTracerEnginePrivate> d;
};

} // namespace Orbalog
