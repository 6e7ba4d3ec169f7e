#pragma once
// A wake-up one thread gives another that waits in its event loop: a handle
// that becomes readable when signalled, for a QSocketNotifier to watch. The
// system's implementation lives in platform/posix/WakeEvent.cpp.

#include <Orbalog/OrbalogCoreExport.h>

#include <cstdint>

namespace Orbalog {

class ORBALOG_CORE_EXPORT TWakeEvent
{
public:
    TWakeEvent() noexcept;
    ~TWakeEvent();
    TWakeEvent(const TWakeEvent &) = delete;
    TWakeEvent &operator=(const TWakeEvent &) = delete;

    // Makes the handle readable until the next Drain; never blocks.
    void Signal() noexcept;
    // Takes back every signal given so far; never blocks.
    void Drain() noexcept;
    // The handle to watch for reading; -1 when the system gave none.
    std::intptr_t Handle() const noexcept { return FHandle; }

private:
    std::intptr_t FHandle = -1;
};

} // namespace Orbalog
