/*
 * Keeps, for each writing process, a journal file beside a log file, mapped shared so that it
 * survives the process: a header naming the owner by pid, start tick and boot id, and the log file
 * by device and inode, then a buffer of text, a region of records handed over to a writer, and a
 * ring of backtrace lines. TJournal is the owner's side: Create builds and links the file into
 * place, SetFile records which file it covers, PutHanded, HandedPending and HandedTaken track
 * records given to the writer, and SizeBacktrace, BacktraceWriting and BacktraceWritten manage the
 * ring. A later run calls ReadJournal, which checks every bound read-only and gathers what it
 * finds, then passes that result to ApplyJournal. ApplyJournal leaves the journal alone, sets it
 * aside, or appends the bytes the file lacks and removes it.
 */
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

// Adds O_CLOEXEC to every open and retries while a signal interrupts; any other failure answers -1
// with errno set.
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
// A process that has ended and waits for its parent to collect it (state Z
// or X, field 3) has no memory left: it counts as ended (Ended).
std::uint64_t StartTicks(std::int64_t Pid, bool *Ended = nullptr)
{
    // Room for "/proc/" and any 64-bit decimal id.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%lld/stat", static_cast<long long>(Pid));
    char text[1024];
    // At most 1023 bytes are read, so the terminator always fits; an unreadable file gives length
    // 0, an empty text, no ')' and so 0.
    const std::size_t length = ReadSmallFile(path, text, sizeof text - 1);
    text[length] = '\0';
    // The last ')' is taken because the command name may itself hold ')' or blanks.
    const char *at = std::strrchr(text, ')');
    if (at == nullptr)
        return 0;
    ++at; // the blank before field 3
    if (Ended != nullptr)
        *Ended = at[0] == ' ' && (at[1] == 'Z' || at[1] == 'X');
    // Each pass moves to the blank before the next field: starting before field 3, nineteen passes
    // (fields 3 to 21) end on the blank before field 22.
    for (int field = 3; field < 22 && at != nullptr; ++field)
        at = std::strchr(at + 1, ' ');
    return at == nullptr ? 0 : std::strtoull(at + 1, nullptr, 10);
}

// Leaves Out all zeros when the file cannot be read, so Out[0] == '\0' means unknown; at most 39
// bytes are read, keeping a terminator.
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
    // An unknown boot id skips this test rather than calling the owner gone.
    if (boot[0] != '\0' && std::strncmp(boot, Header.BootId, sizeof boot) != 0)
        return false;
    // Signal 0 only probes; EPERM means the process exists under another user, so only ESRCH
    // counts as gone.
    if (Header.Pid <= 0 || (::kill(static_cast<pid_t>(Header.Pid), 0) != 0 && errno == ESRCH))
        return false;
    bool ended = false;
    const std::uint64_t started = StartTicks(Header.Pid, &ended);
    if (ended)
        return false;
    // A process we may not look at is taken for the owner: better left alone.
    return started == 0 || started == Header.StartTicks;
}

// Reads exactly Size bytes at At without moving the file offset; a short file (a read of 0) or any
// error but EINTR answers false.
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
    // Every use in this file follows a check that the handle is open, so the destructor always
    // closes a real one.
    int FHandle;
};

// Fields other than Result and Reason keep TJournalRecovery's defaults; callers set Pid after.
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
    // Keeps the file on disk: only an explicit Close(true) removes it.
    Close(false);
}

