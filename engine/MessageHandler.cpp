// Qt's message handler that traces. Qt calls it on whatever thread sent the
// message, several at once; the route (the tracer, its levels, the handler
// before) is read under one mutex, and the tracer is used outside it, counted
// as busy, so that uninstalling (and a tracer going) waits for those calls.

#include <Orbalog/MessageHandler.h>
#include "MessageRoute.h"

#include <QMetaObject>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace Orbalog {

namespace {

struct TRoute
{
    std::mutex Mutex;
    std::condition_variable Idle;
    TTracerEngine *Tracer = nullptr;
    QObject *Component = nullptr;
    TMessageLevels Levels;
    QtMessageHandler Previous = nullptr;
    bool InChain = false; // our handler is still in Qt's chain
    // Where a message goes when it comes round to ours a second time: the
    // handler before ours when ours was put over one that passes messages on
    // to ours.
    QtMessageHandler LoopExit = nullptr;
    int Busy = 0; // calls using Tracer now
};

// Never destroyed: Qt may send a message while the program's statics go.
TRoute &Route()
{
    static TRoute *const route = new TRoute;
    return *route;
}

// Calls of our handler on this thread under way: 1 while one traces.
thread_local int Depth = 0;
// Our handler is at work on this thread. Qt sends a message the handler sends
// meanwhile to the standard error itself, so a second entry means a handler
// installed over ours that ours, in turn, passes messages on to.
thread_local bool Entered = false;

std::atomic<bool> EverInstalled{false};

int LevelOf(QtMsgType Type, const TMessageLevels &Levels)
{
    switch (Type) {
    case QtDebugMsg:
        return Levels.Debug;
    case QtInfoMsg:
        return Levels.Info;
    case QtWarningMsg:
        return Levels.Warning;
    case QtCriticalMsg:
        return Levels.Critical;
    case QtFatalMsg:
        return Levels.Fatal;
    }
    return Levels.Critical;
}

const char *KindOf(QtMsgType Type)
{
    switch (Type) {
    case QtDebugMsg:
        return "Debug";
    case QtInfoMsg:
        return "Info";
    case QtWarningMsg:
        return "Warning";
    case QtCriticalMsg:
        return "Critical";
    case QtFatalMsg:
        return "Fatal";
    }
    return "Critical";
}

// The text of the record a message makes (see MessageHandler.h).
QString MessageRecordText(QtMsgType Type, const QMessageLogContext &Context, const QString &Message)
{
    QString text = QString::fromLatin1(KindOf(Type));
    if (Context.category != nullptr && *Context.category != '\0' && qstrcmp(Context.category, "default") != 0)
        text += QStringLiteral(" [") + QString::fromUtf8(Context.category) + u']';
    text += QStringLiteral(": ");
    QString message = Message;
    message.replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
    message.replace(u'\n', QStringLiteral(" | "));
    message.replace(u'\r', QStringLiteral(" | "));
    text += message;
    if (Context.file != nullptr && *Context.file != '\0')
        text += QStringLiteral("  (") + QString::fromUtf8(Context.file) + u':' + QString::number(Context.line) + u')';
    return text;
}

// A qFatal sent on a thread other than the tracer's is about to end the
// process: the tracer's thread is asked to write what this thread handed over
// and to flush both files, and the caller waits for it, FatalWaitMs at most.
struct TWritten
{
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Done = false;
};

// Posted after the hand-over's own work, so it runs once that is done; the
// commit makes sure.
std::shared_ptr<TWritten> AskToWrite(TTracerEngine *Tracer, QObject *Component)
{
    auto written = std::make_shared<TWritten>();
    QMetaObject::invokeMethod(
        Component,
        [written, Tracer] {
            std::unique_lock lock(Route().Mutex);
            if (Route().Tracer == Tracer) {
                lock.unlock();
                try {
                    Tracer->CommitTrace();
                } catch (...) {
                    // What it could not write is lost with the process.
                }
            }
            const std::lock_guard doneLock(written->Mutex);
            written->Done = true;
            written->Changed.notify_all();
        },
        Qt::QueuedConnection);
    return written;
}

void WaitUntilWritten(TWritten &Written)
{
    std::unique_lock lock(Written.Mutex);
    Written.Changed.wait_for(lock, std::chrono::milliseconds(FatalWaitMs), [&] { return Written.Done; });
}

void Handle(QtMsgType Type, const QMessageLogContext &Context, const QString &Message)
{
    if (Entered) {
        // Round the loop: every handler in it has the message but the one
        // that was before ours.
        QtMessageHandler exit = nullptr;
        {
            const std::lock_guard lock(Route().Mutex);
            exit = Route().LoopExit;
        }
        if (exit != nullptr && exit != Handle)
            exit(Type, Context, Message);
        return;
    }
    Entered = true;
    const auto leave = qScopeGuard([] { Entered = false; });
    TRoute &route = Route();
    TTracerEngine *tracer = nullptr;
    QObject *component = nullptr;
    int level = 0;
    QtMessageHandler previous = nullptr;
    {
        const std::lock_guard lock(route.Mutex);
        previous = route.Previous;
        if (Depth == 0 && route.Tracer != nullptr) {
            tracer = route.Tracer;
            component = route.Component;
            level = LevelOf(Type, route.Levels);
            ++route.Busy;
        }
    }
    QString failure;
    std::shared_ptr<TWritten> written;
    if (tracer != nullptr) {
        ++Depth;
        try {
            tracer->Trace(level, "%s", MessageRecordText(Type, Context, Message));
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("an unknown failure");
        }
        // Whatever became of the record, what was traced before it goes out.
        if (Type == QtFatalMsg) {
            if (QThread::currentThread() != component->thread()) {
                written = AskToWrite(tracer, component);
            } else {
                try {
                    tracer->CommitTrace();
                } catch (...) {
                    // What it could not write is lost with the process.
                }
            }
        }
        --Depth;
        {
            const std::lock_guard lock(route.Mutex);
            --route.Busy;
        }
        route.Idle.notify_all();
    }
    if (written)
        WaitUntilWritten(*written);
    if (previous == nullptr)
        return;
    if (!failure.isEmpty())
        previous(QtWarningMsg, QMessageLogContext(),
                 QStringLiteral("Orbalog: the next message could not be traced: ") + failure);
    previous(Type, Context, Message);
}

// Forgets the tracer, with the route's mutex held in Lock, and waits until
// no other call uses it any more (one of this thread's may, further up).
void Forget(std::unique_lock<std::mutex> &Lock)
{
    TRoute &route = Route();
    route.Tracer = nullptr;
    route.Component = nullptr;
    route.Idle.wait(Lock, [&] { return route.Busy == Depth; });
}

} // namespace

