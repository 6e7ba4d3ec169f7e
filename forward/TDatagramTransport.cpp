// udp:// and local: one datagram per message (RFC 5426), settled once it went
// out. UDP learns of a collector that is away only when the host answers that
// its port is closed; the system's socket refuses while no daemon reads it.
// Either way the message is kept and sent again later; what a datagram meets
// on the way is not known.

#include "SyslogMessage.h"
#include "TTransport.h"

#include <QFile>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Orbalog {

namespace {

class TDatagramTransport final : public TTransport
{
public:
    explicit TDatagramTransport(const TTransportSettings &Settings) : FSettings(Settings)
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
        FFd = FSettings.Address.Kind == TTransportKind::Local ? OpenLocal(reason) : OpenUdp(reason);
        if (FFd < 0) {
            if (OnBroken)
                OnBroken(reason);
            return;
        }
        if (OnOpened)
            OnOpened();
    }

    void Close() override
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
    }

    bool IsOpen() const override { return FFd >= 0; }

    TSend Send(std::string_view Message) override
    {
        if (FFd < 0)
            return TSend::Broken;
        for (;;) {
            if (::send(FFd, Message.data(), Message.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0)
                return TSend::Delivered;
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) {
                FRetry.start(10); // the reader's queue is full for a moment
                return TSend::Congested;
            }
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            Close();
            if (OnBroken)
                OnBroken(reason);
            return TSend::Broken;
        }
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
    int OpenUdp(QString &Reason) const
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo *found = nullptr;
        const QByteArray host = FSettings.Address.Host.toUtf8();
        const QByteArray port = QByteArray::number(FSettings.Address.Port);
        if (const int code = ::getaddrinfo(host.constData(), port.constData(), &hints, &found); code != 0) {
            Reason = QString::fromLocal8Bit(::gai_strerror(code));
            return -1;
        }
        int fd = -1;
        for (addrinfo *a = found; a != nullptr && fd < 0; a = a->ai_next) {
            fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            // Connected, so that the host's answer that nobody listens comes back.
            if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
                Reason = QString::fromLocal8Bit(std::strerror(errno));
                ::close(fd);
                fd = -1;
            }
        }
        ::freeaddrinfo(found);
        return fd;
    }

    int OpenLocal(QString &Reason) const
    {
        const QByteArray path = QFile::encodeName(FSettings.LocalSocket);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (std::size_t(path.size()) >= sizeof address.sun_path) {
            Reason = QStringLiteral("socket path too long");
            return -1;
        }
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            Reason = FSettings.LocalSocket + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
            if (fd >= 0)
                ::close(fd);
            return -1;
        }
        return fd;
    }

    TTransportSettings FSettings;
    int FFd = -1;
    QTimer FRetry;
};

} // namespace

std::unique_ptr<TTransport> MakeDatagramTransport(const TTransportSettings &Settings)
{
    return std::make_unique<TDatagramTransport>(Settings);
}

} // namespace Orbalog
