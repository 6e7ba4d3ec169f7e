// The process-wide barrier on Linux: membarrier(2), private expedited.

#include <Orbalog/private/ProcessBarrier.h>

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Orbalog {

namespace {

int Membarrier(int Command)
{
    return static_cast<int>(::syscall(__NR_membarrier, Command, 0, 0));
}

} // namespace

bool EnableProcessBarrier() noexcept
{
    const int supported = Membarrier(MEMBARRIER_CMD_QUERY);
    if (supported < 0 || (supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0)
        return false;
    if (Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) != 0)
        return false;
    // A trial: a system that registers but refuses the command keeps the
    // caller on its full fences.
    return Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0;
}

bool ProcessBarrier() noexcept
{
    return Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0;
}

} // namespace Orbalog
