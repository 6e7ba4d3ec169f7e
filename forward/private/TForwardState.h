#pragma once
// The forwarder's state file beside the log: how far the collector has
// acknowledged the log, so that an application restarted with RestartTrace
// sends what it had not, and nothing twice. One file per log and collector:
// "<log without its extension>.<transport>-<host>-<port>.FWD", one line:
//
//     orbalog-forward 1 <device> <inode> <acknowledged end> <acknowledged number> <logged end> <logged number>
//
// The file is identified by device and inode (a fresh start replaces the
// log by another file); "end" is where the record ends in it. Internal to
// Orbalog::Forward.

#include <QString>

#include <cstdint>
#include <optional>

namespace Orbalog {

struct TForwardState
{
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t AckedEnd = 0;
    std::int32_t AckedNumber = -1;
    std::int64_t LoggedEnd = 0;
    std::int32_t LoggedNumber = -1;

    static QString PathFor(const QString &LogPath, const QString &CollectorTag);
    // The longest a state file can be, and the fewest bytes a record takes
    // in a log ("%6d  " and CR LF).
    static constexpr qsizetype MaxLine = 160;
    static constexpr qint64 MinRecordBytes = 10;

    // The state in the file at Path; none when there is no file, or when it
    // is damaged (Damage then says how: unreadable, no state of ours, or
    // numbers no log could back).
    static std::optional<TForwardState> Read(const QString &Path, QString &Damage);
    // Written whole into a fresh file of its own, then renamed: a crash
    // leaves the old state or the new one, and a link planted under the name
    // is replaced, never written through. Answers 0, or errno when it could
    // not be written.
    int Write(const QString &Path) const;
    // What to tell of a write that failed with Error.
    static QString WriteFailure(const QString &Path, int Error);

    bool operator==(const TForwardState &) const = default;
};

} // namespace Orbalog
