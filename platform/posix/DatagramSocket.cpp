// Connected datagram sockets on a POSIX system: getaddrinfo(3) and
// socket(2) for UDP, AF_UNIX for a local socket.

#include <Orbalog/private/DatagramSocket.h>

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Orbalog {

namespace {

QString SystemReason(int Code)
{
    // strerror's text is converted with the local 8-bit codec, so a localized system message keeps
    // its characters.
    return QString::fromLocal8Bit(std::strerror(Code));
}

} // namespace

TSocketHandle ConnectUdp(const QString &Host, std::uint16_t Port, QString &Reason)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    const QByteArray host = Host.toUtf8();
    const QByteArray port = QByteArray::number(Port);
    // getaddrinfo reports failure with its own codes rather than errno, so its reason comes from
    // gai_strerror.
    if (const int code = ::getaddrinfo(host.constData(), port.constData(), &hints, &found); code != 0) {
        Reason = QString::fromLocal8Bit(::gai_strerror(code));
        return NoSocket;
    }
    int fd = -1;
    // Tries each resolved address in turn until one socket both opens and connects; fd >= 0 ends
    // the loop. With AF_UNSPEC an IPv6 and an IPv4 entry may both come back, and the second is
    // tried only when the first fails. Connecting fixes the peer, so later sends need no address.
    for (addrinfo *a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            // Reason keeps the failure of the latest address tried, even when a later address then
            // succeeds.
            Reason = SystemReason(errno);
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

TSocketHandle ConnectLocalDatagram(const QString &Path, QString &Reason)
{
    const QByteArray path = QFile::encodeName(Path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed address supplies the terminating zero byte, so a path must be at least one byte
    // shorter than sun_path; a path of exactly that length is refused.
    if (std::size_t(path.size()) >= sizeof address.sun_path) {
        Reason = QStringLiteral("socket path too long");
        return NoSocket;
    }
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        Reason = Path + QStringLiteral(": ") + SystemReason(errno);
        if (fd >= 0)
            ::close(fd);
        return NoSocket;
    }
    return fd;
}

TDatagramSend SendDatagram(TSocketHandle Socket, const void *Data, std::size_t Size, QString &Reason) noexcept
{
    for (;;) {
        // MSG_DONTWAIT keeps a full socket buffer from blocking the caller, and MSG_NOSIGNAL asks
        // for an error instead of SIGPIPE.
        if (::send(int(Socket), Data, Size, MSG_DONTWAIT | MSG_NOSIGNAL) >= 0)
            return TDatagramSend::Sent;
        if (errno == EINTR)
            continue;
        // A full queue is reported as Busy, not Failed, and leaves Reason untouched, so the caller
        // decides whether to drop or retry.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS)
            return TDatagramSend::Busy;
        Reason = SystemReason(errno);
        return TDatagramSend::Failed;
    }
}

void CloseSocket(TSocketHandle Socket) noexcept
{
    // A negative handle is never passed to close.
    if (Socket >= 0)
        ::close(int(Socket));
}

} // namespace Orbalog
