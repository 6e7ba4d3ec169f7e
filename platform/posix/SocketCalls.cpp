/*
 * Finds the sockets the process holds by walking /proc/self/fd, so a caller can take a snapshot of
 * their inodes before a step and afterwards shut down the new ones connected to a given peer port.
 * OpenSockets returns the snapshot sorted, which the binary search in ShutDownSocketsOpenedSince
 * requires.
 */
#include <Orbalog/private/SocketCalls.h>

#include <algorithm>
#include <cstdlib>

#include <dirent.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace Orbalog {

const int AnyAddressFamily = AF_UNSPEC;

std::int64_t UnacknowledgedBytes(int Fd) noexcept
{
    int queued = 0;
    // SIOCOUTQ gives the bytes still in the socket's send queue; a negative descriptor or a failed
    // ioctl answers -1.
    if (Fd < 0 || ::ioctl(Fd, SIOCOUTQ, &queued) != 0)
        return -1;
    return queued;
}

namespace {

// Calls Visit(fd, inode) for every socket the process holds open.
template<class Visit>
void ForEachSocket(Visit &&Visitor)
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (dir == nullptr)
        return;
    const int own = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        struct stat st{};
        // "." and ".." fail the number parse, and the directory's own descriptor is skipped.
        if (end == entry->d_name || *end != '\0' || fd == own || ::fstat(int(fd), &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        Visitor(int(fd), std::uint64_t(st.st_ino));
    }
    ::closedir(dir);
}

int PeerPortOf(int Fd)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(Fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return -1;
    if (peer.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(peer).sin_port);
    if (peer.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(peer).sin6_port);
    // Other families, such as AF_UNIX, answer -1, which never equals a uint16_t port.
    return -1;
}

} // namespace

std::vector<std::uint64_t> OpenSockets()
{
    std::vector<std::uint64_t> inodes;
    ForEachSocket([&inodes](int, std::uint64_t Inode) { inodes.push_back(Inode); });
    std::sort(inodes.begin(), inodes.end());
    return inodes;
}

int ShutDownSocketsOpenedSince(const std::vector<std::uint64_t> &Before, std::uint16_t PeerPort) noexcept
{
    int count = 0;
    try {
        ForEachSocket([&](int Fd, std::uint64_t Inode) {
            // shutdown ends the traffic but leaves the descriptor open and valid for whoever owns
            // it.
            if (std::binary_search(Before.begin(), Before.end(), Inode) || PeerPortOf(Fd) != PeerPort)
                return;
            if (::shutdown(Fd, SHUT_RDWR) == 0)
                ++count;
        });
    } catch (...) {}
    return count;
}

} // namespace Orbalog
