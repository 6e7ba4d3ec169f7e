/*
 * Routes opens, writes, closes and renames through a replaceable table of calls that falls back to
 * the system's own. Symbolic links are resolved one hop at a time, and only links owned by the
 * process, or by the owner of a folder that others cannot add names to, are followed.
 * OpenWithoutPlantedLinks then opens the resolved name with O_NOFOLLOW, so a link swapped in after
 * the check fails the open with ELOOP and the check runs again. ReplaceFileWith writes a temporary
 * file beside the target and renames it over the target.
 */
#include <Orbalog/private/FileCalls.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <type_traits>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orbalog {

// System stores ::write, ::close and ::rename directly in the table, which only compiles when the
// table's types are exactly the system's.
static_assert(std::is_same_v<mode_t, TFileMode> && std::is_same_v<ssize_t, TByteCount>,
              "the file calls' types are the system's own");

namespace {

int SystemOpen(const char *Path, int Flags, mode_t Mode)
{
    // ::open is variadic, so its address cannot fill a slot with a fixed three-argument signature;
    // this wrapper can.
    return ::open(Path, Flags, Mode);
}

const TFileCalls System{
    .Open = SystemOpen,
    .Write = ::write,
    .Close = ::close,
    .Rename = ::rename,
};

// Any thread reads the table without a lock; the acquire load in FileCalls pairs with the release
// store in SetFileCalls, so a newly installed table is seen complete.
std::atomic<const TFileCalls *> Installed{&System};

// Hops 0 to 40 are checked, and a link still found at hop 40 fails with ELOOP, so at most 40 links
// are followed.
constexpr int MaxLinks = 40;

QByteArray FolderOf(const QByteArray &Path)
{
    const qsizetype slash = Path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    // For example, "a/b" gives "a", "/b" gives "/" and "b" gives ".".
    return slash == 0 ? QByteArrayLiteral("/") : Path.left(slash);
}

// The link at Path, whose folder is Folder: may this process follow it?
bool MayFollow(const struct stat &Link, const QByteArray &Folder)
{
    if (Link.st_uid == ::geteuid())
        return true;
    struct stat folder{};
    if (::stat(Folder.constData(), &folder) != 0)
        return false;
    // For example, a root-owned link in a root-owned folder of mode 1777 may be followed because
    // of the sticky bit, while a link owned by another user never may.
    return Link.st_uid == folder.st_uid
           && ((folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (folder.st_mode & S_ISVTX) != 0);
}

// One step: the link at Path read, and resolved against its folder.
bool ReadLink(const QByteArray &Path, QByteArray &Target)
{
    QByteArray buffer(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(Path.constData(), buffer.data(), std::size_t(buffer.size()));
    // A result that fills the whole buffer may be a cut-off target, so it counts as a failure.
    if (n < 0 || n >= buffer.size())
        return false;
    buffer.truncate(n);
    // A relative target is joined to the link's folder: the link "/var/log/x" pointing to "y"
    // gives "/var/log/y".
    Target = buffer.startsWith('/') ? buffer : FolderOf(Path) + '/' + buffer;
    return true;
}

} // namespace

const TFileCalls &FileCalls() noexcept
{
    return *Installed.load(std::memory_order_acquire);
}

const TFileCalls &SystemFileCalls() noexcept
{
    return System;
}

void SetFileCalls(const TFileCalls *Calls) noexcept
{
    Installed.store(Calls ? Calls : &System, std::memory_order_release);
}

// The system's own links to open files (/dev/stdout leads to
// /proc/self/fd/1, which leads to a pipe or a terminal): nobody plants them,
// and only the system can follow them on.
static bool IsProcessLink(const QByteArray &Path)
{
    char *folder = ::realpath(FolderOf(Path).constData(), nullptr);
    const bool inProc = folder != nullptr && std::strncmp(folder, "/proc/", 6) == 0;
    ::free(folder);
    return inProc;
}

bool FollowOwnLinks(const QByteArray &Path, QByteArray &Target)
{
    Target = Path;
    for (int hop = 0; hop <= MaxLinks; ++hop) {
        struct stat st{};
        // A name that does not exist yet, a non-link or a process link ends the walk successfully,
        // with Target naming it.
        if (::lstat(Target.constData(), &st) != 0 || !S_ISLNK(st.st_mode) || IsProcessLink(Target))
            return true; // a file, none yet, or the system's own link
        QByteArray next;
        // A refused or unreadable link fails with ELOOP, and Target then names that link.
        if (hop == MaxLinks || !MayFollow(st, FolderOf(Target)) || !ReadLink(Target, next)) {
            errno = ELOOP;
            return false;
        }
        Target = next;
    }
    errno = ELOOP;
    return false;
}

bool IsPlantedLink(const QByteArray &Path)
{
    QByteArray target;
    // A path counts as planted only when the refused link is the path itself, not a link further
    // along its chain.
    return !FollowOwnLinks(Path, target) && target == Path;
}

int OpenWithoutPlantedLinks(const char *Path, int Flags, mode_t Mode)
{
    // A name that turns into a link between the check and the open is
    // checked again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        QByteArray target;
        if (!FollowOwnLinks(QByteArray(Path), target))
            return -1;
        // Process links such as /proc/self/fd/1 have to be followed by the kernel, so O_NOFOLLOW
        // is dropped only for them.
        const int noFollow = IsProcessLink(target) ? 0 : O_NOFOLLOW;
        int fd;
        do
            fd = FileCalls().Open(target.constData(), Flags | noFollow | O_CLOEXEC, Mode);
        while (fd < 0 && errno == EINTR);
        // ELOOP here means the name became a link after the check; any other error, or success,
        // ends the attempts.
        if (fd >= 0 || errno != ELOOP)
            return fd;
    }
    errno = ELOOP;
    return -1;
}

int ReplaceFileWith(const QByteArray &Path, std::string_view Data, mode_t Mode)
{
    QByteArray temporary = Path + ".new-XXXXXX";
    // mkostemp creates the file with mode 0600, which is why fchmod sets the requested mode.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = ::fchmod(fd, Mode) != 0 ? errno : 0;
    for (std::size_t done = 0; error == 0 && done < Data.size();) {
        const ssize_t n = ::write(fd, Data.data() + done, Data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            done += std::size_t(n);
    }
    // An interrupted close does not count as a failure.
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), Path.constData()) != 0)
        error = errno;
    // On any failure the temporary file is removed and the target keeps its old content.
    if (error != 0)
        ::unlink(temporary.constData());
    return error;
}

} // namespace Orbalog