// Made under a name of its own and linked into place complete, so that no
// process ever sees a journal half made.
int TJournal::Create(const QByteArray &Path, const QByteArray &FilePath, std::size_t BufferSize)
{
    // A journal already open is given up first, so a failed Create leaves the object closed.
    Close(false);
    // PathLength must stay below PathRoom, as ReadJournal checks the same bound.
    if (static_cast<std::size_t>(FilePath.size()) >= TJournalHeader::PathRoom)
        return ENAMETOOLONG;
    // For example Path "a.journal" in process 4242 is made as "a.journal.4242".
    const QByteArray making = Path + '.' + QByteArray::number(::getpid());
    ::unlink(making.constData()); // left by a process that died here
    // O_EXCL with O_NOFOLLOW means a link planted under the temporary name is refused, not written
    // through.
    const int fd = OpenRetrying(making.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd < 0)
        return errno;
    const std::size_t size
        = TJournalHeader::RoundToPage(TJournalHeader::Size + BufferSize) + TJournalHeader::HandedRoom;
    void *place = MAP_FAILED;
    if (::ftruncate(fd, static_cast<off_t>(size)) == 0)
        place = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // Saved at once so close and unlink cannot overwrite it; it is ftruncate's error or mmap's,
    // whichever failed.
    const int code = errno;
    if (place == MAP_FAILED) {
        ::close(fd);
        ::unlink(making.constData());
        return code;
    }
    // The header is built in the mapping itself, over the zero pages ftruncate made.
    auto *header = new (place) TJournalHeader{}; // the pages are zero already
    header->Version = TJournalHeader::CurrentVersion;
    header->HeaderSize = TJournalHeader::Size;
    header->BufferSize = static_cast<std::uint32_t>(BufferSize);
    header->HandedSize = static_cast<std::uint32_t>(TJournalHeader::HandedRoom);
    header->BacktraceSlotSize = static_cast<std::uint32_t>(BacktraceSlotSize);
    header->PathLength = static_cast<std::uint32_t>(FilePath.size());
    header->Pid = ::getpid();
    header->StartTicks = StartTicks(header->Pid);
    // -1 marks no backtrace block under way; ReadJournal skips the ring only when this is 0 or
    // more.
    header->BacktraceAt.store(-1, std::memory_order_relaxed);
    ReadBootId(header->BootId);
    std::memcpy(header->Path, FilePath.constData(), static_cast<std::size_t>(FilePath.size()));
    std::memcpy(header->Magic, TJournalHeader::MagicText, sizeof header->Magic);
    // link fails with EEXIST when a journal already sits at Path, so one left by another run is
    // never replaced.
    int placed = ::link(making.constData(), Path.constData()) == 0 ? 0 : errno;
    // rename would replace an existing Path, so the fallback first tests for one to keep the same
    // refusal.
    if (placed == EPERM || placed == ENOTSUP || placed == EOPNOTSUPP) // a file system without hard links
        placed = ::access(Path.constData(), F_OK) == 0                 ? EEXIST
                 : ::rename(making.constData(), Path.constData()) == 0 ? 0
                                                                       : errno;
    ::unlink(making.constData());
    if (placed != 0) {
        ::munmap(place, size);
        ::close(fd);
        return placed;
    }
    // State is set only on success, so every failure above leaves the object closed.
    FPath = Path;
    FHeader = header;
    FSize = size;
    FHandle = fd;
    FLastHanded = 0;
    return 0;
}

// Records which file the journal covers; a negative handle or failed fstat stores zeros, which no
// real file's device and inode will match in ReadJournal.
void TJournal::SetFile(int Handle, std::int64_t Offset) noexcept
{
    if (FHeader == nullptr)
        return;
    struct stat st = {};
    if (Handle < 0 || ::fstat(Handle, &st) != 0)
        st = {};
    FHeader->Device.store(static_cast<std::uint64_t>(st.st_dev), std::memory_order_relaxed);
    FHeader->Inode.store(static_cast<std::uint64_t>(st.st_ino), std::memory_order_release);
    // A record under way continues in the new file: any byte there is its.
    if (FHeader->Pending.load(std::memory_order_relaxed) != FHeader->Taken.load(std::memory_order_relaxed))
        FHeader->PendingAt.store(Offset, std::memory_order_release);
}

