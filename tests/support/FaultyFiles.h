#pragma once
// Faults a real disk shows only now and then, put under the text files for
// the life of one object: writes refused once so many bytes have gone out,
// interrupted or failing opens and closes, renames the folder refuses. Only
// files whose path contains Match are touched (all files while Match is empty).

#include <Orbalog/private/FileCalls.h>

#include <QByteArray>

#include <cerrno>
#include <set>

#include <fcntl.h>
#include <unistd.h>

class FaultyFiles
{
public:
    QByteArray Match; // the faults apply to paths that contain this
    long long WriteBudget = -1; // bytes written before writes fail; -1: never
    int WriteErrno = ENOSPC;
    int OpenInterruptions = 0; // opens that fail with EINTR first
    int OpenFailures = 0; // opens that fail after those
    int OpenErrno = EMFILE;
    int CloseInterruptions = 0; // closes that close, then report EINTR
    int CloseFailures = 0; // closes that close, then report CloseErrno
    int CloseErrno = EIO;
    int RenameErrno = 0; // renames refused with this; 0: none

    int Opens = 0; // opens of matching paths, failed ones included

    FaultyFiles()
    {
        Current = this;
        Orbalog::SetFileCalls(&Calls);
    }
    ~FaultyFiles()
    {
        Orbalog::SetFileCalls(nullptr);
        Current = nullptr;
    }
    FaultyFiles(const FaultyFiles &) = delete;
    FaultyFiles &operator=(const FaultyFiles &) = delete;

private:
    bool Matches(const char *Path) const { return Match.isEmpty() || QByteArray(Path).contains(Match); }

    static int Open(const char *Path, int Flags, mode_t Mode)
    {
        FaultyFiles &f = *Current;
        if (f.Matches(Path)) {
            ++f.Opens;
            if (f.OpenInterruptions > 0) {
                --f.OpenInterruptions;
                errno = EINTR;
                return -1;
            }
            if (f.OpenFailures > 0) {
                --f.OpenFailures;
                errno = f.OpenErrno;
                return -1;
            }
        }
        const int fd = Orbalog::SystemFileCalls().Open(Path, Flags, Mode);
        if (fd >= 0 && f.Matches(Path))
            f.Fds.insert(fd);
        return fd;
    }

    static ssize_t Write(int Fd, const void *Data, std::size_t Size)
    {
        FaultyFiles &f = *Current;
        if (!f.Fds.count(Fd) || f.WriteBudget < 0)
            return ::write(Fd, Data, Size);
        if (f.WriteBudget == 0) {
            errno = f.WriteErrno;
            return -1;
        }
        const std::size_t n = std::min<std::size_t>(Size, std::size_t(f.WriteBudget));
        const ssize_t written = ::write(Fd, Data, n);
        if (written > 0)
            f.WriteBudget -= written;
        return written;
    }

    static int Close(int Fd)
    {
        FaultyFiles &f = *Current;
        const bool matching = f.Fds.erase(Fd) > 0;
        const int result = ::close(Fd);
        if (matching && f.CloseInterruptions > 0) {
            --f.CloseInterruptions;
            errno = EINTR;
            return -1;
        }
        if (matching && f.CloseFailures > 0) {
            --f.CloseFailures;
            errno = f.CloseErrno;
            return -1;
        }
        return result;
    }

    static int Rename(const char *From, const char *To)
    {
        FaultyFiles &f = *Current;
        if (f.RenameErrno != 0 && (f.Matches(From) || f.Matches(To))) {
            errno = f.RenameErrno;
            return -1;
        }
        return ::rename(From, To);
    }

    static inline FaultyFiles *Current = nullptr;
    static inline const Orbalog::TFileCalls Calls{&Open, &Write, &Close, &Rename};
    std::set<int> Fds;
};
