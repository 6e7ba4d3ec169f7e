#pragma once
// The window tracer component: a non-visual component through which an
// application traces into the tracing window.
//
//     auto *orbalog = new Orbalog::TOrbalog(this);   // creates the window
//     orbalog->SetShowOnStart(true);
//     orbalog->StartTrace();                         // shows the window
//     orbalog->Trace(1, "Opening %s", name);
//
// It keeps no state: every property and operation acts, at the moment of the
// call, on the watch tracer of the window ViewTracing designates, and hands
// on whatever that tracer raises.
//
// Components share one window. The first one creates it and publishes it in
// ViewTracing; later ones, while it exists, use the same window (and
// designate it again). It is freed with the last component, and ViewTracing
// is then null; a component never frees a window another live component
// uses, and ViewTracing never designates a freed window.
//
// The component's signals are those of the window's watch tracer, passed on.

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

class ORBALOG_WIDGETS_EXPORT TDefaultOrbalog : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ GetLogFileName WRITE SetLogFileName)
    Q_PROPERTY(bool ShowOnStart READ GetShowOnStart WRITE SetShowOnStart)
    Q_PROPERTY(bool AlwaysCommit READ GetAllwaysCommit WRITE SetAllwaysCommit)
    Q_PROPERTY(QString DisableOnDate READ GetDisableOnDate WRITE SetDisableOnDate NOTIFY DisableOnDateChanged)
    Q_PROPERTY(bool AutoDisabling READ GetAutoDisabling WRITE SetAutoDisabling)
    Q_PROPERTY(bool AutoRestart READ GetAutoRestart WRITE SetAutoRestart)
    Q_PROPERTY(quint16 RestartLevel READ GetRestartLevel WRITE SetRestartLevel)
    Q_PROPERTY(bool AutoReset READ GetAutoReset WRITE SetAutoReset)
    Q_PROPERTY(qint32 MaxSizeTrace READ GetMaxSizeTrace WRITE SetMaxSizeTrace)
    Q_PROPERTY(bool SaveOnError READ GetSaveOnError WRITE SetSaveOnError)
    Q_PROPERTY(bool AutoFallBack READ GetAutoStop WRITE SetAutoStop)
    Q_PROPERTY(quint16 FallBackLevel READ GetDefaultTraceLevel WRITE SetDefaultTraceLevel)
    Q_PROPERTY(quint16 FallBackAfterLine READ GetMaxLine WRITE SetMaxLine)
    Q_PROPERTY(quint16 LinesStored READ GetLinesStored WRITE SetLinesStored)
    Q_PROPERTY(quint16 TraceLevel READ GetTraceLevel WRITE SetTraceLevel NOTIFY TraceLevelChanged)
    Q_PROPERTY(quint16 WatchLevel READ GetWatchLevel WRITE SetWatchLevel NOTIFY WatchLevelChanged)
    Q_PROPERTY(bool ShowTrace READ GetShowTrace WRITE SetShowTrace)
    Q_PROPERTY(bool AutoScroll READ GetAutoScroll WRITE SetAutoScroll NOTIFY AutoScrollChanged)

public:
    // Creates the tracing window, hidden, unless another component's window
    // exists: then that one serves this component too.
    explicit TDefaultOrbalog(QObject *AOwner = nullptr);
    // Frees the window when no other component uses it. Neither stops
    // tracing nor saves the settings: call StopTrace first for the end
    // marker and closed files.
    ~TDefaultOrbalog() override;

    QString GetLogFileName() const;
    void SetLogFileName(const QString &Value);
    bool GetShowOnStart() const;
    void SetShowOnStart(bool Value);
    bool GetAllwaysCommit() const;
    void SetAllwaysCommit(bool Value);
    QString GetDisableOnDate() const;
    void SetDisableOnDate(const QString &Value);
    bool GetAutoDisabling() const;
    void SetAutoDisabling(bool Value);
    bool GetAutoRestart() const;
    void SetAutoRestart(bool Value);
    quint16 GetRestartLevel() const;
    void SetRestartLevel(quint16 Value);
    bool GetAutoReset() const;
    void SetAutoReset(bool Value);
    qint32 GetMaxSizeTrace() const;
    void SetMaxSizeTrace(qint32 Value);
    bool GetSaveOnError() const;
    void SetSaveOnError(bool Value);
    bool GetAutoStop() const;
    void SetAutoStop(bool Value);
    quint16 GetDefaultTraceLevel() const;
    void SetDefaultTraceLevel(quint16 Value);
    quint16 GetMaxLine() const;
    void SetMaxLine(quint16 Value);
    quint16 GetLinesStored() const;
    void SetLinesStored(quint16 Value);
    quint16 GetTraceLevel() const;
    void SetTraceLevel(quint16 Value);
    quint16 GetWatchLevel() const;
    void SetWatchLevel(quint16 Value);
    bool GetShowTrace() const;
    void SetShowTrace(bool Value);
    bool GetAutoScroll() const;
    void SetAutoScroll(bool Value);

    // True while ViewTracing designates a window that holds its tracer.
    bool GetActive() const;
    // The watch tracer it acts on now, or null: how a library that does not
    // know the window (the forwarder) finds the tracer.
    Q_INVOKABLE QObject *TracerComponent() const;
    void Save();
    void Show();
    void Hide();
    void StartTrace();
    void RestartTrace();
    void StopTrace();
    void CommitTrace();

    template<class... Args>
    void Trace(int Level, TFormatString<std::type_identity_t<Args>...> Fmt, const Args &...Arguments)
    {
        Tracer().Trace(Level, Fmt, Arguments...);
    }
    void TraceArgs(int Level, std::string_view Fmt, FormatArgs Args);

    void TraceBuffer(int Level, std::string_view Caption, std::string_view BufferName, const void *Buffer,
                     qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex);
    void TraceBuffer(int Level, std::string_view Caption, std::string_view BufferName,
                     std::span<const std::byte> Buffer, qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex);
    template<class Range>
        requires(std::ranges::contiguous_range<Range> && std::ranges::sized_range<Range>
                 && std::is_trivially_copyable_v<std::ranges::range_value_t<Range>>)
    void TraceBuffer(int Level, std::string_view Caption, std::string_view BufferName, const Range &Buffer,
                     qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex)
    {
        Tracer().TraceBuffer(Level, Caption, BufferName, Buffer, FromIndex, ToIndex, MarkIndex);
    }

    QString GetDiskSpace() const;
    QString GetTraceFileSize() const;
    QString GetFileName() const;

    // The watch tracer of the window ViewTracing designates now, for what
    // takes a tracer.
    TWatchTracing &WatchTracer() const { return Tracer(); }

Q_SIGNALS:
    // The window's watch tracer's signals, passed on.
    void Traced();
    void ErrorTraced();
    void LevelChanged();
    void Starting();
    void TraceLevelChanged(quint16 Value);
    void WatchLevelChanged(quint16 Value);
    void AutoScrollChanged(bool Value);
    void DisableOnDateChanged(const QString &Value);

private:
    // The watch tracer of the window ViewTracing designates now.
    static TWatchTracing &Tracer();
    void PassOnSignals();
};

} // namespace Orbalog