void TJournal::Close(bool Remove) noexcept
{
    if (FHeader == nullptr)
        return;
    // Records handed over and not yet written keep the journal for the next run.
    const bool handedPending = FHeader->Taken.load(std::memory_order_acquire) < FLastHanded;
    if (FBacktrace != nullptr)
        ::munmap(FBacktrace, std::size_t(FBacktraceSlots) * BacktraceSlotSize);
    FBacktrace = nullptr;
    FBacktraceSlots = 0;
    ::munmap(FHeader, FSize);
    ::close(FHandle);
    FHandle = -1;
    FHeader = nullptr;
    FSize = 0;
    // A journal still holding records handed over and not taken stays, even when removal was
    // asked.
    if (Remove && !handedPending)
        ::unlink(FPath.constData());
    FPath.clear();
}

// ---- records handed over -----------------------------------------------------

namespace {

// An entry of the handed region; its texts follow, then padding to 8 bytes.
struct THandedEntry
{
    // Bytes of the whole entry with texts and padding, a multiple of 8; the next entry starts this
    // far on.
    std::uint32_t Size;
    // 1 or 0.
    std::uint32_t Dump;
    std::uint64_t Sequence;
    double Time;
    std::int32_t Level;
    std::uint32_t MessageLength;
    std::uint32_t NameLength;
    std::uint32_t BytesLength;
    std::uint64_t Address;
    // Reserved stays 0: PutHanded zero-fills the entry first.
    std::int32_t FromIndex, ToIndex, MarkIndex, Reserved;
};
// The fields take 64 bytes; a multiple of 8 keeps every following entry aligned.
static_assert(sizeof(THandedEntry) % 8 == 0);

// Rounds up to 8: 61 and 64 both give 64, 65 gives 72.
constexpr std::size_t Aligned(std::size_t Bytes)
{
    return (Bytes + 7) / 8 * 8;
}

} // namespace

// Appends one record after the last; false when closed or when the region lacks room, leaving it
// unchanged.
bool TJournal::PutHanded(const TJournalHanded &Record) noexcept
{
    if (FHeader == nullptr)
        return false;
    TJournalHeader &header = *FHeader;
    // Once every entry is taken the region starts over.
    std::size_t used = header.HandedUsed.load(std::memory_order_relaxed);
    // Taken at or past the last sequence put means the writer took every entry, so writing
    // restarts at 0; putting 5 and 6 then HandedTaken(6) lets the next entry reuse the start.
    if (header.Taken.load(std::memory_order_acquire) >= FLastHanded && used != 0) {
        header.HandedUsed.store(0, std::memory_order_release);
        used = 0;
    }
    // With the 64-byte entry and texts of 3, 5 and 2 bytes, need is Aligned(74) = 80.
    const std::size_t need
        = Aligned(sizeof(THandedEntry) + Record.Message.size() + Record.Name.size() + Record.Bytes.size());
    // used never exceeds HandedSize, so the subtraction cannot wrap.
    if (need > header.HandedSize - used)
        return false;
    char *at = reinterpret_cast<char *>(FHeader) + header.HandedOffset() + used;
    THandedEntry entry = {};
    entry.Size = static_cast<std::uint32_t>(need);
    entry.Dump = Record.Dump ? 1 : 0;
    entry.Sequence = Record.Sequence;
    entry.Time = Record.Time;
    entry.Level = Record.Level;
    entry.MessageLength = static_cast<std::uint32_t>(Record.Message.size());
    entry.NameLength = static_cast<std::uint32_t>(Record.Name.size());
    entry.BytesLength = static_cast<std::uint32_t>(Record.Bytes.size());
    entry.Address = Record.Address;
    entry.FromIndex = Record.FromIndex;
    entry.ToIndex = Record.ToIndex;
    entry.MarkIndex = Record.MarkIndex;
    std::memcpy(at, &entry, sizeof entry);
    char *text = at + sizeof entry;
    // Texts lie back to back without separators; only the three lengths split them, in this order,
    // as ReadJournal reads them.
    for (const std::string_view part : {Record.Message, Record.Name, Record.Bytes}) {
        if (!part.empty())
            std::memcpy(text, part.data(), part.size());
        text += part.size();
    }
    // Published after its bytes: a journal read at any moment holds whole entries.
    header.HandedUsed.store(used + need, std::memory_order_release);
    // Sequences are compared as ordered, here and in ReadJournal's Sequence > taken test, so later
    // records need larger numbers.
    FLastHanded = Record.Sequence;
    return true;
}

