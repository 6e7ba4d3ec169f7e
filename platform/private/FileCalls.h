#pragma once
// The system calls through which trace files are opened, written, renamed and
// closed. Tests put others in their place to meet the faults a real disk
// shows only now and then: a write refused halfway through a line, an
// interrupted open or close, a rename the folder will not allow.
//
// And the rule for symbolic links in the folders Orbalog writes: logs often
// live in folders other users may write too, where a link planted under the
// name of a file this process writes would make it write another file. A
// link is followed, as the kernel's fs.protected_symlinks does in a sticky
// world-writable folder, only when this process's user owns it, or when the
// folder's owner does and nobody else may write in that folder (or it is
// sticky, so that nobody else may rename the link there). Any other link is
// planted: never written through, never created through.

#include <Orbalog/OrbalogCoreExport.h>

#include <QByteArray>

#include <cstddef>
#include <string_view>

namespace Orbalog {

// The system's own types, spelled without its headers: a file mode (mode_t)
// and a signed byte count (ssize_t).
using TFileMode = unsigned int;
using TByteCount = std::ptrdiff_t;

struct TFileCalls
{
    int (*Open)(const char *Path, int Flags, TFileMode Mode);
    TByteCount (*Write)(int Fd, const void *Data, std::size_t Size);
    int (*Close)(int Fd);
    int (*Rename)(const char *From, const char *To);
};

// The calls in force: the system's own unless others are installed.
const TFileCalls &FileCalls() noexcept;
const TFileCalls &SystemFileCalls() noexcept;
// Installs Calls (not owned, outliving their use); nullptr restores the system's.
void SetFileCalls(const TFileCalls *Calls) noexcept;

// The file Path names for writing: Path itself when it is no link, else
// where the links that may be followed lead. False (errno ELOOP) when the
// way passes a planted link (Target then holds that link's path), or more
// than 40 links.
bool FollowOwnLinks(const QByteArray &Path, QByteArray &Target);

// open(2) through FileCalls, retried when interrupted, that follows only
// links that may be followed: the file itself is opened with O_NOFOLLOW, so
// that a link planted after the check fails rather than being followed. A
// planted link fails with ELOOP.
int OpenWithoutPlantedLinks(const char *Path, int Flags, TFileMode Mode);

// Whether Path is, this moment, a symbolic link that may not be followed.
bool IsPlantedLink(const QByteArray &Path);

// Writes Data as the whole of the file Path: into a fresh file of a unique
// name beside it (created exclusively, so never through a link), renamed
// over Path at once, which replaces a link there rather than writing through
// it. A crash leaves the old file or the new one. Answers 0 or errno.
ORBALOG_CORE_EXPORT int ReplaceFileWith(const QByteArray &Path, std::string_view Data, TFileMode Mode = 0644);

} // namespace Orbalog
