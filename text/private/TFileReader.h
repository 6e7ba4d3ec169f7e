#pragma once
// Read-only access to a file by positioned block reads, and by windows of the
// file mapped into memory for whole-file passes (indexing, searching). The
// file is opened without any lock or share restriction, so a program that is
// still writing it goes on undisturbed; a file that shrinks or is replaced
// while open only makes later reads come back short, and a mapped window whose
// pages vanish under a pass ends that pass with Shrunk instead of a SIGBUS.
// Reads are safe from several threads at once.

#include <Orbalog/OrbalogCoreExport.h>
#include <Orbalog/private/FileAccess.h>

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orbalog {

class ORBALOG_CORE_EXPORT TFileReader
{
public:
    // How a pass over the file ended.
    enum class TPass {
        Finished, // every window was visited
        Stopped, // the visitor asked to stop
        Shrunk, // the file became shorter than the pass expected
    };

    // One window of a pass: the bytes [Base, Base + Length) of the file are
    // readable at Data; the visitor handles [Begin, End) of them and may look
    // at the bytes around it (up to the Behind and Ahead asked for, as far as
    // the file has them).
    struct TWindow
    {
        const unsigned char *Data;
        std::size_t Length;
        std::size_t Begin;
        std::size_t End;
        std::int64_t Base;
    };
    using TVisitor = bool (*)(void *Context, const TWindow &Window);

    static constexpr std::size_t MapWindow = std::size_t(64) << 20;
    static constexpr std::size_t ReadWindow = std::size_t(1) << 20;

    TFileReader() = default;
    ~TFileReader();
    TFileReader(const TFileReader &) = delete;
    TFileReader &operator=(const TFileReader &) = delete;

    // Opens Path for reading without blocking (a FIFO or a device does not
    // hang the caller); anything but a regular file, or a file that cannot be
    // read, raises EInOutError.
    void Open(const QString &Path);
    // The same without raising: answers 0, or the system's error code (a
    // file that is no regular file: EISDIR or EINVAL).
    int TryOpen(const QString &Path) noexcept;
    void Close() noexcept;
    bool IsOpen() const noexcept { return FHandle != NoFileHandle; }

    // The file's size on disk now (0 when closed or when it cannot be asked).
    std::int64_t Size() const noexcept;
    // The file's size and modification time in nanoseconds, in one question.
    bool Stat(std::int64_t &Size, std::int64_t &Modified) const noexcept;
    // Everything the system says of the file held open (false when closed or
    // when it cannot be asked).
    bool Facts(TFileFacts &Facts) const noexcept;

    // Reads up to Length bytes at Offset; returns how many were read (short at
    // the end of the file, 0 past it or on a failed read).
    std::size_t ReadAt(std::int64_t Offset, void *Buffer, std::size_t Length) const noexcept;

    // Visits [From, To) window by window in increasing order, through memory
    // mappings where the file allows them and block reads into Scratch where
    // not. Visitors run on the calling thread and must not hold objects with
    // destructors of their own across a read of the window (a vanished page
    // leaves them by a jump). Runs with Mapped false always read.
    TPass Visit(std::int64_t From, std::int64_t To, std::size_t Behind, std::size_t Ahead, TVisitor Visitor,
                void *Context, std::vector<unsigned char> &Scratch, bool Mapped = true) const;

    template<typename Function>
    TPass Visit(std::int64_t From, std::int64_t To, std::size_t Behind, std::size_t Ahead, Function &Visitor,
                std::vector<unsigned char> &Scratch, bool Mapped = true) const
    {
        return Visit(
            From, To, Behind, Ahead,
            [](void *Context, const TWindow &Window) { return (*static_cast<Function *>(Context))(Window); }, &Visitor,
            Scratch, Mapped);
    }

    // Whether the path now names another file than the one held open
    // (replaced by a rename, or deleted).
    bool IsReplaced(const QString &Path) const noexcept;

private:
    TFileHandle FHandle = NoFileHandle;
};

} // namespace Orbalog
