#include <Orbalog/private/TextJournal.h>

#include <Orbalog/private/FileCalls.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orbalog {

namespace {

// A journal's buffer is a text file's; nothing near this size is one.
constexpr std::uint32_t LargestBuffer = 16 * 1024 * 1024;

int OpenRetrying(const char *Path, int Flags, mode_t Mode)
{
    int fd;
    do
        fd = ::open(Path, Flags | O_CLOEXEC, Mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads up to Size bytes of a small file (of /proc) into Out; answers the count.
std::size_t ReadSmallFile(const char *Path, char *Out, std::size_t Size)
{
    const int fd = OpenRetrying(Path, O_RDONLY, 0);
    if (fd < 0)
        return 0;
    std::size_t done = 0;
    while (done < Size) {
        const ssize_t n = ::read(fd, Out + done, Size - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fd);
    return done;
}

// The start of process Pid in clock ticks since boot (field 22 of its
// /proc stat, which follows the command name in parentheses); 0 when unknown.
std::uint64_t StartTicks(std::int64_t Pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%lld/stat", static_cast<long long>(Pid));
    char text[1024];
    const std::size_t length = ReadSmallFile(path, text, sizeof text - 1);
    text[length] = '\0';
    const char *at = std::strrchr(text, ')');
    if (at == nullptr)
        return 0;
    ++at; // the blank before field 3
    for (int field = 3; field < 22 && at != nullptr; ++field)
        at = std::strchr(at + 1, ' ');
    return at == nullptr ? 0 : std::strtoull(at + 1, nullptr, 10);
}

void ReadBootId(char (&Out)[40])
{
    std::memset(Out, 0, sizeof Out);
    const std::size_t length = ReadSmallFile("/proc/sys/kernel/random/boot_id", Out, sizeof Out - 1);
    if (length > 0 && Out[length - 1] == '\n')
        Out[length - 1] = '\0';
}

// Whether the process that made a journal is running still: the same id,
// started at the same tick of the same boot (an id is used again later).
bool OwnerAlive(const TJournalHeader &Header)
{
    char boot[40];
    ReadBootId(boot);
    if (boot[0] != '\0' && std::strncmp(boot, Header.BootId, sizeof boot) != 0)
        return false;
    if (Header.Pid <= 0 || (::kill(static_cast<pid_t>(Header.Pid), 0) != 0 && errno == ESRCH))
        return false;
    const std::uint64_t started = StartTicks(Header.Pid);
    // A process we may not look at is taken for the owner: better left alone.
    return started == 0 || started == Header.StartTicks;
}

bool ReadAt(int Fd, void *Out, std::size_t Size, off_t At)
{
    auto *bytes = static_cast<char *>(Out);
    std::size_t done = 0;
    while (done < Size) {
        const ssize_t n = ::pread(Fd, bytes + done, Size - done, At + static_cast<off_t>(done));
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n == 0 || errno != EINTR)
            return false;
    }
    return true;
}

// Closes a handle when the scope ends, however it ends.
class HandleCloser
{
public:
    explicit HandleCloser(int Handle)
        : FHandle(Handle)
    {}
    ~HandleCloser() { ::close(FHandle); }
    HandleCloser(const HandleCloser &) = delete;
    HandleCloser &operator=(const HandleCloser &) = delete;

private:
    int FHandle;
};

TJournalRecovery Outcome(TJournalRecovery::Outcome Result, std::string Reason)
{
    TJournalRecovery recovery;
    recovery.Result = Result;
    recovery.Reason = std::move(Reason);
    return recovery;
}

} // namespace

// ---- the journal of this process ---------------------------------------------

TJournal::~TJournal()
{
    Close(false);
}

// Made under a name of its own and linked into place complete, so that no
// process ever sees a journal half made.
int TJournal::Create(const QByteArray &Path, const QByteArray &FilePath, std::size_t BufferSize)
{
    Close(false);
    if (static_cast<std::size_t>(FilePath.size()) >= TJournalHeader::PathRoom)
        return ENAMETOOLONG;
    const QByteArray making = Path + '.' + QByteArray::number(::getpid());
    ::unlink(making.constData()); // left by a process that died here
    const int fd = OpenRetrying(making.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd < 0)
        return errno;
    const std::size_t size = TJournalHeader::Size + BufferSize;
    void *place = MAP_FAILED;
    if (::ftruncate(fd, static_cast<off_t>(size)) == 0)
        place = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const int code = errno;
    ::close(fd);
    if (place == MAP_FAILED) {
        ::unlink(making.constData());
        return code;
    }
    auto *header = new (place) TJournalHeader{}; // the pages are zero already
    header->Version = TJournalHeader::CurrentVersion;
    header->HeaderSize = TJournalHeader::Size;
    header->BufferSize = static_cast<std::uint32_t>(BufferSize);
    header->PathLength = static_cast<std::uint32_t>(FilePath.size());
    header->Pid = ::getpid();
    header->StartTicks = StartTicks(header->Pid);
    ReadBootId(header->BootId);
    std::memcpy(header->Path, FilePath.constData(), static_cast<std::size_t>(FilePath.size()));
    std::memcpy(header->Magic, TJournalHeader::MagicText, sizeof header->Magic);
    int placed = ::link(making.constData(), Path.constData()) == 0 ? 0 : errno;
    if (placed == EPERM || placed == ENOTSUP || placed == EOPNOTSUPP) // a file system without hard links
        placed = ::access(Path.constData(), F_OK) == 0                 ? EEXIST
                 : ::rename(making.constData(), Path.constData()) == 0 ? 0
                                                                       : errno;
    ::unlink(making.constData());
    if (placed != 0) {
        ::munmap(place, size);
        return placed;
    }
    FPath = Path;
    FHeader = header;
    FSize = size;
    return 0;
}

void TJournal::SetFile(int Handle) noexcept
{
    if (FHeader == nullptr)
        return;
    struct stat st = {};
    if (Handle < 0 || ::fstat(Handle, &st) != 0)
        st = {};
    FHeader->Device.store(static_cast<std::uint64_t>(st.st_dev), std::memory_order_relaxed);
    FHeader->Inode.store(static_cast<std::uint64_t>(st.st_ino), std::memory_order_release);
}

void TJournal::Close(bool Remove) noexcept
{
    if (FHeader == nullptr)
        return;
    ::munmap(FHeader, FSize);
    FHeader = nullptr;
    FSize = 0;
    if (Remove)
        ::unlink(FPath.constData());
    FPath.clear();
}

// ---- recovery -----------------------------------------------------------------

TJournalRecovery RecoverJournal(const QByteArray &Path, const QByteArray &FilePath, const QByteArray &SetAsidePath)
{
    const auto setAside = [&](TJournalRecovery::Outcome Result, std::string Reason) {
        ::rename(Path.constData(), SetAsidePath.constData());
        return Outcome(Result, std::move(Reason));
    };
    const int fd = OpenRetrying(Path.constData(), O_RDONLY | O_NOFOLLOW, 0);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        if (errno == ELOOP) // a link another user planted: never followed
            return setAside(TJournalRecovery::Damaged, std::strerror(errno));
        return Outcome(TJournalRecovery::Failed, std::strerror(errno));
    }
    const HandleCloser closer(fd);

    struct stat st = {};
    alignas(TJournalHeader) unsigned char raw[sizeof(TJournalHeader)];
    if (::fstat(fd, &st) != 0 || st.st_size < off_t(TJournalHeader::Size) || !ReadAt(fd, raw, sizeof raw, 0))
        return setAside(TJournalRecovery::Damaged, "shorter than its header");
    const auto &header = *reinterpret_cast<const TJournalHeader *>(raw);
    if (std::memcmp(header.Magic, TJournalHeader::MagicText, sizeof header.Magic) != 0)
        return setAside(TJournalRecovery::Damaged, "not a journal");
    if (header.Version != TJournalHeader::CurrentVersion || header.HeaderSize != TJournalHeader::Size
        || header.BufferSize > LargestBuffer || st.st_size != off_t(TJournalHeader::Size + header.BufferSize)
        || header.PathLength >= TJournalHeader::PathRoom)
        return setAside(TJournalRecovery::Damaged, "a layout this version does not read, or cut short");
    if (OwnerAlive(header)) {
        TJournalRecovery live = Outcome(TJournalRecovery::Live, "its process is running");
        live.Pid = header.Pid;
        return live;
    }
    const std::string_view owner(header.Path, header.PathLength);
    if (owner != std::string_view(FilePath.constData(), static_cast<std::size_t>(FilePath.size())))
        return setAside(TJournalRecovery::Foreign, "it belongs to " + std::string(owner));
    const std::uint32_t current = header.Current.load(std::memory_order_relaxed);
    if (current > 1)
        return setAside(TJournalRecovery::Damaged, "no slot in force");
    const std::uint64_t span = header.Slots[current].Span.load(std::memory_order_relaxed);
    const std::int64_t origin = header.Slots[current].Origin.load(std::memory_order_relaxed);
    const std::size_t used = static_cast<std::size_t>(span & 0xFFFFFFFFu);
    const std::uint64_t start = header.Slots[current].Start.load(std::memory_order_relaxed);
    if (used > header.BufferSize || origin < 0 || start > used)
        return setAside(TJournalRecovery::Damaged, "its buffer's bounds are out of range");
    TJournalRecovery recovery;
    recovery.Pid = header.Pid;
    if (used == 0) {
        ::unlink(Path.constData());
        recovery.Result = TJournalRecovery::Applied;
        return recovery;
    }
    std::string bytes(used, '\0');
    if (!ReadAt(fd, bytes.data(), used, off_t(TJournalHeader::Size)))
        return setAside(TJournalRecovery::Damaged, "its buffer cannot be read");
    if (bytes.back() != '\n')
        return setAside(TJournalRecovery::Damaged, "its buffer does not end with a whole line");

    const int file = OpenWithoutPlantedLinks(FilePath.constData(), O_RDWR | O_APPEND, 0);
    if (file < 0) {
        if (errno == ENOENT)
            return setAside(TJournalRecovery::Foreign, "its file is gone");
        return Outcome(TJournalRecovery::Failed, std::strerror(errno));
    }
    const HandleCloser fileCloser(file);
    struct stat fileStatus = {};
    if (::fstat(file, &fileStatus) != 0)
        return Outcome(TJournalRecovery::Failed, std::strerror(errno));
    if (std::uint64_t(fileStatus.st_dev) != header.Device.load(std::memory_order_relaxed)
        || std::uint64_t(fileStatus.st_ino) != header.Inode.load(std::memory_order_relaxed))
        return setAside(TJournalRecovery::Foreign, "the file at its name is another one now");
    const std::int64_t size = fileStatus.st_size;
    if (size < origin + std::int64_t(start) || size > origin + std::int64_t(used))
        return setAside(TJournalRecovery::Foreign, "the file's length does not fit its buffer");
    const std::size_t written = static_cast<std::size_t>(size - origin) - start;
    std::string inFile(written, '\0');
    if (!ReadAt(file, inFile.data(), written, off_t(origin + std::int64_t(start))))
        return Outcome(TJournalRecovery::Failed, std::strerror(errno));
    if (std::string_view(bytes).substr(start, written) != inFile)
        return setAside(TJournalRecovery::Foreign, "the file was written by another since");

    const std::size_t from = static_cast<std::size_t>(size - origin);
    std::size_t done = from;
    while (done < used) {
        const ssize_t n = FileCalls().Write(file, bytes.data() + done, used - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return Outcome(TJournalRecovery::Failed, n < 0 ? std::strerror(errno) : "no room");
    }
    // The journal goes only once its bytes are in the file.
    ::unlink(Path.constData());
    // A line the kill cut begins in the file: its head is read back from there.
    if (size > 0) {
        const std::int64_t back = std::min<std::int64_t>(size, 65536);
        std::string tail(static_cast<std::size_t>(back), '\0');
        if (ReadAt(file, tail.data(), tail.size(), off_t(size - back)) && tail.back() != '\n') {
            const std::size_t lineEnd = tail.rfind('\n');
            recovery.Lines = tail.substr(lineEnd == std::string::npos ? 0 : lineEnd + 1);
        }
    }
    recovery.Lines.append(bytes, from);
    recovery.Appended = used - from;
    recovery.Result = TJournalRecovery::Applied;
    return recovery;
}

} // namespace Orbalog
