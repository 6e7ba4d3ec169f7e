#pragma once
// What the system knows of a connected socket that Qt does not say.

#include <Orbalog/OrbalogCoreExport.h>

#include <cstdint>

namespace Orbalog {

// The bytes of a TCP socket's send queue that the peer's system has not
// acknowledged yet (sent or not); -1 when the system does not say.
ORBALOG_CORE_EXPORT std::int64_t UnacknowledgedBytes(int Fd) noexcept;

} // namespace Orbalog