// Marks record Sequence as being written to the file up to position End; once the buffer's end
// passes End, ReadJournal counts it as written.
void TJournal::HandedPending(std::uint64_t Sequence, std::int64_t End) noexcept
{
    if (FHeader == nullptr)
        return;
    FHeader->PendingAt.store(End, std::memory_order_relaxed);
    // PendingAt is stored first, so a Pending seen by a release/acquire reader comes with its
    // position.
    FHeader->Pending.store(Sequence, std::memory_order_release);
}

// Pending follows Taken so SetFile sees no record under way.
void TJournal::HandedTaken(std::uint64_t Sequence) noexcept
{
    if (FHeader == nullptr)
        return;
    FHeader->Pending.store(Sequence, std::memory_order_relaxed);
    FHeader->Taken.store(Sequence, std::memory_order_release);
}

// ---- the backtrace ---------------------------------------------------------------

bool TJournal::SizeBacktrace(std::uint32_t Slots) noexcept
{
    if (FHeader == nullptr)
        return false;
    TJournalHeader &header = *FHeader;
    // Empty and of no size while the region changes: a kill in between
    // leaves a journal that is whole.
    header.BacktraceRing.store(0, std::memory_order_release);
    // Both go to zero before the region is unmapped or resized.
    header.BacktraceSlots.store(0, std::memory_order_release);
    if (FBacktrace != nullptr)
        ::munmap(FBacktrace, std::size_t(FBacktraceSlots) * BacktraceSlotSize);
    FBacktrace = nullptr;
    FBacktraceSlots = 0;
    const std::size_t offset = header.BacktraceOffset();
    const std::size_t bytes = std::size_t(Slots) * BacktraceSlotSize;
    // Sets the file to exactly the header, buffer, handed region and ring; with no slots it cuts
    // the file back to the ring's offset.
    if (::ftruncate(FHandle, static_cast<off_t>(offset + bytes)) != 0)
        return false;
    if (Slots == 0)
        return true;
    // The ring is a mapping of its own at BacktraceOffset, apart from the header's.
    void *place = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, FHandle, static_cast<off_t>(offset));
    if (place == MAP_FAILED) {
        ::ftruncate(FHandle, static_cast<off_t>(offset));
        return false;
    }
    FBacktrace = static_cast<char *>(place);
    FBacktraceSlots = Slots;
    // Published last, only once the mapping exists.
    header.BacktraceSlots.store(Slots, std::memory_order_release);
    return true;
}

// End is where the backtrace block will end in the file; once the buffer reaches past it,
// ReadJournal leaves the ring out.
void TJournal::BacktraceWriting(std::int64_t End) noexcept
{
    if (FHeader != nullptr && FBacktrace != nullptr)
        FHeader->BacktraceAt.store(End, std::memory_order_release);
}

void TJournal::BacktraceWritten() noexcept
{
    if (FHeader == nullptr)
        return;
    // The ring is emptied and no write is marked, so the block is not recovered twice.
    FHeader->BacktraceRing.store(0, std::memory_order_release);
    FHeader->BacktraceAt.store(-1, std::memory_order_release);
}

// ---- reading and recovery --------------------------------------------------------

