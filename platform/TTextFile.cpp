/*
 * Writes a text file through a 64 KiB buffer on a POSIX descriptor. Assign gives the path; Rewrite
 * or Append opens it. Write and WriteLn copy bytes into the buffer, and Drain hands them to
 * write(2) when the buffer fills, on Flush and on Close. Every failure goes through Fail, which
 * throws an EInOutError naming the path and the reason.
 */
#include <Orbalog/private/TTextFile.h>

#include <Orbalog/Exception.h>

#include <QFile>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace Orbalog {

TTextFile::TTextFile() = default;

TTextFile::~TTextFile()
{
    if (!IsOpen())
        return;
    try {
        Drain("flush");
    } catch (const EInOutError &) {
        // A destructor cannot report; the bytes that could be written are.
    }
    DropHandle();
}

void TTextFile::Assign(const QString &Path)
{
    FPath = Path;
    FNativePath = QFile::encodeName(Path);
}

void TTextFile::Rewrite()
{
    Require("rewrite");
    if (IsOpen()) {
        // The buffered bytes are discarded rather than written, because truncation would erase
        // them anyway.
        FUsed = 0; // the file is emptied anyway
        DropHandle();
    }
    Open(O_WRONLY | O_CREAT | O_TRUNC, "create");
}

void TTextFile::Append()
{
    Require("append to");
    // Close drains first, so pending bytes are written before reopening; a drain failure throws
    // and the file stays open.
    if (IsOpen())
        Close();
    Open(O_WRONLY | O_APPEND, "open for appending");
}

void TTextFile::Write(std::string_view Text)
{
    if (!IsOpen())
        Fail(EInOutError::FileNotOpen, "write to");
    while (!Text.empty()) {
        // The buffer is drained only when full; e.g. with FUsed 65530 and 10 bytes of text, 6
        // bytes are copied, the buffer is drained, then 4 more are copied.
        if (FUsed == BufferSize)
            Drain("write to");
        const std::size_t n = std::min(Text.size(), BufferSize - FUsed);
        std::memcpy(FBuffer.get() + FUsed, Text.data(), n);
        FUsed += n;
        Text.remove_prefix(n);
    }
}

void TTextFile::WriteLn(std::string_view Text)
{
    WriteLn(std::string_view(), Text);
}

void TTextFile::WriteLn(std::string_view Head, std::string_view Text)
{
    // A line that fits the buffer is one copy; a longer one goes in pieces.
    if (IsOpen() && FUsed + Head.size() + Text.size() + 2 <= BufferSize) {
        // This is the fast path, taken when FUsed plus Head, Text and CR LF fit within BufferSize.
        char *out = FBuffer.get() + FUsed;
        if (!Head.empty())
            std::memcpy(out, Head.data(), Head.size());
        if (!Text.empty())
            std::memcpy(out + Head.size(), Text.data(), Text.size());
        out[Head.size() + Text.size()] = '\r';
        out[Head.size() + Text.size() + 1] = '\n';
        FUsed += Head.size() + Text.size() + 2;
        return;
    }
    // This path also runs when the file is not open, and Write then throws FileNotOpen.
    Write(Head);
    Write(Text);
    Write(std::string_view("\r\n", 2));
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
    // The handle is cleared before close, so a failing close still leaves the object closed.
    const int handle = FHandle;
    FHandle = -1;
    if (::close(handle) != 0)
        Fail(errno, "close");
}

void TTextFile::Open(int Flags, const char *What)
{
    // O_CLOEXEC keeps the descriptor out of child processes; the 0666 mode is reduced by the
    // umask.
    const int handle = ::open(FNativePath.constData(), Flags | O_CLOEXEC, 0666);
    if (handle < 0)
        Fail(errno, What);
    FHandle = handle;
    FUsed = 0;
    // The buffer is allocated on the first open and reused after that.
    if (!FBuffer)
        FBuffer = std::make_unique<char[]>(BufferSize);
}

void TTextFile::Require(const char *What) const
{
    if (!IsAssigned())
        Fail(EInOutError::FileNotAssigned, What);
}

// Hands every buffered byte to the system. Bytes the system refuses stay in
// the buffer, so a later flush can still write them once the cause is gone.
void TTextFile::Drain(const char *What)
{
    std::size_t done = 0;
    while (done < FUsed) {
        // A partial write advances done, and the loop retries on EINTR.
        const ssize_t n = ::write(FHandle, FBuffer.get() + done, FUsed - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 counts as ENOSPC; e.g. with FUsed 100 and done 60, the 40
            // unwritten bytes move to the front and FUsed becomes 40.
            const int code = n < 0 ? errno : ENOSPC;
            std::memmove(FBuffer.get(), FBuffer.get() + done, FUsed - done);
            FUsed -= done;
            Fail(code, What);
        }
        done += static_cast<std::size_t>(n);
    }
    FUsed = 0;
}

void TTextFile::DropHandle() noexcept
{
    // Errors from close are ignored here, since this must not throw.
    if (FHandle >= 0)
        ::close(FHandle);
    FHandle = -1;
    FUsed = 0;
}

void TTextFile::Fail(int Code, const char *What) const
{
    std::string reason;
    if (Code == EInOutError::FileNotAssigned)
        reason = "file not assigned";
    else if (Code == EInOutError::FileNotOpen)
        reason = "file not open";
    else
        reason = std::strerror(Code);
    throw EInOutError(Code, "I/O error " + std::to_string(Code) + ": cannot " + What + " \"" + FPath.toStdString()
                                + "\": " + reason);
}

} // namespace Orbalog
