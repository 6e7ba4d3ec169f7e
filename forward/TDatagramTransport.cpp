// udp:// and local: one datagram per message (RFC 5426), settled once it went
// out. UDP learns of a collector that is away only when the host answers that
// its port is closed; the system's socket refuses while no daemon reads it.
// Either way the message is kept and sent again later; what a datagram meets
// on the way is not known.

#include "SyslogMessage.h"
#include "TTransport.h"

#include <Orbalog/private/DatagramSocket.h>

#include <QTimer>

namespace Orbalog {

namespace {

class TDatagramTransport final : public TTransport
{
public:
    explicit TDatagramTransport(const TTransportSettings &Settings)
        : FSettings(Settings)
    {
        FRetry.setSingleShot(true);
        QObject::connect(&FRetry, &QTimer::timeout, [this] {
            if (OnWritable)
                OnWritable();
        });
    }
    ~TDatagramTransport() override { Close(); }

    void Open() override
    {
        Close();
        QString reason;
        FFd = FSettings.Address.Kind == TTransportKind::Local
                  ? ConnectLocalDatagram(FSettings.LocalSocket, reason)
                  : ConnectUdp(FSettings.Address.Host, FSettings.Address.Port, reason);
        if (FFd == NoSocket) {
            if (OnBroken)
                OnBroken(reason);
            return;
        }
        if (OnOpened)
            OnOpened();
    }

    void Close() override
    {
        CloseSocket(FFd);
        FFd = NoSocket;
    }

    bool IsOpen() const override { return FFd != NoSocket; }

    TSend Send(std::string_view Message) override
    {
        if (FFd == NoSocket)
            return TSend::Broken;
        QString reason;
        switch (SendDatagram(FFd, Message.data(), Message.size(), reason)) {
        case TDatagramSend::Sent:
            return TSend::Delivered;
        case TDatagramSend::Busy:
            FRetry.start(10); // the reader's queue is full for a moment
            return TSend::Congested;
        case TDatagramSend::Failed:
            break;
        }
        Close();
        if (OnBroken)
            OnBroken(reason);
        return TSend::Broken;
    }

    void Frame(std::string &Out, std::string_view Message) const override
    {
        Out += Message;
        Syslog::CutTo(Out, Syslog::DatagramLimit);
    }

    bool Rfc5424() const override { return FSettings.Address.Kind != TTransportKind::Local; }
    std::size_t MessageLimit() const override { return Syslog::DatagramLimit; }
    std::size_t ToSendAgain(std::size_t) const override { return 0; }

private:
    TTransportSettings FSettings;
    TSocketHandle FFd = NoSocket;
    QTimer FRetry;
};

} // namespace

std::unique_ptr<TTransport> MakeDatagramTransport(const TTransportSettings &Settings)
{
    return std::make_unique<TDatagramTransport>(Settings);
}

} // namespace Orbalog
