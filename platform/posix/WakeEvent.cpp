// The wake-up on Linux: an eventfd(2), non-blocking, whose counter the
// signals add to and a drain reads back to zero.

#include <Orbalog/private/WakeEvent.h>

#include <sys/eventfd.h>
#include <unistd.h>

namespace Orbalog {

TWakeEvent::TWakeEvent() noexcept
    : FHandle(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{}

TWakeEvent::~TWakeEvent()
{
    if (FHandle >= 0)
        ::close(int(FHandle));
}

void TWakeEvent::Signal() noexcept
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(int(FHandle), &one, sizeof one);
}

void TWakeEvent::Drain() noexcept
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(int(FHandle), &count, sizeof count);
}

} // namespace Orbalog
