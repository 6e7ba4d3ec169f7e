#pragma once
// The private part of TTraceForwarder: its settings, and while active the
// hand-off, the observer on the tracer's thread and the shipping thread.
// Internal to Orbalog::Forward and its tests.

#include <Orbalog/TTraceForwarder.h>

#include <QPointer>
#include <QString>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

namespace Orbalog {

class TForwardProducer;
class TForwardQueue;
class TShipper;

class TTraceForwarderPrivate
{
public:
    explicit TTraceForwarderPrivate(TTraceForwarder &Public);
    ~TTraceForwarderPrivate();

    void Start();
    void Stop();
    // Applies a change, starting again around it when active.
    template<class Apply>
    void Change(Apply &&Applied)
    {
        const bool restart = FActive && Running();
        if (restart)
            Stop();
        Applied();
        if (!restart)
            return;
        try {
            Start();
        } catch (...) {
            FActive = false; // the change stands; the forwarder does not
            emit q.ActiveChanged(false);
            throw;
        }
    }
    bool Running() const { return FShipper != nullptr; }

    // The system's syslog socket (tests point it elsewhere).
    static QString &LocalSocket();
    // The bytes of the hand-off ring of forwarders started from now on.
    static std::size_t &QueueCapacity();
    // How long a stop keeps sending what is at hand, in milliseconds.
    static int &StopGrace();
    // The longest a stop takes, whatever the collector does, and the part of
    // it kept for ending the thread once the grace is over.
    static constexpr int StopBound = 3000;
    static constexpr int StopMargin = 1000;

    // Threads a stop could not wait for: each ends once the network call it
    // is in returns.
    struct TAbandoned
    {
        QThread *Thread;
        TShipper *Shipper;
    };
    static std::mutex &AbandonedMutex();
    static std::vector<TAbandoned> &Abandoned(); // under AbandonedMutex
    static void ReapAbandoned();

    TTraceForwarder &q;
    QPointer<QObject> FTracer;
    QString FCollector;
    QString FCaFile;
    QString FCertFile;
    QString FKeyFile;
    int FMaxMessageSize = TTraceForwarder::DefaultMaxMessageSize;
    bool FActive = false;
    QString FLastError;
    qint64 FDeliveredBefore = 0;

    std::shared_ptr<TForwardQueue> FQueue;
    std::unique_ptr<TForwardProducer> FProducer;
    QThread *FThread = nullptr;
    TShipper *FShipper = nullptr;
};

} // namespace Orbalog
