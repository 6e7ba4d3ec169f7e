#pragma once
// What the system knows of a connected socket that Qt does not say.

#include <Orbalog/OrbalogCoreExport.h>

#include <cstdint>
#include <vector>

namespace Orbalog {

// The address family that lets the resolver choose (AF_UNSPEC), for a
// library that asks for one.
ORBALOG_CORE_EXPORT extern const int AnyAddressFamily;

// The bytes of a TCP socket's send queue that the peer's system has not
// acknowledged yet (sent or not); -1 when the system does not say.
ORBALOG_CORE_EXPORT std::int64_t UnacknowledgedBytes(int Fd) noexcept;

// The sockets this process holds open, by their inode: what a library that
// keeps its socket to itself (librelp) opens shows up as a new one.
ORBALOG_CORE_EXPORT std::vector<std::uint64_t> OpenSockets();
// Shuts down both directions of every socket open now that is not one of
// Before and is connected to PeerPort: a call blocked on it returns at once.
// Answers how many.
ORBALOG_CORE_EXPORT int ShutDownSocketsOpenedSince(const std::vector<std::uint64_t> &Before,
                                                   std::uint16_t PeerPort) noexcept;

} // namespace Orbalog