void InstallMessageHandler(TTracerEngine &Tracer, QObject &Component, const TMessageLevels &Levels)
{
    TRoute &route = Route();
    std::unique_lock lock(route.Mutex);
    if (route.Tracer != &Tracer && route.Tracer != nullptr)
        Forget(lock);
    route.Tracer = &Tracer;
    route.Component = &Component;
    route.Levels = Levels;
    EverInstalled.store(true, std::memory_order_release);
    const QtMessageHandler old = qInstallMessageHandler(Handle);
    if (old == Handle)
        return;
    // A handler installed over ours since may pass messages on to ours: the
    // loop that makes ends at the handler ours had before.
    if (route.InChain)
        route.LoopExit = route.Previous;
    route.Previous = old;
    route.InChain = true;
}

namespace {

// Uninstalls, when Only is null or the tracer taking the messages.
void Uninstall(const TTracerEngine *Only)
{
    TRoute &route = Route();
    std::unique_lock lock(route.Mutex);
    if (!route.InChain || (Only != nullptr && route.Tracer != Only))
        return;
    Forget(lock);
    const QtMessageHandler current = qInstallMessageHandler(route.Previous);
    if (current == Handle) {
        route.InChain = false; // the handler before is back
        route.LoopExit = nullptr;
    } else {
        // The one installed over ours stays, and may still reach the one
        // before through ours.
        qInstallMessageHandler(current);
    }
}

} // namespace

void UninstallMessageHandler()
{
    Uninstall(nullptr);
}

void ForgetMessageTracer(const TTracerEngine *Tracer) noexcept
{
    if (EverInstalled.load(std::memory_order_acquire))
        Uninstall(Tracer);
}

} // namespace Orbalog
