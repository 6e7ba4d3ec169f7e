#pragma once
/// \file
/// The window tracer component: a non-visual component through which an
/// application traces into the tracing window.
///
///     auto *orbalog = new Orbalog::TOrbalog(this);   // creates the window
///     orbalog->SetShowOnStart(true);
///     orbalog->StartTrace();                         // shows the window
///     orbalog->Trace(1, "Opening %s", name);
///
/// It keeps no state: every property and operation acts, at the moment of the
/// call, on the watch tracer of the window ViewTracing designates, and hands
/// on whatever that tracer raises.
///
/// Components share one window. The first one creates it and publishes it in
/// ViewTracing; later ones, while it exists, use the same window (and
/// designate it again). It is freed with the last component, and ViewTracing
/// is then null; a component never frees a window another live component
/// uses, and ViewTracing never designates a freed window.
///
/// The component's signals are those of the window's watch tracer, passed on.

#include <Orbalog/OrbalogWidgetsExport.h>
#include <Orbalog/TComponent.h>
#include <Orbalog/TWatchTracing.h>

#include <QString>

#include <cstddef>
#include <ranges>
#include <span>
#include <string_view>
#include <type_traits>

namespace Orbalog {

/// The window tracer component: traces into the tracing window (TViewTracing)
/// that ViewTracing designates, acting at each call on that window's watch
/// tracer and handing on whatever it raises (see the file's description).
/// Properties, operations and signals are the watch tracer's. GUI thread,
/// except Trace and TraceBuffer, which any thread may call. Applications use
/// TOrbalog.
class ORBALOG_WIDGETS_EXPORT TDefaultOrbalog : public TComponent
{
    Q_OBJECT
    /// TTracerEngine::FileName of the window's watch tracer.
    Q_PROPERTY(QString FileName READ GetLogFileName WRITE SetLogFileName)
    /// Whether a start shows the window (TDefaultWatchTracing::ShowOnStart).
    Q_PROPERTY(bool ShowOnStart READ GetShowOnStart WRITE SetShowOnStart)
    /// TTracerEngine::AlwaysCommit.
    Q_PROPERTY(bool AlwaysCommit READ GetAllwaysCommit WRITE SetAllwaysCommit)
    /// TTracerEngine::DisableOnDate (setting it may raise EConvertError).
    Q_PROPERTY(QString DisableOnDate READ GetDisableOnDate WRITE SetDisableOnDate NOTIFY DisableOnDateChanged)
    /// TTracerEngine::AutoDisabling.
    Q_PROPERTY(bool AutoDisabling READ GetAutoDisabling WRITE SetAutoDisabling)
    /// TTracerEngine::AutoRestart.
    Q_PROPERTY(bool AutoRestart READ GetAutoRestart WRITE SetAutoRestart)
    /// TTracerEngine::RestartLevel.
    Q_PROPERTY(quint16 RestartLevel READ GetRestartLevel WRITE SetRestartLevel)
    /// TTracerEngine::AutoReset.
    Q_PROPERTY(bool AutoReset READ GetAutoReset WRITE SetAutoReset)
    /// TTracerEngine::MaxSizeTrace, in bytes.
    Q_PROPERTY(qint32 MaxSizeTrace READ GetMaxSizeTrace WRITE SetMaxSizeTrace)
    /// TTracerEngine::SaveOnError.
    Q_PROPERTY(bool SaveOnError READ GetSaveOnError WRITE SetSaveOnError)
    /// TTracerEngine::AutoFallBack.
    Q_PROPERTY(bool AutoFallBack READ GetAutoStop WRITE SetAutoStop)
    /// TTracerEngine::FallBackLevel.
    Q_PROPERTY(quint16 FallBackLevel READ GetDefaultTraceLevel WRITE SetDefaultTraceLevel)
    /// TTracerEngine::FallBackAfterLine.
    Q_PROPERTY(quint16 FallBackAfterLine READ GetMaxLine WRITE SetMaxLine)
    /// TTracerEngine::BacktraceLevel.
    Q_PROPERTY(quint16 BacktraceLevel READ GetBacktraceLevel WRITE SetBacktraceLevel)
    /// TTracerEngine::BacktraceLines.
    Q_PROPERTY(quint16 BacktraceLines READ GetBacktraceLines WRITE SetBacktraceLines)
    /// TDefaultWatchTracing::LinesStored.
    Q_PROPERTY(quint16 LinesStored READ GetLinesStored WRITE SetLinesStored)
    /// TTracerEngine::TraceLevel.
    Q_PROPERTY(quint16 TraceLevel READ GetTraceLevel WRITE SetTraceLevel NOTIFY TraceLevelChanged)
    /// TDefaultWatchTracing::WatchLevel.
    Q_PROPERTY(quint16 WatchLevel READ GetWatchLevel WRITE SetWatchLevel NOTIFY WatchLevelChanged)
    /// TDefaultWatchTracing::ShowTrace.
    Q_PROPERTY(bool ShowTrace READ GetShowTrace WRITE SetShowTrace)
    /// TDefaultWatchTracing::AutoScroll.
    Q_PROPERTY(bool AutoScroll READ GetAutoScroll WRITE SetAutoScroll NOTIFY AutoScrollChanged)

public:
    /// Creates the tracing window, hidden, unless another component's window
    /// exists: then that one serves this component too.
    explicit TDefaultOrbalog(QObject *AOwner = nullptr);
    /// Frees the window when no other component uses it. Neither stops
    /// tracing nor saves the settings: call StopTrace first for the end
    /// marker and closed files.
    ~TDefaultOrbalog() override;

