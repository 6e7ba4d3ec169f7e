// relp://: the Reliable Event Logging Protocol through librelp. librelp keeps
// the messages the collector has not acknowledged and, reconnecting, sends
// them again; the message whose send found the session broken is the
// forwarder's to send again.
//
// librelp does not say which message was acknowledged. What it does say:
// - a send waits while a window of messages is unacknowledged, so once it
//   returns, every message sent a window earlier has been acknowledged;
// - closing a session waits for the answer to the close, which comes after
//   the answers to everything sent before, and reports a failure through the
//   error callback.
// So a message is settled a window later, and the rest by closing the session
// once the forwarder has been idle a moment (or stops): a close that fails
// leaves them to the forwarder to send again.
//
// librelp's calls block (at most its timeouts); the forwarder's thread makes
// them, and a stop cuts them short. librelp looks at its flag to stop only
// between its waits, each as long as its timeout, and keeps its socket to
// itself: a stop shuts down the sockets opened since the forwarder began to
// connect that lead to the collector's port, which ends a wait at once. (A
// second forwarder of the process to the same collector, connecting at that
// moment, may see its connection broken: it connects again and loses
// nothing.)

#include "TTransport.h"

#include <Orbalog/private/SocketCalls.h>

#include <QByteArray>
#include <QTimer>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <vector>

using std::size_t; // librelp.h names it unqualified
extern "C" {
#include <librelp.h>
}

namespace Orbalog {

namespace {

constexpr int Window = 128;
constexpr int ConnectSeconds = 3;
constexpr unsigned ResponseSeconds = 10;

void Quiet(char *, ...) {}

class TRelpTransport final : public TTransport
{
public:
    explicit TRelpTransport(const TTransportSettings &Settings)
        : FSettings(Settings)
    {
        relpEngineConstruct(&FEngine);
        relpEngineSetDbgprint(FEngine, Quiet);
        relpEngineSetEnableCmd(FEngine, reinterpret_cast<unsigned char *>(const_cast<char *>("syslog")),
                               eRelpCmdState_Required);
        relpEngineSetShutdownImmdtPtr(FEngine, &FShutdown);
        relpEngineSetOnErr(FEngine, [](void *, char *, char *Message, relpRetVal) {
            // The reason of the last failure, for the forwarder's report.
            LastError() = QString::fromLocal8Bit(Message);
        });
        FPort = QByteArray::number(FSettings.Address.Port);
        FHost = FSettings.Address.Host.toUtf8();
    }

    ~TRelpTransport() override
    {
        Close();
        relpEngineDestruct(&FEngine);
    }

    // The first connection is made on a client of its own each time; once a
    // session existed, the same client reconnects, which sends what the
    // collector had not acknowledged.
    void Open() override
    {
        FForgotten = false;
        if (!Connect())
            return;
        FOpen = true;
        if (OnOpened)
            OnOpened();
    }

    void Close() override
    {
        FOpen = false;
        DestroyClient();
        FEverOpen = false;
    }

    bool IsOpen() const override { return FOpen; }

    TSend Send(std::string_view Message) override
    {
        if (!FOpen)
            return TSend::Broken;
        if (FClient == nullptr && !Connect()) // closed while idle
            return TSend::Broken;
        const relpRetVal result = relpCltSendSyslog(
            FClient, reinterpret_cast<unsigned char *>(const_cast<char *>(Message.data())), Message.size());
        if (result != RELP_RET_OK) {
            FOpen = false;
            if (OnBroken)
                OnBroken(Reason(result));
            return TSend::Broken;
        }
        // Sent: every message a window before this one is acknowledged.
        if (++FInWindow > Window) {
            FInWindow = Window;
            if (OnSettled)
                OnSettled(1);
        }
        return TSend::Sent;
    }

    // Settles the window by closing the session; the next send connects again.
    void Quiesce() override
    {
        if (FClient == nullptr || FInWindow == 0)
            return;
        const int unsettled = FInWindow;
        if (!CloseSession()) {
            FForgotten = true;
            FOpen = false;
            if (OnBroken)
                OnBroken(LastError());
            return;
        }
        if (OnSettled)
            OnSettled(std::size_t(unsettled));
    }

    // librelp sends the unacknowledged ones again itself, unless a close
    // that failed made it forget them.
    std::size_t ToSendAgain(std::size_t Unsettled) const override { return FForgotten ? Unsettled : 0; }

    void Finish(int) override
    {
        if (FOpen)
            Quiesce();
        Close();
    }

    void Interrupt() override
    {
        std::atomic_ref<int>(FShutdown).store(1, std::memory_order_relaxed);
        const std::lock_guard<std::mutex> lock(FSocketsMutex);
        if (FSocketsKnown)
            ShutDownSocketsOpenedSince(FSocketsBefore, FSettings.Address.Port);
    }

private:
    static QString &LastError()
    {
        static thread_local QString text;
        return text;
    }

    QString Reason(relpRetVal Result) const
    {
        QString reason = LastError();
        if (reason.isEmpty())
            reason = QStringLiteral("librelp error %1").arg(Result);
        return reason;
    }

    // A fresh client, or the one of the session that broke reconnecting.
    bool Connect()
    {
        LastError().clear();
        {
            std::vector<std::uint64_t> before = OpenSockets();
            const std::lock_guard<std::mutex> lock(FSocketsMutex);
            FSocketsBefore = std::move(before);
            FSocketsKnown = true;
        }
        relpRetVal result;
        if (FClient == nullptr || !FEverOpen) {
            DestroyClient();
            relpEngineCltConstruct(FEngine, &FClient);
            relpCltSetTimeout(FClient, ResponseSeconds);
            relpCltSetConnTimeout(FClient, ConnectSeconds);
            relpCltSetWindowSize(FClient, Window);
            result = relpCltConnect(FClient, AnyAddressFamily, reinterpret_cast<unsigned char *>(FPort.data()),
                                    reinterpret_cast<unsigned char *>(FHost.data()));
        } else {
            result = relpCltReconnect(FClient);
        }
        if (result == RELP_RET_OK) {
            FEverOpen = true;
            return true;
        }
        FOpen = false;
        if (OnBroken)
            OnBroken(Reason(result));
        return false;
    }

    // Closes the session, waiting for the collector's answer; false when it
    // did not come.
    bool CloseSession()
    {
        LastError().clear();
        relpCltHintBurstEnd(FClient);
        DestroyClient();
        FEverOpen = false;
        return LastError().isEmpty();
    }

    void DestroyClient()
    {
        if (FClient != nullptr)
            relpEngineCltDestruct(FEngine, &FClient);
        FClient = nullptr;
        FInWindow = 0;
    }

    TTransportSettings FSettings;
    QByteArray FPort;
    QByteArray FHost;
    relpEngine_t *FEngine = nullptr;
    relpClt_t *FClient = nullptr;
    alignas(std::atomic_ref<int>::required_alignment) int FShutdown = 0;
    std::mutex FSocketsMutex; // against Interrupt
    std::vector<std::uint64_t> FSocketsBefore; // open before librelp's socket was
    bool FSocketsKnown = false;
    bool FOpen = false;
    bool FEverOpen = false;
    bool FForgotten = false;
    int FInWindow = 0;
};

} // namespace

std::unique_ptr<TTransport> MakeRelpTransport(const TTransportSettings &Settings)
{
    return std::make_unique<TRelpTransport>(Settings);
}

} // namespace Orbalog
