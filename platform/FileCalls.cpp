/*
 * Holds the file calls in force as an atomic pointer that starts at the system table; SetFileCalls
 * stores it with release and FileCalls loads it with acquire.
 */
#include <Orbalog/private/FileCalls.h>

#include <atomic>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace Orbalog {

namespace {

// ::open takes a variable argument list, so this fixed three-argument wrapper fills the Open slot.
int SystemOpen(const char *Path, int Flags, mode_t Mode)
{
    return ::open(Path, Flags, Mode);
}

const TFileCalls System{
    .Open = SystemOpen,
    .Write = ::write,
    .Close = ::close,
    .Rename = ::rename,
};

std::atomic<const TFileCalls *> Installed{&System};

} // namespace

const TFileCalls &FileCalls() noexcept
{
    return *Installed.load(std::memory_order_acquire);
}

const TFileCalls &SystemFileCalls() noexcept
{
    return System;
}

void SetFileCalls(const TFileCalls *Calls) noexcept
{
    Installed.store(Calls ? Calls : &System, std::memory_order_release);
}

} // namespace Orbalog
