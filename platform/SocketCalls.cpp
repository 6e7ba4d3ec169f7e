/*
 * Asks the Linux system, through the SIOCOUTQ ioctl, how many bytes still sit in a socket's send
 * queue.
 */
#include <Orbalog/private/SocketCalls.h>

#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace Orbalog {

std::int64_t UnacknowledgedBytes(int Fd) noexcept
{
    int queued = 0;
    if (Fd < 0 || ::ioctl(Fd, SIOCOUTQ, &queued) != 0)
        return -1;
    return queued;
}

} // namespace Orbalog
