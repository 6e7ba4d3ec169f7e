#pragma once
/// \file
/// The Qt message log into a tracer.
///
///     Orbalog::TTracing tracer(this);
///     tracer.StartTrace();
///     Orbalog::InstallMessageHandler(tracer);   // qDebug ... qFatal, from any thread
///     ...
///     Orbalog::UninstallMessageHandler();        // the handler before is back
///
/// Every message of Qt's message log (qDebug, qInfo, qWarning, qCritical and
/// qFatal, and their categorised forms qCDebug and so on) becomes one record
/// of the tracer, on whatever thread it was sent, at the level TMessageLevels
/// gives its kind. The record reads
///
///     Kind [category]: message  (file:line)
///
/// Kind is Debug, Info, Warning, Critical or Fatal; the category is left out
/// for Qt's "default" one, and the file and line when Qt provides none (as
/// in a release build without QT_MESSAGELOGCONTEXT). A message of several
/// lines makes one record, its line breaks written as " | ".
///
/// The handler in place before keeps receiving every message, unchanged,
/// right after the tracer has taken it. A qFatal is written out to both
/// files before it is passed on (after which Qt ends the process): on the
/// tracer's thread at once; on another thread the caller waits, up to
/// FatalWaitMs, for the tracer's thread to write it at its next event-loop
/// turn.
///
/// A message the tracer cannot take (a failed write) is passed on to the
/// handler before all the same, preceded by a warning that says why. A
/// message sent while the handler is already at work on the same thread (by
/// an event handler of the tracer, say) goes to the handler before only.
///
/// One tracer at a time takes the messages: installing again routes them to
/// another tracer or with other levels. A tracer destroyed while it takes
/// them uninstalls the handler first.

#include <Orbalog/OrbalogCoreExport.h>
#include <Orbalog/TTracerEngine.h>

#include <QObject>

#include <concepts>

namespace Orbalog {

/// The record level of each kind of message. A level above every trace level
/// (such as 0xFFFF + 1) keeps a kind out of the files.
struct TMessageLevels
{
    int Debug = 3; ///< qDebug, qCDebug.
    int Info = 2; ///< qInfo, qCInfo.
    int Warning = 1; ///< qWarning, qCWarning.
    int Critical = 0; ///< qCritical, qCCritical: an error record, copied to the error file.
    int Fatal = 0; ///< qFatal, qCFatal.
};

/// The longest (in milliseconds) a qFatal sent on a thread other than the
/// tracer's waits for the tracer's thread to write it.
inline constexpr int FatalWaitMs = 3000;

/// Routes Qt's message log into Tracer, Component being the tracer itself.
/// Call it on the tracer's thread; messages then come from any thread.
ORBALOG_CORE_EXPORT void InstallMessageHandler(TTracerEngine &Tracer, QObject &Component, const TMessageLevels &Levels);

/// Routes Qt's message log into a tracer component: TTracing, TWatchTracing,
/// or the watch tracer of a TOrbalog (its WatchTracer()). Call it on the
/// tracer's thread; messages then come from any thread.
template<class Tracer>
    requires std::derived_from<Tracer, TTracerEngine> && std::derived_from<Tracer, QObject>
void InstallMessageHandler(Tracer &T, const TMessageLevels &Levels = {})
{
    InstallMessageHandler(static_cast<TTracerEngine &>(T), static_cast<QObject &>(T), Levels);
}

/// Puts the handler that was in place before back (unless another was
/// installed over this one since, which then stays) and returns once no
/// message is being traced any more, so the tracer may go. Does nothing when
/// no handler is installed. Any thread.
ORBALOG_CORE_EXPORT void UninstallMessageHandler();

} // namespace Orbalog