TJournalContents ReadJournal(const QByteArray &Path, const QByteArray &FilePath)
{
    // A missing journal answers these contents as they start, with no Result set here.
    TJournalContents contents;
    const auto refuse = [&](TJournalContents::Outcome Result, std::string Reason) {
        contents.Result = Result;
        contents.Reason = std::move(Reason);
        return contents;
    };
    const int fd = OpenRetrying(Path.constData(), O_RDONLY | O_NOFOLLOW, 0);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return contents;
        if (errno == ELOOP) // a link another user planted: never followed
            return refuse(TJournalContents::Damaged, std::strerror(errno));
        return refuse(TJournalContents::Failed, std::strerror(errno));
    }
    const HandleCloser closer(fd);

    struct stat st = {};
    // The header is copied into aligned bytes and its atomics are loaded from that copy, never
    // from the file's pages.
    alignas(TJournalHeader) unsigned char raw[sizeof(TJournalHeader)];
    if (::fstat(fd, &st) != 0 || st.st_size < off_t(TJournalHeader::Size) || !ReadAt(fd, raw, sizeof raw, 0))
        return refuse(TJournalContents::Damaged, "shorter than its header");
    const auto &header = *reinterpret_cast<const TJournalHeader *>(raw);
    if (std::memcmp(header.Magic, TJournalHeader::MagicText, sizeof header.Magic) != 0)
        return refuse(TJournalContents::Damaged, "not a journal");
    const std::uint32_t slotCount = header.BacktraceSlots.load(std::memory_order_relaxed);
    // Capping both sizes at 16 MiB keeps the offset sums in range, and the file must be long
    // enough for every slot of the ring.
    if (header.Version != TJournalHeader::CurrentVersion || header.HeaderSize != TJournalHeader::Size
        || header.BufferSize > LargestBuffer || header.HandedSize > LargestBuffer
        || header.HandedSize % TJournalHeader::PageSize != 0 || header.BacktraceSlotSize != TJournal::BacktraceSlotSize
        || st.st_size < off_t(header.BacktraceOffset() + std::size_t(slotCount) * header.BacktraceSlotSize)
        || header.PathLength >= TJournalHeader::PathRoom)
        return refuse(TJournalContents::Damaged, "a layout this version does not read, or cut short");
    contents.Pid = header.Pid;
    contents.OwnerAlive = OwnerAlive(header);
    // The file is told by its device and inode (below); the path only says
    // whose a journal is when those do not match, as another spelling of the
    // same path (a link in a folder's name) names the same file.
    const std::string_view owner(header.Path, header.PathLength);
    const bool samePath = owner == std::string_view(FilePath.constData(), static_cast<std::size_t>(FilePath.size()));
    // Current picks one of two slots; anything else means the header is torn or foreign.
    const std::uint32_t current = header.Current.load(std::memory_order_relaxed);
    if (current > 1)
        return refuse(TJournalContents::Damaged, "no slot in force");
    const std::uint64_t span = header.Slots[current].Span.load(std::memory_order_relaxed);
    const std::int64_t origin = header.Slots[current].Origin.load(std::memory_order_relaxed);
    // Only the low 32 bits of Span count the buffer's bytes.
    const std::size_t used = static_cast<std::size_t>(span & 0xFFFFFFFFu);
    const std::uint64_t start = header.Slots[current].Start.load(std::memory_order_relaxed);
    const std::size_t handedUsed = header.HandedUsed.load(std::memory_order_relaxed);
    // Keeps start <= used <= BufferSize, so every read below stays inside the buffer.
    if (used > header.BufferSize || origin < 0 || start > used || handedUsed > header.HandedSize)
        return refuse(TJournalContents::Damaged, "its buffer's bounds are out of range");
    contents.Origin = origin;
    contents.Start = static_cast<std::size_t>(start);
    // The buffer lies right after the header, at offset TJournalHeader::Size.
    contents.Bytes.assign(used, '\0');
    if (used > 0 && !ReadAt(fd, contents.Bytes.data(), used, off_t(TJournalHeader::Size)))
        return refuse(TJournalContents::Damaged, "its buffer cannot be read");
    if (used > 0 && contents.Bytes.back() != '\n')
        return refuse(TJournalContents::Damaged, "its buffer does not end with a whole line");
    // The position in the file that the buffer's last byte stands for.
    const std::int64_t end = origin + std::int64_t(used);

    // The records handed over that the buffer does not hold.
    std::uint64_t taken = header.Taken.load(std::memory_order_relaxed);
    const std::uint64_t pending = header.Pending.load(std::memory_order_relaxed);
    // A record being written counts as taken once the buffer passed its end: PendingAt 1000,
    // origin 900 and 150 bytes give end 1050, so pending becomes taken.
    if (pending > taken && end > header.PendingAt.load(std::memory_order_relaxed))
        taken = pending;
    contents.Storage.assign(handedUsed, '\0');
    if (handedUsed > 0 && !ReadAt(fd, contents.Storage.data(), handedUsed, off_t(header.HandedOffset())))
        return refuse(TJournalContents::Damaged, "its records handed over cannot be read");
    for (std::size_t at = 0; at < handedUsed;) {
        THandedEntry entry;
        if (handedUsed - at < sizeof entry)
            return refuse(TJournalContents::Damaged, "a record handed over is cut");
        std::memcpy(&entry, contents.Storage.data() + at, sizeof entry);
        const std::uint64_t texts = std::uint64_t(entry.MessageLength) + entry.NameLength + entry.BytesLength;
        // texts is summed in 64 bits so three 32-bit lengths cannot wrap; each entry must be at
        // least 64 bytes, aligned, inside the region and big enough for its texts.
        if (entry.Size < sizeof entry || entry.Size % 8 != 0 || entry.Size > handedUsed - at
            || texts > entry.Size - sizeof entry)
            return refuse(TJournalContents::Damaged, "a record handed over is out of range");
        // Only records later than the last one taken are missing from the file.
        if (entry.Sequence > taken) {
            TJournalHanded record;
            record.Sequence = entry.Sequence;
            record.Time = entry.Time;
            record.Level = entry.Level;
            record.Dump = entry.Dump != 0;
            const char *text = contents.Storage.data() + at + sizeof entry;
            record.Message = {text, entry.MessageLength};
            record.Name = {text + entry.MessageLength, entry.NameLength};
            record.Bytes = {text + entry.MessageLength + entry.NameLength, entry.BytesLength};
            record.Address = entry.Address;
            record.FromIndex = entry.FromIndex;
            record.ToIndex = entry.ToIndex;
            record.MarkIndex = entry.MarkIndex;
            contents.Handed.push_back(record);
        }
        at += entry.Size;
    }

    // The backtrace, unless its block is in the buffer already.
    const std::uint64_t ring = header.BacktraceRing.load(std::memory_order_relaxed);
    // High 32 bits give the first slot, low 32 bits the count; an empty ring may carry any first
    // slot.
    const std::uint32_t first = std::uint32_t(ring >> 32), count = std::uint32_t(ring);
    const std::int64_t writing = header.BacktraceAt.load(std::memory_order_relaxed);
    if (count > slotCount || (first >= slotCount && count > 0))
        return refuse(TJournalContents::Damaged, "its backtrace's bounds are out of range");
    // The ring is read unless a block write was marked and the buffer passed its end.
    if (count > 0 && !(writing >= 0 && end > writing)) {
        std::string slot(header.BacktraceSlotSize, '\0');
        for (std::uint32_t i = 0; i < count; ++i) {
            // Wraps round: 8 slots, first 6 and count 4 read slots 6, 7, 0 and 1.
            const std::uint32_t index = (first + i) % slotCount;
            const off_t at = off_t(header.BacktraceOffset() + std::size_t(index) * header.BacktraceSlotSize);
            std::uint32_t length = 0;
            if (!ReadAt(fd, slot.data(), slot.size(), at))
                return refuse(TJournalContents::Damaged, "its backtrace cannot be read");
            // A slot holds a 4-byte length in native order, then that many bytes of one line with
            // no newline.
            std::memcpy(&length, slot.data(), 4);
            if (length > slot.size() - 4 || std::memchr(slot.data() + 4, '\n', length) != nullptr)
                return refuse(TJournalContents::Damaged, "a backtrace line is out of range");
            contents.Backtrace.emplace_back(slot.data() + 4, length);
        }
    }

    // The file: the journal's bytes must still have their place there.
    const int file = OpenWithoutPlantedLinks(FilePath.constData(), O_RDONLY, 0);
    if (file < 0) {
        // When the caller's path differs from the recorded one, a missing file says the journal is
        // another's.
        if (!samePath)
            return refuse(TJournalContents::Foreign, "it belongs to " + std::string(owner));
        if (errno == ENOENT)
            return refuse(TJournalContents::Foreign, "its file is gone");
        return refuse(TJournalContents::Failed, std::strerror(errno));
    }
    const HandleCloser fileCloser(file);
    struct stat fileStatus = {};
    if (::fstat(file, &fileStatus) != 0)
        return refuse(TJournalContents::Failed, std::strerror(errno));
    // The file is told apart by device and inode, which SetFile stored; a different file means the
    // journal does not fit it.
    if (std::uint64_t(fileStatus.st_dev) != header.Device.load(std::memory_order_relaxed)
        || std::uint64_t(fileStatus.st_ino) != header.Inode.load(std::memory_order_relaxed))
        return refuse(TJournalContents::Foreign, samePath ? std::string("the file at its name is another one now")
                                                          : "it belongs to " + std::string(owner));
    contents.FileSize = fileStatus.st_size;
    // The file must still hold everything up to origin + start.
    if (contents.FileSize < origin + std::int64_t(start))
        return refuse(TJournalContents::Foreign, "the file's length does not fit its buffer");
    // A line the kill cut begins in the file: its head is read back from there.
    const std::int64_t size = contents.FileSize;
    // The file ends inside the buffer's span; a last byte other than a newline marks a line cut
    // mid-write, read back from at most 64 KiB: a file ending in "ab\ncd" gives CutHead "cd".
    if (size > 0 && size <= end) {
        const std::int64_t back = std::min<std::int64_t>(size, 65536);
        std::string tail(static_cast<std::size_t>(back), '\0');
        if (ReadAt(file, tail.data(), tail.size(), off_t(size - back)) && tail.back() != '\n') {
            const std::size_t lineEnd = tail.rfind('\n');
            contents.CutHead = tail.substr(lineEnd == std::string::npos ? 0 : lineEnd + 1);
        }
    }
    // Tail holds up to 64 KiB of the file just before origin + start.
    const std::int64_t stable = origin + std::int64_t(start);
    const std::int64_t tail = std::min<std::int64_t>(stable, 65536);
    contents.Tail.assign(static_cast<std::size_t>(tail), '\0');
    if (tail > 0 && !ReadAt(file, contents.Tail.data(), contents.Tail.size(), off_t(stable - tail)))
        return refuse(TJournalContents::Failed, std::strerror(errno));
    contents.Result = TJournalContents::Readable;
    return contents;
}

