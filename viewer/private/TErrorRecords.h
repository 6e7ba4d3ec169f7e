#pragma once
// Which records of a log are errors: those its error file (the same name with
// the extension ERR, in any case, beside it) holds a copy of. A record is
// known by its number and the start of its message, since numbers begin
// again at every start of the tracer and the log cuts a dump's header where
// the error file keeps it whole.
//
// The error file is read whole when it is first asked for and again whenever
// its size or time changes, looked at no more often than every CheckInterval
// milliseconds (a view asks at every paint); one larger than MaxBytes is not read (a view
// then marks no errors rather than hold its paint for it).

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <string_view>
#include <unordered_set>

namespace Orbalog {

class TErrorRecords
{
public:
    static constexpr std::int64_t MaxBytes = 16 * 1024 * 1024;
    // The part of a message that tells two records with one number apart.
    static constexpr std::size_t KeyBytes = 64;
    static constexpr int CheckInterval = 1000;

    // The error file of the log at LogPath; empty when there is none, or when
    // LogPath is itself an error file.
    static QString ErrorFileOf(const QString &LogPath);

    // Follows the log at LogPath (empty: none): reads its error file when it
    // changed since the last call.
    void Follow(const QString &LogPath);
    bool Holds(std::int32_t Record, std::string_view Message) const;
    bool Empty() const noexcept { return FKeys.empty(); }

private:
    static std::uint64_t Key(std::int32_t Record, std::string_view Message);

    QString FLog;
    QString FPath;
    std::int64_t FSize = -1;
    QDateTime FModified;
    QElapsedTimer FChecked;
    std::unordered_set<std::uint64_t> FKeys;
};

} // namespace Orbalog
