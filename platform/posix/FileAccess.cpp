// Reading files on a POSIX system: open(2) with O_NONBLOCK, pread(2), mmap(2)
// and a SIGBUS handler that lands a guarded call safely when a mapped page
// vanishes.

#include <Orbalog/private/FileAccess.h>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Orbalog {

namespace {

// A page of a mapped file that shrank under the mapping raises SIGBUS on the
// thread that touches it. While a guarded call runs, that thread has a
// landing place to jump back to; any other SIGBUS goes where it went before.
struct sigaction PreviousBusAction;
std::once_flag BusHandlerInstalled;
thread_local sigjmp_buf *Landing = nullptr;

void OnBusError(int Signal, siginfo_t *Info, void *Context)
{
    if (sigjmp_buf *landing = Landing) {
        Landing = nullptr;
        siglongjmp(*landing, 1);
    }
    if (PreviousBusAction.sa_flags & SA_SIGINFO) {
        if (PreviousBusAction.sa_sigaction) {
            PreviousBusAction.sa_sigaction(Signal, Info, Context);
            return;
        }
    } else if (PreviousBusAction.sa_handler != SIG_DFL && PreviousBusAction.sa_handler != SIG_IGN) {
        PreviousBusAction.sa_handler(Signal);
        return;
    }
    // Nobody else handles it: back to the default action, which the faulting
    // instruction meets again on return.
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
}

void InstallBusHandler()
{
    std::call_once(BusHandlerInstalled, [] {
        struct sigaction action{};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &PreviousBusAction);
    });
}

std::int64_t PageSize()
{
    static const std::int64_t size = ::sysconf(_SC_PAGESIZE);
    return size;
}

TFileKind KindOf(mode_t Mode)
{
    if (S_ISREG(Mode))
        return TFileKind::Regular;
    if (S_ISDIR(Mode))
        return TFileKind::Directory;
    if (S_ISFIFO(Mode))
        return TFileKind::Fifo;
    if (S_ISSOCK(Mode))
        return TFileKind::Socket;
    if (S_ISCHR(Mode) || S_ISBLK(Mode))
        return TFileKind::Device;
    return TFileKind::Other;
}

void Describe(const struct stat &Info, TFileFacts &Facts)
{
    Facts.Kind = KindOf(Info.st_mode);
    Facts.Size = Info.st_size;
    Facts.Modified = std::int64_t(Info.st_mtim.tv_sec) * 1000000000 + Info.st_mtim.tv_nsec;
    Facts.Device = Info.st_dev;
    Facts.Inode = Info.st_ino;
}

} // namespace

int OpenForReading(const QByteArray &Path, TFileHandle &Handle) noexcept
{
    Handle = NoFileHandle;
    // Without O_NONBLOCK, opening a FIFO waits for a writer forever; reads
    // block as usual once it is open.
    const int fd = ::open(Path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    Handle = fd;
    return 0;
}

void CloseFile(TFileHandle Handle) noexcept
{
    // An interrupted close has closed the descriptor on Linux: never again.
    if (Handle >= 0)
        ::close(int(Handle));
}

int FileFacts(TFileHandle Handle, TFileFacts &Facts) noexcept
{
    struct stat info{};
    if (Handle < 0)
        return EBADF;
    if (::fstat(int(Handle), &info) != 0)
        return errno;
    Describe(info, Facts);
    return 0;
}

int PathFacts(const QByteArray &Path, TFileFacts &Facts) noexcept
{
    struct stat info{};
    if (::stat(Path.constData(), &info) != 0)
        return errno;
    Describe(info, Facts);
    return 0;
}

std::int64_t FreeDiskBytes(const QByteArray &Folder) noexcept
{
    struct statvfs vfs;
    if (::statvfs(Folder.constData(), &vfs) != 0)
        return -1;
    return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

std::size_t ReadFileAt(TFileHandle Handle, std::int64_t Offset, void *Buffer, std::size_t Length) noexcept
{
    if (Handle < 0 || Offset < 0)
        return 0;
    auto *out = static_cast<char *>(Buffer);
    std::size_t done = 0;
    while (done < Length) {
        const ssize_t got = ::pread(int(Handle), out + done, Length - done, Offset + std::int64_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    return done;
}

TMappedWindow MapFileWindow(TFileHandle Handle, std::int64_t Offset, std::size_t Length) noexcept
{
    TMappedWindow window;
    if (Handle < 0 || Offset < 0 || Length == 0)
        return window;
    const std::int64_t page = PageSize();
    const std::int64_t base = Offset / page * page;
    const std::size_t length = Length + std::size_t(Offset - base);
    void *map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED | MAP_POPULATE, int(Handle), base);
    if (map == MAP_FAILED)
        return window;
    ::madvise(map, length, MADV_SEQUENTIAL);
    window.Mapping = map;
    window.MappingLength = length;
    window.Data = static_cast<const unsigned char *>(map) + (Offset - base);
    return window;
}

void UnmapFileWindow(TMappedWindow &Window) noexcept
{
    if (Window.Mapping != nullptr)
        ::munmap(Window.Mapping, Window.MappingLength);
    Window = TMappedWindow();
}

[[gnu::noinline]] bool CallGuardingMappedPages(TGuardedCall Call, void *Context)
{
    InstallBusHandler();
    sigjmp_buf landing;
    sigjmp_buf *const outer = Landing;
    if (sigsetjmp(landing, 1) != 0) {
        Landing = outer;
        return false;
    }
    Landing = &landing;
    Call(Context);
    Landing = outer;
    return true;
}

} // namespace Orbalog