    QString GetLogFileName() const; ///< FileName.
    void SetLogFileName(const QString &Value); ///< Sets FileName.
    bool GetShowOnStart() const; ///< ShowOnStart.
    void SetShowOnStart(bool Value); ///< Sets ShowOnStart.
    bool GetAllwaysCommit() const; ///< AlwaysCommit.
    void SetAllwaysCommit(bool Value); ///< Sets AlwaysCommit.
    QString GetDisableOnDate() const; ///< DisableOnDate.
    /// Sets DisableOnDate (TTracerEngine::SetDisableDate: may raise EConvertError).
    void SetDisableOnDate(const QString &Value);
    bool GetAutoDisabling() const; ///< AutoDisabling.
    void SetAutoDisabling(bool Value); ///< Sets AutoDisabling.
    bool GetAutoRestart() const; ///< AutoRestart.
    void SetAutoRestart(bool Value); ///< Sets AutoRestart.
    quint16 GetRestartLevel() const; ///< RestartLevel.
    void SetRestartLevel(quint16 Value); ///< Sets RestartLevel.
    bool GetAutoReset() const; ///< AutoReset.
    void SetAutoReset(bool Value); ///< Sets AutoReset.
    qint32 GetMaxSizeTrace() const; ///< MaxSizeTrace, in bytes.
    void SetMaxSizeTrace(qint32 Value); ///< Sets MaxSizeTrace, in bytes.
    bool GetSaveOnError() const; ///< SaveOnError.
    void SetSaveOnError(bool Value); ///< Sets SaveOnError.
    bool GetAutoStop() const; ///< AutoFallBack.
    void SetAutoStop(bool Value); ///< Sets AutoFallBack.
    quint16 GetDefaultTraceLevel() const; ///< FallBackLevel.
    void SetDefaultTraceLevel(quint16 Value); ///< Sets FallBackLevel.
    quint16 GetMaxLine() const; ///< FallBackAfterLine.
    void SetMaxLine(quint16 Value); ///< Sets FallBackAfterLine.
    quint16 GetBacktraceLevel() const; ///< BacktraceLevel.
    void SetBacktraceLevel(quint16 Value); ///< Sets BacktraceLevel.
    quint16 GetBacktraceLines() const; ///< BacktraceLines.
    void SetBacktraceLines(quint16 Value); ///< Sets BacktraceLines.
    quint16 GetLinesStored() const; ///< LinesStored.
    void SetLinesStored(quint16 Value); ///< Sets LinesStored.
    quint16 GetTraceLevel() const; ///< TraceLevel.
    void SetTraceLevel(quint16 Value); ///< Sets TraceLevel, refreshing the window's level fields.
    quint16 GetWatchLevel() const; ///< WatchLevel.
    void SetWatchLevel(quint16 Value); ///< Sets WatchLevel, refreshing the window's level fields.
    bool GetShowTrace() const; ///< ShowTrace.
    void SetShowTrace(bool Value); ///< Sets ShowTrace.
    bool GetAutoScroll() const; ///< AutoScroll.
    void SetAutoScroll(bool Value); ///< Sets AutoScroll.

