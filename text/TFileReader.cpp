#include <Orbalog/private/TFileReader.h>

#include <Orbalog/Exception.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orbalog {

namespace {

// A page of a mapped file that shrank under the mapping raises SIGBUS on the
// thread that touches it. While a window is visited, that thread has a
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
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
}

void InstallBusHandler()
{
    std::call_once(BusHandlerInstalled, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &PreviousBusAction);
    });
}

// Runs the visitor with a landing place; false when a page vanished.
[[gnu::noinline]] bool GuardedVisit(TFileReader::TVisitor Visitor, void *Context, const TFileReader::TWindow &Window,
                                    bool &Going)
{
    sigjmp_buf landing;
    sigjmp_buf *const outer = Landing;
    if (sigsetjmp(landing, 1) != 0) {
        Landing = outer;
        return false;
    }
    Landing = &landing;
    Going = Visitor(Context, Window);
    Landing = outer;
    return true;
}

std::int64_t PageSize()
{
    static const std::int64_t size = ::sysconf(_SC_PAGESIZE);
    return size;
}

} // namespace

TFileReader::~TFileReader()
{
    Close();
}

void TFileReader::Open(const QString &Path)
{
    Close();
    const QByteArray native = QFile::encodeName(Path);
    if (native.isEmpty())
        throw EInOutError(EInOutError::FileNotAssigned, "No file name given");
    // Without O_NONBLOCK, opening a FIFO waits for a writer forever.
    const int handle = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (handle < 0) {
        const int code = errno;
        throw EInOutError(code, "Cannot open " + native.toStdString() + ": " + std::strerror(code));
    }
    struct stat info {};
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int code = errno;
        const bool stated = S_ISREG(info.st_mode) || info.st_mode != 0;
        ::close(handle);
        if (!stated)
            throw EInOutError(code, "Cannot read " + native.toStdString() + ": " + std::strerror(code));
        throw EInOutError(S_ISDIR(info.st_mode) ? EISDIR : EINVAL,
                          "Cannot read " + native.toStdString() + ": " +
                              (S_ISDIR(info.st_mode) ? std::string(std::strerror(EISDIR))
                                                     : std::string("Not a regular file")));
    }
    ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    FHandle = handle;
    ::posix_fadvise(FHandle, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void TFileReader::Close() noexcept
{
    if (FHandle >= 0)
        ::close(FHandle);
    FHandle = -1;
}

std::int64_t TFileReader::Size() const noexcept
{
    struct stat info {};
    if (FHandle < 0 || ::fstat(FHandle, &info) != 0)
        return 0;
    return info.st_size;
}

bool TFileReader::Stat(std::int64_t &Size, std::int64_t &Modified) const noexcept
{
    struct stat info {};
    if (FHandle < 0 || ::fstat(FHandle, &info) != 0)
        return false;
    Size = info.st_size;
    Modified = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

std::size_t TFileReader::ReadAt(std::int64_t Offset, void *Buffer, std::size_t Length) const noexcept
{
    if (FHandle < 0 || Offset < 0)
        return 0;
    auto *out = static_cast<char *>(Buffer);
    std::size_t done = 0;
    while (done < Length) {
        const ssize_t got = ::pread(FHandle, out + done, Length - done, Offset + std::int64_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    return done;
}

TFileReader::TPass TFileReader::Visit(std::int64_t From, std::int64_t To, std::size_t Behind, std::size_t Ahead,
                                      TVisitor Visitor, void *Context, std::vector<unsigned char> &Scratch,
                                      bool Mapped) const
{
    const std::int64_t size = Size();
    From = std::max<std::int64_t>(From, 0);
    if (To > size)
        To = size;
    if (FHandle < 0 || From >= To)
        return TPass::Finished;
    if (Mapped)
        InstallBusHandler();
    const std::int64_t page = PageSize();
    std::int64_t position = From;
    while (position < To) {
        const std::size_t window = Mapped ? MapWindow : ReadWindow;
        const std::int64_t end = std::min(To, position + std::int64_t(window));
        const std::int64_t wantedBase = std::max<std::int64_t>(position - std::int64_t(Behind), 0);
        const std::int64_t limit = std::min(size, end + std::int64_t(Ahead));
        if (Mapped) {
            const std::int64_t mapBase = wantedBase / page * page;
            const std::size_t mapLength = std::size_t(limit - mapBase);
            void *map = ::mmap(nullptr, mapLength, PROT_READ, MAP_SHARED | MAP_POPULATE, FHandle, mapBase);
            if (map == MAP_FAILED) {
                Mapped = false; // this file or system will not map: read instead
                continue;
            }
            ::madvise(map, mapLength, MADV_SEQUENTIAL);
            const auto *bytes = static_cast<const unsigned char *>(map);
            const TWindow view{bytes + (wantedBase - mapBase), std::size_t(limit - wantedBase),
                               std::size_t(position - wantedBase), std::size_t(end - wantedBase), wantedBase};
            bool going = true;
            const bool intact = GuardedVisit(Visitor, Context, view, going);
            ::munmap(map, mapLength);
            if (!intact)
                return TPass::Shrunk;
            if (!going)
                return TPass::Stopped;
        } else {
            const std::size_t wanted = std::size_t(limit - wantedBase);
            if (Scratch.size() < wanted)
                Scratch.resize(wanted);
            const std::size_t got = ReadAt(wantedBase, Scratch.data(), wanted);
            const std::size_t stop = std::min<std::size_t>(got, std::size_t(end - wantedBase));
            const std::size_t begin = std::size_t(position - wantedBase);
            if (stop > begin) {
                const TWindow view{Scratch.data(), got, begin, stop, wantedBase};
                if (!Visitor(Context, view))
                    return TPass::Stopped;
            }
            if (got < std::size_t(end - wantedBase))
                return TPass::Shrunk;
        }
        position = end;
    }
    return TPass::Finished;
}

bool TFileReader::IsReplaced(const QString &Path) const noexcept
{
    struct stat held {}, named {};
    if (FHandle < 0 || ::fstat(FHandle, &held) != 0)
        return false;
    if (::stat(QFile::encodeName(Path).constData(), &named) != 0)
        return true;
    return held.st_ino != named.st_ino || held.st_dev != named.st_dev;
}

} // namespace Orbalog
