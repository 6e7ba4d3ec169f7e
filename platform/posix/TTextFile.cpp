#include <Orbalog/private/TTextFile.h>

#include <Orbalog/Exception.h>
#include <Orbalog/private/FileCalls.h>
#include <Orbalog/private/FileDisposer.h>

#include <QFile>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace Orbalog {

namespace {

// ---- the crash flush's view of the open files --------------------------------

constexpr int CrashSlots = 1024;
std::atomic<TTextFile *> CrashFiles[CrashSlots];
// The thread id of a crash flush under way, else 0.
std::atomic<long> CrashFlusher{0};

int Register(TTextFile *File) noexcept
{
    for (int i = 0; i < CrashSlots; ++i) {
        TTextFile *expected = nullptr;
        if (CrashFiles[i].compare_exchange_strong(expected, File, std::memory_order_acq_rel))
            return i;
    }
    return -1; // more open files than slots: this one is left to its own flushes
}

void Unregister(int Slot) noexcept
{
    if (Slot < 0)
        return;
    CrashFiles[Slot].store(nullptr, std::memory_order_release);
    // A crash flush on another thread may still be writing this file's buffer.
    while (CrashFlusher.load(std::memory_order_acquire) != 0) {
        const timespec pause{0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
}

// ---- system calls -------------------------------------------------------------

int OpenRetrying(const char *Path, int Flags, mode_t Mode)
{
    int fd;
    do
        fd = FileCalls().Open(Path, Flags | O_CLOEXEC, Mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Takes back the Count bytes just written at the end of Fd. Answers whether
// it could (not on a pipe or a device).
bool TakeBack(int Fd, std::size_t Count) noexcept
{
    if (Count == 0)
        return true;
    const off_t end = ::lseek(Fd, 0, SEEK_CUR);
    if (end < 0 || static_cast<std::size_t>(end) < Count)
        return false;
    const off_t start = end - static_cast<off_t>(Count);
    // The offset moves back too: the next write goes where the line began.
    return ::ftruncate(Fd, start) == 0 && ::lseek(Fd, start, SEEK_SET) == start;
}

// Writes all of Pieces, or nothing: a failure partway takes back what went
// out. Answers errno, or 0.
int WriteWhole(int Fd, std::initializer_list<std::string_view> Pieces) noexcept
{
    std::size_t written = 0;
    for (std::string_view piece : Pieces) {
        while (!piece.empty()) {
            const ssize_t n = FileCalls().Write(Fd, piece.data(), piece.size());
            if (n > 0) {
                piece.remove_prefix(static_cast<std::size_t>(n));
                written += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            const int code = n < 0 ? errno : ENOSPC;
            TakeBack(Fd, written);
            return code;
        }
    }
    return 0;
}

// Gives the fresh file Fd the mode and group of the old one, Old; false
// when it cannot be made the same kind of file (it then is not used).
bool SameKind(int Fd, int Old, const struct stat &Status) noexcept
{
    const ssize_t attributes = ::flistxattr(Old, nullptr, 0);
    if (attributes != 0 && !(attributes < 0 && errno == ENOTSUP))
        return false; // ACLs, labels and the like would not follow
    struct stat fresh{};
    if (::fstat(Fd, &fresh) != 0)
        return false;
    if (fresh.st_gid != Status.st_gid && ::fchown(Fd, static_cast<uid_t>(-1), Status.st_gid) != 0)
        return false;
    return ::fchmod(Fd, Status.st_mode & 07777) == 0;
}

// Creates Fresh, the empty file a replacing rename moves over the log's name:
// anew, never through a link. Answers its handle or -1.
int CreateFresh(const QByteArray &Fresh)
{
    ::unlink(Fresh.constData()); // left by a process that died here
    return OpenRetrying(Fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
}

} // namespace

TTextFile::TTextFile() = default;

TTextFile::~TTextFile()
{
    bool written = true;
    if (IsOpen()) {
        try {
            Drain("flush");
        } catch (const EInOutError &) {
            // A destructor cannot report; the bytes that could be written are.
            written = false;
        }
    }
    Unregister(FCrashSlot);
    if (!written && FJournal.IsOpen()) {
        // The journal keeps what the file would not take, for the next run.
        FMirror = &FNoMirror;
        FJournal.Close(false);
        FBuffer = nullptr;
    }
    if (IsOpen())
        DropHandle();
    CloseJournal();
}

void TTextFile::Assign(const QString &Path)
{
    FPath = Path;
    FNativePath = QFile::encodeName(Path);
}

void TTextFile::Rewrite()
{
    Require("rewrite");
    if (IsOpen())
        DropHandle(); // the file is emptied anyway
    OpenEmptied();
}

// Opens at the end, and ends a line that a process killed while writing it
// left cut, so that the next line does not join it.
//
// A file removed from outside while it was open is created anew at its name,
// so that tracing goes on where it can be read. For the same reason, lines
// still buffered for an open file that has lost its last name are not written
// into it, where nobody could read them, but go to the file at the name.
void TTextFile::Append()
{
    Require("append to");
    std::string orphaned;
    if (IsOpen()) {
        if (LostItsName()) {
            const std::uint64_t span = FSpan.load(std::memory_order_relaxed);
            orphaned.assign(FBuffer + Drained(span), Used(span) - Drained(span));
            DropHandle();
        } else
            Close();
    }
    Open(O_WRONLY | O_APPEND | O_CREAT, "open for appending");
    if (FOffset != 0) {
        const int reader = OpenWithoutPlantedLinks(FNativePath.constData(), O_RDONLY, 0);
        char last = '\n';
        if (reader >= 0 && ::pread(reader, &last, 1, FOffset - 1) == 1 && last != '\n')
            WriteLn(std::string_view());
        if (reader >= 0)
            ::close(reader);
    }
    if (!orphaned.empty()) {
        Drain("write to");
        std::memcpy(FBuffer, orphaned.data(), orphaned.size());
        Rebase(FOffset, Span(0, orphaned.size()));
        Drain("write to");
    }
}

// Whether the open file has no name left in any folder (removed from outside).
bool TTextFile::LostItsName() const
{
    struct stat st{};
    return ::fstat(FHandle.load(std::memory_order_relaxed), &st) == 0 && st.st_nlink == 0;
}

void TTextFile::WriteLn(std::string_view Text)
{
    WriteLn(std::string_view(), Text);
}

void TTextFile::WriteLn(std::string_view Head, std::string_view Text)
{
    const std::size_t length = Head.size() + Text.size() + 2;
    const std::uint64_t span = FSpan.load(std::memory_order_relaxed);
    const std::size_t used = Used(span);
    if (!IsOpen() || length > BufferSize - used) [[unlikely]] {
        WriteLongLn(Head, Text);
        return;
    }
    char *out = FBuffer + used;
    if (!Head.empty())
        std::memcpy(out, Head.data(), Head.size());
    if (!Text.empty())
        std::memcpy(out + Head.size(), Text.data(), Text.size());
    out[Head.size() + Text.size()] = '\r';
    out[Head.size() + Text.size() + 1] = '\n';
    // Published after the bytes: a crash flush and a journal see whole lines only.
    Publish(span + length);
}

// A line the buffer has no room for: room is made first (if that fails, the
// line is not taken), then the line goes into the buffer, or straight to the
// system, whole or not at all, when it is longer than the buffer.
void TTextFile::WriteLongLn(std::string_view Head, std::string_view Text)
{
    if (!IsOpen())
        Fail(EInOutError::FileNotOpen, "write to");
    const std::size_t length = Head.size() + Text.size() + 2;
    if (length <= BufferSize) {
        MakeRoom(length);
        WriteLn(Head, Text);
        return;
    }
    Drain("write to");
    const int fd = FHandle.load(std::memory_order_relaxed);
    if (const int code = WriteWhole(fd, {Head, Text, "\r\n"}); code != 0)
        Fail(code, "write to");
    FOffset += static_cast<off_t>(length);
    Rebase(FOffset, 0);
}

// Makes room for Length more bytes. While lines keep coming, what goes out is
// the buffered part that ends on a DrainUnit boundary of the file (the rest
// moves to the front of the buffer), when that is most of it; otherwise all
// of it.
void TTextFile::MakeRoom(std::size_t Length)
{
    constexpr off_t Unit = DrainUnit;
    const std::uint64_t span = FSpan.load(std::memory_order_relaxed);
    const std::size_t drained = Drained(span), used = Used(span);
    const off_t end = FOffset + static_cast<off_t>(used - drained);
    const std::size_t count = end / Unit * Unit > FOffset ? std::size_t(end / Unit * Unit - FOffset) : 0;
    const std::size_t rest = used - drained - count;
    if (count < DrainUnit / 4 || rest > count || rest + Length > BufferSize) {
        Drain("write to");
        return;
    }
    if (const int code = WriteOut(drained, count); code != 0)
        Fail(code, "write to");
    // The journal stops trusting the bytes that went out before they are
    // overwritten by the rest.
    Rebase(FOffset - static_cast<off_t>(drained + count), Span(drained + count, used), drained + count);
    // The rest is copied before it is published at its new place; the two
    // places do not overlap (the rest is no longer than what went out).
    char *buffer = FBuffer;
    std::memcpy(buffer, buffer + drained + count, rest);
    Rebase(FOffset, Span(0, rest));
}

void TTextFile::Flush()
{
    if (!IsOpen())
        Fail(EInOutError::FileNotOpen, "flush");
    Drain("flush");
}

void TTextFile::Close()
{
    if (!IsOpen())
        Fail(EInOutError::FileNotOpen, "close");
    Drain("close");
    const int handle = FHandle.exchange(-1, std::memory_order_acq_rel);
    Rebase(FOffset, 0);
    // On Linux an interrupted close has closed the file all the same, with
    // every byte already handed over: no error.
    if (FileCalls().Close(handle) != 0 && errno != EINTR)
        Fail(errno, "close");
}

void TTextFile::Open(int Flags, const char *What)
{
    const int handle = OpenWithoutPlantedLinks(FNativePath.constData(), Flags, 0666);
    if (handle < 0)
        Fail(errno, What);
    const off_t end = (Flags & O_APPEND) != 0 ? ::lseek(handle, 0, SEEK_END) : 0;
    Adopt(handle, end < 0 ? 0 : end);
}

void TTextFile::Adopt(int Handle, std::int64_t Offset)
{
    if (!FBuffer) {
        try {
            UseHeapBuffer();
        } catch (...) {
            FileCalls().Close(Handle);
            throw;
        }
    }
    // Nothing is pending while the journal learns which file it now serves.
    Rebase(FOffset, 0);
    FJournal.SetFile(Handle, Offset);
    FOffset = Offset;
    Rebase(FOffset, 0);
    FHandle.store(Handle, std::memory_order_release);
    if (FCrashSlot < 0) {
        InstallCrashFlush();
        FCrashSlot = Register(this);
    }
}

// Empties the file without a truncation on the caller's thread. On ext4 a
// truncation to zero also marks the file to have its data forced out at its
// next close (a guard for programs that rewrite files in place), so a log
// emptied that way costs milliseconds at the reset after. Instead:
// - a missing file is created, an empty one opened as it is;
// - a plain file of ours with content and no other name is replaced by a
//   fresh empty file in one rename (the name always holds the old file or the
//   empty one), and the old file, still open here, is released on a thread
//   of its own, where freeing its blocks holds nobody up;
// - a symbolic link planted by another user (see FileCalls.h) is replaced
//   by a fresh file in one rename, never written through;
// - anything else (a link of the user's own, to a device, a file with other
//   names, another owner, extended attributes or a group we cannot give the
//   fresh file) is emptied in place with O_TRUNC.
void TTextFile::OpenEmptied()
{
    const char *path = FNativePath.constData();
    struct stat st{};
    if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && IsPlantedLink(FNativePath)) {
        const QByteArray fresh = FNativePath + ".orbalog-fresh";
        const int fd = CreateFresh(fresh);
        if (fd < 0)
            Fail(errno, "create");
        if (FileCalls().Rename(fresh.constData(), path) != 0) {
            const int code = errno;
            FileCalls().Close(fd);
            ::unlink(fresh.constData());
            Fail(code, "create");
        }
        Adopt(fd, 0);
        return;
    }
    if (::lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        Open(O_WRONLY | O_CREAT | O_TRUNC, "create"); // a new file is not truncated
        return;
    }
    if (st.st_size == 0) {
        Open(O_WRONLY | O_CREAT, "create");
        struct stat now{};
        if (::fstat(FHandle.load(std::memory_order_relaxed), &now) == 0 && now.st_size != 0)
            ::ftruncate(FHandle.load(std::memory_order_relaxed), 0); // written by someone since
        return;
    }
    if (st.st_nlink == 1 && st.st_uid == ::geteuid() && ::access(path, W_OK) == 0) {
        const int old = OpenRetrying(path, O_RDWR | O_NOFOLLOW, 0);
        if (old >= 0) {
            const QByteArray fresh = FNativePath + ".orbalog-fresh";
            const int fd = CreateFresh(fresh);
            if (fd >= 0 && SameKind(fd, old, st) && FileCalls().Rename(fresh.constData(), path) == 0) {
                Adopt(fd, 0);
                CloseInBackground(old);
                return;
            }
            if (fd >= 0) {
                ::close(fd);
                ::unlink(fresh.constData());
            }
            ::close(old);
        }
    }
    Open(O_WRONLY | O_CREAT | O_TRUNC, "create");
}

void TTextFile::Require(const char *What) const
{
    if (!IsAssigned())
        Fail(EInOutError::FileNotAssigned, What);
}

// Hands every buffered byte to the system, or none: see WriteOut.
void TTextFile::Drain(const char *What)
{
    const std::uint64_t span = FSpan.load(std::memory_order_relaxed);
    const std::size_t drained = Drained(span), used = Used(span);
    if (drained == used) {
        Rebase(FOffset, 0);
        return;
    }
    if (const int code = WriteOut(drained, used - drained); code != 0)
        Fail(code, What);
    Rebase(FOffset, 0);
}

// Writes Count buffered bytes from From on. When the system refuses part of
// them, what went out is taken back (where the file allows it) and the buffer
// keeps them all for a later flush, so the file still ends where it did.
// Where nothing can be taken back, the rest stays buffered and completes the
// line first at the next flush. Answers errno, or 0.
int TTextFile::WriteOut(std::size_t From, std::size_t Count) noexcept
{
    const int fd = FHandle.load(std::memory_order_relaxed);
    const std::size_t used = Used(FSpan.load(std::memory_order_relaxed));
    std::size_t done = 0;
    while (done < Count) {
        const ssize_t n = FileCalls().Write(fd, FBuffer + From + done, Count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            FSpan.store(Span(From + done, used), std::memory_order_release);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const int code = n < 0 ? errno : ENOSPC;
        if (TakeBack(fd, done))
            FSpan.store(Span(From, used), std::memory_order_release);
        else
            FOffset += static_cast<off_t>(done);
        return code;
    }
    FOffset += static_cast<off_t>(Count);
    return 0;
}

void TTextFile::DropHandle() noexcept
{
    const int handle = FHandle.exchange(-1, std::memory_order_acq_rel);
    Rebase(FOffset, 0);
    if (handle >= 0)
        FileCalls().Close(handle);
}

void TTextFile::Fail(int Code, const char *What) const
{
    std::string reason;
    if (Code == EInOutError::FileNotAssigned)
        reason = "file not assigned";
    else if (Code == EInOutError::FileNotOpen)
        reason = "file not open";
    else if (Code == ELOOP)
        reason = "a symbolic link another user made, which is not followed";
    else
        reason = std::strerror(Code);
    throw EInOutError(Code, "I/O error " + std::to_string(Code) + ": cannot " + What + " \"" + FPath.toStdString()
                                + "\": " + reason);
}

// ---- the journal ---------------------------------------------------------------

void TTextFile::UseHeapBuffer()
{
    if (!FHeap)
        FHeap = std::make_unique<char[]>(BufferSize);
    FBuffer = FHeap.get();
}

// Writes the new origin into the slot not in force, then makes it the slot
// in force: whenever the process dies, one slot tells where the buffer's
// bytes belong.
void TTextFile::Rebase(std::int64_t Origin, std::uint64_t NewSpan, std::size_t Start) noexcept
{
    FSpan.store(NewSpan, std::memory_order_release);
    TJournalHeader *header = FJournal.Header();
    if (header == nullptr)
        return;
    const std::uint32_t next = 1 - header->Current.load(std::memory_order_relaxed);
    header->Slots[next].Origin.store(Origin, std::memory_order_relaxed);
    header->Slots[next].Span.store(NewSpan, std::memory_order_relaxed);
    header->Slots[next].Start.store(Start, std::memory_order_relaxed);
    header->Current.store(next, std::memory_order_release);
    FMirror = &header->Slots[next].Span;
}

int TTextFile::OpenJournal(const QByteArray &JournalPath)
{
    CloseJournal();
    if (IsOpen())
        Drain("flush");
    if (const int code = FJournal.Create(JournalPath, FNativePath, BufferSize); code != 0)
        return code;
    FBuffer = FJournal.Buffer();
    FJournal.SetFile(FHandle.load(std::memory_order_relaxed), FOffset);
    Rebase(FOffset, 0);
    return 0;
}

void TTextFile::CloseJournal()
{
    if (!FJournal.IsOpen())
        return;
    bool written = true;
    if (IsOpen()) {
        try {
            Drain("flush");
        } catch (const EInOutError &) {
            written = false; // the journal keeps them for the next run
        }
    } else
        written = !HasBuffered();
    // The crash flush must not read the buffer while it moves.
    const std::uint64_t span = FSpan.load(std::memory_order_relaxed);
    const std::size_t drained = Drained(span), used = Used(span);
    FHeap = FHeap ? std::move(FHeap) : std::make_unique<char[]>(BufferSize);
    std::memcpy(FHeap.get(), FBuffer, used);
    FBuffer = FHeap.get();
    FMirror = &FNoMirror;
    FSpan.store(Span(drained, used), std::memory_order_release);
    FJournal.Close(written);
}

// ---- crash flush -------------------------------------------------------------

void TTextFile::SetCrashTail(TCrashTail Tail, void *Context) noexcept
{
    FCrashTail.store(nullptr, std::memory_order_release);
    FCrashTailContext.store(Context, std::memory_order_release);
    FCrashTail.store(Tail, std::memory_order_release);
}

std::size_t TTextFile::RoomAtCrash() const noexcept
{
    if (FBuffer == nullptr || FHandle.load(std::memory_order_acquire) < 0)
        return 0;
    return BufferSize - Used(FSpan.load(std::memory_order_acquire));
}

// Published like a line of WriteLn, so a journal holds it too.
bool TTextFile::PutAtCrash(std::string_view Line) noexcept
{
    if (Line.size() + 2 > RoomAtCrash())
        return false;
    const std::uint64_t span = FSpan.load(std::memory_order_acquire);
    const std::size_t used = Used(span);
    std::memcpy(FBuffer + used, Line.data(), Line.size());
    FBuffer[used + Line.size()] = '\r';
    FBuffer[used + Line.size() + 1] = '\n';
    Publish(Span(Drained(span), used + Line.size() + 2));
    return true;
}

void TTextFile::WriteAtCrash() noexcept
{
    const int fd = FHandle.load(std::memory_order_acquire);
    if (fd < 0)
        return;
    if (const TCrashTail tail = FCrashTail.load(std::memory_order_acquire))
        tail(FCrashTailContext.load(std::memory_order_acquire), *this);
    const std::uint64_t span = FSpan.load(std::memory_order_acquire);
    std::size_t from = Drained(span);
    const std::size_t to = Used(span);
    const char *buffer = FBuffer;
    while (from < to) {
        const ssize_t n = ::write(fd, buffer + from, to - from);
        if (n > 0)
            from += static_cast<std::size_t>(n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    FSpan.store(Span(from, to), std::memory_order_release);
}

void TTextFile::FlushAllAtCrash() noexcept
{
    const int savedErrno = errno;
    const long self = ::syscall(SYS_gettid);
    // One flush at a time: a second thread that crashes waits for the first
    // (a while) rather than ending the process under its feet; a crash inside
    // the flush itself goes on without it.
    long idle = 0;
    for (int waited = 0; !CrashFlusher.compare_exchange_strong(idle, self, std::memory_order_acq_rel); idle = 0) {
        if (idle == self || ++waited > 2000) {
            errno = savedErrno;
            return;
        }
        const timespec pause{0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
    for (std::atomic<TTextFile *> &slot : CrashFiles) {
        if (TTextFile *file = slot.load(std::memory_order_acquire))
            file->WriteAtCrash();
    }
    CrashFlusher.store(0, std::memory_order_release);
    errno = savedErrno;
}

} // namespace Orbalog
