#pragma once
// The forwarder's thread: takes the records in order (TRecordSource), makes
// each a syslog message, hands it to the transport, sends again what a broken
// connection left unsettled, reconnects with a growing pause, and keeps the
// state file beside the log. Internal to Orbalog::Forward.

#include "SyslogMessage.h"
#include "TForwardQueue.h"
#include "TForwardState.h"
#include "TRecordSource.h"
#include "TTransport.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QSocketNotifier;

namespace Orbalog {

class TShipper : public QObject
{
    Q_OBJECT

public:
    // Pauses between attempts to reach the collector: from the first to the
    // longest, doubling.
    static constexpr int FirstPause = 250;
    static constexpr int LongestPause = 30000;

    TShipper(std::shared_ptr<TForwardQueue> Queue, TTransportSettings Settings, QString CollectorTag);
    ~TShipper() override;

    // Any thread.
    bool Connected() const { return FConnected.load(std::memory_order_relaxed); }
    qint64 Delivered() const { return FDelivered.load(std::memory_order_relaxed); }
    void Interrupt();
    // The forwarder has given up waiting for the thread: from now on it
    // writes no state file (a later start may have written its own).
    void Abandon() { FAbandoned.store(true, std::memory_order_relaxed); }

    // On the shipper's thread (queued).
    Q_INVOKABLE void Start();
    // Sends what is at hand for at most Grace milliseconds, saves the state
    // and ends the thread's event loop.
    Q_INVOKABLE void Stop(int Grace);

signals:
    void ConnectedChanged(bool Connected);
    void ErrorOccurred(const QString &Message);

private:
    struct TPosition
    {
        std::shared_ptr<TLogRunFile> Run;
        std::int64_t End = -1;
        std::int32_t Number = -1;
    };
    struct TOutgoing
    {
        std::string Wire;
        TPosition Position;
        bool Record = false;
    };

    void Pump();
    bool PumpOnce();
    void Format(const TShipItem &Item, TOutgoing &Out);
    void Opened();
    void Broken(const QString &Reason);
    void Settled(std::size_t Count);
    void Reconnect();
    void Idle();
    void Woken();
    void SaveState(bool Force);
    void Finish();
    void SetConnected(bool Value);

    std::shared_ptr<TForwardQueue> FQueue;
    TTransportSettings FSettings;
    QString FCollectorTag;
    std::mutex FTransportMutex; // its creation and end, against Interrupt
    std::unique_ptr<TTransport> FTransport;
    TRecordSource FSource;

    TShipItem FItem;
    std::optional<TOutgoing> FPending; // taken, not yet taken by the transport
    std::deque<TOutgoing> FUnsettled; // sent, oldest first
    std::deque<TOutgoing> FResend; // to send again, before anything new
    TPosition FDurable; // the last settled record
    TPosition FTaken; // the last one taken
    bool FStateDirty = false;
    std::optional<TForwardState> FLastSaved;

    std::shared_ptr<TLogRunFile> FSourceRun;
    Syslog::TSource FSourceFields;
    std::string FMessage;

    QTimer FReconnectTimer;
    QTimer FDiskTimer;
    QTimer FLingerTimer;
    QTimer FHousekeeping;
    QTimer FQuiesceTimer;
    QDeadlineTimer FLastSend;
    QSocketNotifier *FWake = nullptr;
    int FPause = FirstPause;
    bool FPumping = false;
    bool FSleeping = false;
    bool FStopping = false;
    bool FFinished = false;
    QDeadlineTimer FStopDeadline;
    QString FLastReason;

    std::atomic<bool> FAbandoned{false};
    std::atomic<bool> FConnected{false};
    std::atomic<qint64> FDelivered{0};
};

} // namespace Orbalog
