/*
 * Forwards every property and operation, at the moment of the call, to the watch tracer of the
 * window ViewTracing designates, and keeps no tracer state of its own. One window serves all live
 * components: SharedWindow holds it, and LiveComponents lists the components in the order they
 * were made. The first constructor creates the window, and each constructor connects the tracer's
 * signals, when there is a tracer, to its own. The destructor either hands ownership to the oldest
 * remaining component or, for the last one, disposes of the window.
 */
#include <Orbalog/TDefaultOrbalog.h>

#include <Orbalog/TViewTracing.h>
#include <Orbalog/private/TComponentWindow.h>

#include <QList>
#include <QPointer>

namespace Orbalog {

namespace {

// The live components in the order they were made, and the window they
// share. The window's owner is always one of them.
QList<TDefaultOrbalog *> LiveComponents;
// A QPointer reads null once the window object is destroyed by any path, so the next constructor
// creates a fresh window.
QPointer<TViewTracing> SharedWindow;

} // namespace

TDefaultOrbalog::TDefaultOrbalog(QObject *AOwner)
    : TComponent(AOwner)
{
    // A window is created only when none exists, with this component passed as its owner; later
    // components reuse it.
    if (!SharedWindow)
        SharedWindow = new TViewTracing(this);
    // Appended at the end, so the front of the list is the oldest live component, which the
    // destructor picks as the new owner.
    LiveComponents.append(this);
    // Republished at every construction, so ViewTracing designates the shared window again even if
    // it was cleared.
    ViewTracing = SharedWindow;
    PassOnSignals();
}

void TDefaultOrbalog::PassOnSignals()
{
    TWatchTracing *watch = SharedWindow->KXWatchTracing;
    // With no tracer, it returns without connecting, so none of this component's signals fire from
    // that window.
    if (!watch)
        return;
    using W = TDefaultWatchTracing;
    // Each connection passes the tracer's signal, with its arguments, to the signal of the same
    // name here; Qt drops a connection when either object is destroyed.
    connect(watch, &W::Traced, this, &TDefaultOrbalog::Traced);
    connect(watch, &W::ErrorTraced, this, &TDefaultOrbalog::ErrorTraced);
    connect(watch, &W::LevelChanged, this, &TDefaultOrbalog::LevelChanged);
    connect(watch, &W::Starting, this, &TDefaultOrbalog::Starting);
    connect(watch, &W::TraceLevelChanged, this, &TDefaultOrbalog::TraceLevelChanged);
    connect(watch, &W::WatchLevelChanged, this, &TDefaultOrbalog::WatchLevelChanged);
    connect(watch, &W::AutoScrollChanged, this, &TDefaultOrbalog::AutoScrollChanged);
    connect(watch, &W::DisableOnDateChanged, this, &TDefaultOrbalog::DisableOnDateChanged);
}

TDefaultOrbalog::~TDefaultOrbalog()
{
    // Removed first, so the emptiness test and the choice of the new owner below see only the
    // remaining components.
    LiveComponents.removeOne(this);
    // The window is already gone, so there is nothing to free or hand over.
    if (!SharedWindow)
        return;
    // When this was the last component, the window is disposed of; otherwise, if this component
    // owned it, ownership passes to the oldest remaining component.
    if (LiveComponents.isEmpty()) {
        // Empties ViewTracing at once, though a modal dialog of the window
        // may hold it back a while.
        TViewTracing *window = SharedWindow.data();
        // Cleared before disposal, so a component constructed meanwhile creates a new window
        // rather than reusing the one being disposed of.
        SharedWindow = nullptr;
        // Cleared only if it still designates this window.
        if (ViewTracing == window)
            ViewTracing = nullptr;
        DisposeWindow(window);
    } else if (SharedWindow->Owner() == this)
        SharedWindow->SetOwner(LiveComponents.front());
}

TWatchTracing &TDefaultOrbalog::Tracer()
{
    // Expects GetActive() to hold, since both ViewTracing and its tracer are dereferenced as they
    // are.
    return *ViewTracing->KXWatchTracing;
}

// ---- properties: stored, or through the tracer's setter where it has one ----

QString TDefaultOrbalog::GetLogFileName() const
{
    return Tracer().FileName;
}
void TDefaultOrbalog::SetLogFileName(const QString &Value)
{
    Tracer().FileName = Value;
}
bool TDefaultOrbalog::GetShowOnStart() const
{
    return Tracer().ShowOnStart;
}
void TDefaultOrbalog::SetShowOnStart(bool Value)
{
    Tracer().ShowOnStart = Value;
}
bool TDefaultOrbalog::GetAllwaysCommit() const
{
    return Tracer().AlwaysCommit;
}
void TDefaultOrbalog::SetAllwaysCommit(bool Value)
{
    Tracer().AlwaysCommit = Value;
}
QString TDefaultOrbalog::GetDisableOnDate() const
{
    return Tracer().DisableOnDate();
}
void TDefaultOrbalog::SetDisableOnDate(const QString &Value)
{
    Tracer().SetDisableDate(Value);
}
bool TDefaultOrbalog::GetAutoDisabling() const
{
    return Tracer().AutoDisabling;
}
void TDefaultOrbalog::SetAutoDisabling(bool Value)
{
    Tracer().AutoDisabling = Value;
}
bool TDefaultOrbalog::GetAutoRestart() const
{
    return Tracer().AutoRestart;
}
void TDefaultOrbalog::SetAutoRestart(bool Value)
{
    Tracer().AutoRestart = Value;
}
quint16 TDefaultOrbalog::GetRestartLevel() const
{
    return Tracer().RestartLevel;
}
void TDefaultOrbalog::SetRestartLevel(quint16 Value)
{
    Tracer().RestartLevel = Value;
}
bool TDefaultOrbalog::GetAutoReset() const
{
    return Tracer().AutoReset;
}
void TDefaultOrbalog::SetAutoReset(bool Value)
{
    Tracer().AutoReset = Value;
}
qint32 TDefaultOrbalog::GetMaxSizeTrace() const
{
    return Tracer().MaxSizeTrace;
}
void TDefaultOrbalog::SetMaxSizeTrace(qint32 Value)
{
    Tracer().MaxSizeTrace = Value;
}
bool TDefaultOrbalog::GetSaveOnError() const
{
    return Tracer().SaveOnError;
}
void TDefaultOrbalog::SetSaveOnError(bool Value)
{
    Tracer().SaveOnError = Value;
}
bool TDefaultOrbalog::GetAutoStop() const
{
    // AutoStop here is the tracer's AutoFallBack; DefaultTraceLevel and MaxLine below likewise map
    // to FallBackLevel and FallBackAfterLine.
    return Tracer().AutoFallBack;
}
void TDefaultOrbalog::SetAutoStop(bool Value)
{
    Tracer().AutoFallBack = Value;
}
quint16 TDefaultOrbalog::GetDefaultTraceLevel() const
{
    return Tracer().FallBackLevel;
}
void TDefaultOrbalog::SetDefaultTraceLevel(quint16 Value)
{
    Tracer().FallBackLevel = Value;
}
quint16 TDefaultOrbalog::GetMaxLine() const
{
    return Tracer().FallBackAfterLine;
}
void TDefaultOrbalog::SetMaxLine(quint16 Value)
{
    Tracer().FallBackAfterLine = Value;
}
quint16 TDefaultOrbalog::GetBacktraceLevel() const
{
    return Tracer().BacktraceLevel;
}
void TDefaultOrbalog::SetBacktraceLevel(quint16 Value)
{
    Tracer().BacktraceLevel = Value;
}
quint16 TDefaultOrbalog::GetBacktraceLines() const
{
    return Tracer().BacktraceLines;
}
void TDefaultOrbalog::SetBacktraceLines(quint16 Value)
{
    Tracer().BacktraceLines = Value;
}
quint16 TDefaultOrbalog::GetLinesStored() const
{
    return Tracer().LinesStored;
}
void TDefaultOrbalog::SetLinesStored(quint16 Value)
{
    Tracer().LinesStored = Value;
}
// The trace and watch levels, DisableOnDate and AutoScroll go through the tracer's accessors; the
// other properties read and write its fields directly.
quint16 TDefaultOrbalog::GetTraceLevel() const
{
    return Tracer().TraceLevel();
}
void TDefaultOrbalog::SetTraceLevel(quint16 Value)
{
    Tracer().SetTraceLevel(Value);
}
quint16 TDefaultOrbalog::GetWatchLevel() const
{
    return Tracer().WatchLevel();
}
void TDefaultOrbalog::SetWatchLevel(quint16 Value)
{
    Tracer().SetWatchLevel(Value);
}
bool TDefaultOrbalog::GetShowTrace() const
{
    return Tracer().ShowTrace;
}
void TDefaultOrbalog::SetShowTrace(bool Value)
{
    Tracer().ShowTrace = Value;
}
bool TDefaultOrbalog::GetAutoScroll() const
{
    return Tracer().AutoScroll();
}
void TDefaultOrbalog::SetAutoScroll(bool Value)
{
    Tracer().SetAutoScroll(Value);
}

// ---- operations -------------------------------------------------------------

bool TDefaultOrbalog::GetActive() const
{
    // Both the window and its tracer must exist; the short-circuit keeps it from reading the
    // tracer of a missing window.
    return ViewTracing && ViewTracing->KXWatchTracing;
}

QObject *TDefaultOrbalog::TracerComponent() const
{
    // Gives null rather than a reference when inactive, so a caller can test it before use.
    return GetActive() ? ViewTracing->KXWatchTracing : nullptr;
}

void TDefaultOrbalog::Save()
{
    Tracer().Save();
}

void TDefaultOrbalog::Show()
{
    ViewTracing->show();
    // The raise follows the show, so a window that is already visible but behind others comes to
    // the front.
    ViewTracing->raise();
}

// None of the window's close handling runs.
void TDefaultOrbalog::Hide()
{
    ViewTracing->hide();
}

void TDefaultOrbalog::StartTrace()
{
    Tracer().StartTrace();
}

void TDefaultOrbalog::RestartTrace()
{
    Tracer().RestartTrace();
}

void TDefaultOrbalog::StopTrace()
{
    Tracer().StopTrace();
}

void TDefaultOrbalog::CommitTrace()
{
    Tracer().CommitTrace();
}

void TDefaultOrbalog::TraceArgs(int Level, std::string_view Fmt, FormatArgs Args)
{
    Tracer().TraceArgs(Level, Fmt, Args);
}

void TDefaultOrbalog::TraceBuffer(int Level, std::string_view Caption, std::string_view BufferName, const void *Buffer,
                                  qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex)
{
    Tracer().TraceBuffer(Level, Caption, BufferName, Buffer, FromIndex, ToIndex, MarkIndex);
}

void TDefaultOrbalog::TraceBuffer(int Level, std::string_view Caption, std::string_view BufferName,
                                  std::span<const std::byte> Buffer, qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex)
{
    Tracer().TraceBuffer(Level, Caption, BufferName, Buffer, FromIndex, ToIndex, MarkIndex);
}

QString TDefaultOrbalog::GetDiskSpace() const
{
    return Tracer().GetDiskSpace();
}

QString TDefaultOrbalog::GetTraceFileSize() const
{
    return Tracer().GetTraceFileSize();
}

QString TDefaultOrbalog::GetFileName() const
{
    // This is not the FileName property: GetLogFileName reads the tracer's FileName field, while
    // this returns whatever the tracer's GetFileName reports.
    return Tracer().GetFileName();
}

} // namespace Orbalog