TJournalRecovery ApplyJournal(const QByteArray &Path, const QByteArray &FilePath, const QByteArray &SetAsidePath,
                              const TJournalContents &Contents, std::string_view Extra)
{
    const auto outcome = [&](TJournalRecovery::Outcome Result, std::string Reason) {
        TJournalRecovery recovery = Outcome(Result, std::move(Reason));
        recovery.Pid = Contents.Pid;
        return recovery;
    };
    // The rename's result is not checked; once it succeeds the journal no longer sits under Path.
    const auto setAside = [&](TJournalRecovery::Outcome Result, std::string Reason) {
        ::rename(Path.constData(), SetAsidePath.constData());
        return outcome(Result, std::move(Reason));
    };
    switch (Contents.Result) {
    case TJournalContents::None:
        return {};
    case TJournalContents::Damaged:
        return setAside(TJournalRecovery::Damaged, Contents.Reason);
    case TJournalContents::Foreign:
        // A journal another running process still owns is left in place.
        return Contents.OwnerAlive ? outcome(TJournalRecovery::Live, "its process is running")
                                   : setAside(TJournalRecovery::Foreign, Contents.Reason);
    case TJournalContents::Failed:
        return outcome(TJournalRecovery::Failed, Contents.Reason);
    case TJournalContents::Readable:
        break;
    }
    if (Contents.OwnerAlive)
        return outcome(TJournalRecovery::Live, "its process is running");
    const std::string_view bytes = Contents.Bytes;
    // Bytes and Extra act as one sequence; at() reads across the join, so with 10 bytes and 5 of
    // Extra, at(12) is Extra[2].
    const std::size_t total = bytes.size() + Extra.size();
    if (total == 0) {
        ::unlink(Path.constData());
        return outcome(TJournalRecovery::Applied, {});
    }
    const auto at
        = [&](std::size_t Index) { return Index < bytes.size() ? bytes[Index] : Extra[Index - bytes.size()]; };

    const int file = OpenWithoutPlantedLinks(FilePath.constData(), O_RDWR | O_APPEND, 0);
    if (file < 0) {
        if (errno == ENOENT)
            return setAside(TJournalRecovery::Foreign, "its file is gone");
        return outcome(TJournalRecovery::Failed, std::strerror(errno));
    }
    const HandleCloser fileCloser(file);
    struct stat fileStatus = {};
    if (::fstat(file, &fileStatus) != 0)
        return outcome(TJournalRecovery::Failed, std::strerror(errno));
    const std::int64_t origin = Contents.Origin;
    const std::size_t start = Contents.Start;
    const std::int64_t size = fileStatus.st_size;
    // The file must be unchanged since ReadJournal and end between origin + start and origin +
    // total.
    if (size != Contents.FileSize || size < origin + std::int64_t(start) || size > origin + std::int64_t(total))
        return setAside(TJournalRecovery::Foreign, "the file's length does not fit its buffer");
    // Bytes already in the file past the stable part: origin 1000, start 40 and size 1100 give 60,
    // checked against buffer bytes 40 to 99.
    const std::size_t written = static_cast<std::size_t>(size - origin) - start;
    std::string inFile(written, '\0');
    if (!ReadAt(file, inFile.data(), written, off_t(origin + std::int64_t(start))))
        return outcome(TJournalRecovery::Failed, std::strerror(errno));
    for (std::size_t i = 0; i < written; ++i)
        if (inFile[i] != at(start + i))
            return setAside(TJournalRecovery::Foreign, "the file was written by another since");

    // Appending resumes at the first byte the file lacks; O_APPEND puts each write at its end.
    const std::size_t from = static_cast<std::size_t>(size - origin);
    std::size_t done = from;
    while (done < total) {
        const bool inBytes = done < bytes.size();
        const char *data = inBytes ? bytes.data() + done : Extra.data() + (done - bytes.size());
        const std::size_t length = inBytes ? bytes.size() - done : total - done;
        // The buffer part and Extra are written by separate calls, as one call never crosses the
        // join.
        const ssize_t n = FileCalls().Write(file, data, length);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return outcome(TJournalRecovery::Failed, n < 0 ? std::strerror(errno) : "no room");
    }
    // The journal goes only once its bytes are in the file.
    ::unlink(Path.constData());
    TJournalRecovery recovery = outcome(TJournalRecovery::Applied, {});
    // Counts only the bytes added now, not those found already in the file.
    recovery.Appended = total - from;
    return recovery;
}

} // namespace Orbalog
