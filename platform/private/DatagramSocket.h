#pragma once
// Connected datagram sockets: to a host and port over UDP (the host's answer
// that nobody listens comes back to a connected socket), or to a local
// socket path. Sends never block. The system's implementation lives in
// platform/posix/DatagramSocket.cpp.

#include <Orbalog/OrbalogCoreExport.h>

#include <QString>

#include <cstddef>
#include <cstdint>

namespace Orbalog {

using TSocketHandle = std::intptr_t;
inline constexpr TSocketHandle NoSocket = -1;

// The first address of Host that takes a connection; NoSocket with the
// reason when none does or Host is not found.
ORBALOG_CORE_EXPORT TSocketHandle ConnectUdp(const QString &Host, std::uint16_t Port, QString &Reason);
// NoSocket with the reason (naming Path) when nobody reads the socket there.
ORBALOG_CORE_EXPORT TSocketHandle ConnectLocalDatagram(const QString &Path, QString &Reason);

enum class TDatagramSend {
    Sent,
    Busy, // the receiver's queue is full for a moment
    Failed, // with the reason
};
ORBALOG_CORE_EXPORT TDatagramSend SendDatagram(TSocketHandle Socket, const void *Data, std::size_t Size,
                                               QString &Reason) noexcept;

ORBALOG_CORE_EXPORT void CloseSocket(TSocketHandle Socket) noexcept;

} // namespace Orbalog
