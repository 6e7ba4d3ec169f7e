#pragma once
// Reading files the way the viewer and the forwarder need it, in the system's
// own terms kept out of sight: a handle opened for reading without blocking
// and without any lock or share restriction, positioned reads, what the
// system knows of a file (size, modification time, identity, kind), and
// windows of a file mapped into memory with a guard for pages that vanish
// when the file shrinks under the mapping. The system's implementation lives
// in platform/posix/FileAccess.cpp; a port adds its own beside it.

#include <Orbalog/OrbalogCoreExport.h>

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace Orbalog {

// A file held open for reading; wide enough for any system's handle.
using TFileHandle = std::intptr_t;
inline constexpr TFileHandle NoFileHandle = -1;

enum class TFileKind {
    Regular,
    Directory,
    Fifo,
    Socket,
    Device,
    Other,
};

// What the system knows of a file. Device and Inode name it for as long as
// it exists, whatever path it goes by.
struct TFileFacts
{
    TFileKind Kind = TFileKind::Other;
    std::int64_t Size = 0;
    std::int64_t Modified = 0; // nanoseconds since the epoch
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
};

// Opens Path (in the system's encoding) for reading without waiting for
// anything (a FIFO does not hang the caller), read sequentially as a rule.
// Answers 0, or the system's error code (errno's values).
ORBALOG_CORE_EXPORT int OpenForReading(const QByteArray &Path, TFileHandle &Handle) noexcept;
ORBALOG_CORE_EXPORT void CloseFile(TFileHandle Handle) noexcept;

// Answers 0, or the system's error code.
ORBALOG_CORE_EXPORT int FileFacts(TFileHandle Handle, TFileFacts &Facts) noexcept;
ORBALOG_CORE_EXPORT int PathFacts(const QByteArray &Path, TFileFacts &Facts) noexcept;

// Reads up to Length bytes at Offset, retrying what the system interrupts;
// answers how many were read (short at the end of the file, 0 past it or on
// a failed read).
ORBALOG_CORE_EXPORT std::size_t ReadFileAt(TFileHandle Handle, std::int64_t Offset, void *Buffer,
                                           std::size_t Length) noexcept;

// The bytes an unprivileged user may still write on the volume of Folder;
// -1 when the system cannot say.
ORBALOG_CORE_EXPORT std::int64_t FreeDiskBytes(const QByteArray &Folder) noexcept;

// The bytes [Offset, Offset + Length) of a file, mapped read-only; Data is
// nullptr when the file or the system will not map them.
struct TMappedWindow
{
    const unsigned char *Data = nullptr;
    void *Mapping = nullptr;
    std::size_t MappingLength = 0;
};
ORBALOG_CORE_EXPORT TMappedWindow MapFileWindow(TFileHandle Handle, std::int64_t Offset, std::size_t Length) noexcept;
ORBALOG_CORE_EXPORT void UnmapFileWindow(TMappedWindow &Window) noexcept;

// Runs Call(Context) on the calling thread; false when a page of a mapped
// window vanished under it (the call was left by a jump, so it must not hold
// objects with destructors of their own across its reads of the window).
using TGuardedCall = void (*)(void *Context);
ORBALOG_CORE_EXPORT bool CallGuardingMappedPages(TGuardedCall Call, void *Context);

} // namespace Orbalog