    /// True while ViewTracing designates a window that holds its tracer.
    bool GetActive() const;
    /// The watch tracer it acts on now, or null: how a library that does not
    /// know the window (the forwarder) finds the tracer.
    Q_INVOKABLE QObject *TracerComponent() const;
    void Save(); ///< TTracerEngine::Save: writes the settings into ORBALOG.INI.
    void Show(); ///< Shows the window and raises it.
    void Hide(); ///< Hides the window; tracing goes on.
    void StartTrace(); ///< TTracerEngine::StartTrace (the settings are loaded first).
    void RestartTrace(); ///< TTracerEngine::RestartTrace (the settings are loaded first).
    void StopTrace(); ///< TTracerEngine::StopTrace.
    void CommitTrace(); ///< TTracerEngine::CommitTrace.

    /// TTracerEngine::Trace on the window's watch tracer.
    template<class... Args>
    void Trace(int Level, TFormatString<std::type_identity_t<Args>...> Fmt, const Args &...Arguments)
    {
        Tracer().Trace(Level, Fmt, Arguments...);
    }
    void TraceArgs(int Level, std::string_view Fmt, FormatArgs Args); ///< TTracerEngine::TraceArgs.

    /// TTracerEngine::TraceBuffer on the window's watch tracer.
    void TraceBuffer(int Level, std::string_view Caption, std::string_view BufferName, const void *Buffer,
                     qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex);
    /// TTracerEngine::TraceBuffer over bytes of known extent, on the window's watch tracer.
    void TraceBuffer(int Level, std::string_view Caption, std::string_view BufferName,
                     std::span<const std::byte> Buffer, qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex);
    /// TTracerEngine::TraceBuffer over a contiguous range, on the window's watch tracer.
    template<class Range>
        requires(std::ranges::contiguous_range<Range> && std::ranges::sized_range<Range>
                 && std::is_trivially_copyable_v<std::ranges::range_value_t<Range>>)
    void TraceBuffer(int Level, std::string_view Caption, std::string_view BufferName, const Range &Buffer,
                     qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex)
    {
        Tracer().TraceBuffer(Level, Caption, BufferName, Buffer, FromIndex, ToIndex, MarkIndex);
    }

    QString GetDiskSpace() const; ///< TTracerEngine::GetDiskSpace.
    QString GetTraceFileSize() const; ///< TTracerEngine::GetTraceFileSize.
    QString GetFileName() const; ///< TTracerEngine::GetFileName.

    /// The watch tracer of the window ViewTracing designates now, for what
    /// takes a tracer (InstallMessageHandler, TTraceForwarder).
    TWatchTracing &WatchTracer() const { return Tracer(); }

Q_SIGNALS:
    // The window's watch tracer's signals, passed on.
    void Traced(); ///< TDefaultWatchTracing::Traced.
    void ErrorTraced(); ///< TDefaultWatchTracing::ErrorTraced.
    void LevelChanged(); ///< TDefaultWatchTracing::LevelChanged.
    void Starting(); ///< TDefaultWatchTracing::Starting.
    void TraceLevelChanged(quint16 Value); ///< TDefaultWatchTracing::TraceLevelChanged.
    void WatchLevelChanged(quint16 Value); ///< TDefaultWatchTracing::WatchLevelChanged.
    void AutoScrollChanged(bool Value); ///< TDefaultWatchTracing::AutoScrollChanged.
    void DisableOnDateChanged(const QString &Value); ///< TDefaultWatchTracing::DisableOnDateChanged.

private:
    // The watch tracer of the window ViewTracing designates now.
    static TWatchTracing &Tracer();
    void PassOnSignals();
};

} // namespace Orbalog
