#pragma once
// The system calls through which trace files are opened, written, renamed and
// closed. Tests put others in their place to meet the faults a real disk
// shows only now and then: a write refused halfway through a line, an
// interrupted open or close, a rename the folder will not allow.

#include <cstddef>

#include <sys/types.h>

namespace Orbalog {

struct TFileCalls
{
    int (*Open)(const char *Path, int Flags, mode_t Mode);
    ssize_t (*Write)(int Fd, const void *Data, std::size_t Size);
    int (*Close)(int Fd);
    int (*Rename)(const char *From, const char *To);
};

// The calls in force: the system's own unless others are installed.
const TFileCalls &FileCalls() noexcept;
const TFileCalls &SystemFileCalls() noexcept;
// Installs Calls (not owned, outliving their use); nullptr restores the system's.
void SetFileCalls(const TFileCalls *Calls) noexcept;

} // namespace Orbalog
