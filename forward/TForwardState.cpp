/*
 * Reads and writes the one-line state file that records, for one log and one collector, which file
 * the log was (device and inode) and how far its records were acknowledged and logged, as offsets
 * and record numbers. PathFor places the file beside the log, and Write replaces it whole with the
 * line that Read expects. Read rejects anything that is not exactly that line, or that names more
 * records than its byte span can hold, and says why in Damage.
 */
#include "TForwardState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <Orbalog/private/FileCalls.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Orbalog {

QString TForwardState::PathFor(const QString &LogPath, const QString &CollectorTag)
{
    const QFileInfo info(LogPath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension is dropped, and a name starting with a dot keeps its whole name:
    // trace.log with tag tcp-host-514 becomes trace.tcp-host-514.FWD in the log's directory.
    const QString base = dot > 0 ? name.left(dot) : name;
    return info.dir().filePath(base + QLatin1Char('.') + CollectorTag + QStringLiteral(".FWD"));
}

std::optional<TForwardState> TForwardState::Read(const QString &Path, QString &Damage)
{
    Damage.clear();
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing file leaves Damage empty, which callers take as no state at all; a file that
        // exists but cannot be opened counts as damage.
        if (file.exists())
            Damage = QStringLiteral("it cannot be read: ") + file.errorString();
        return std::nullopt;
    }
    // One byte beyond the limit is read, so an overlong file can be told apart from one that is
    // exactly at the limit.
    const QByteArray content = file.read(MaxLine + 1);
    Damage = QStringLiteral("it holds no state of the forwarder");
    if (content.size() > MaxLine || !content.endsWith('\n') || content.count('\n') != 1)
        return std::nullopt;
    const QList<QByteArray> fields = content.chopped(1).split(' ');
    if (fields.size() != 8 || fields[0] != "orbalog-forward" || fields[1] != "1")
        return std::nullopt;
    // Digits only (a minus sign for the numbers), within the field's range.
    bool ok = true;
    const auto number = [&ok, &fields](int I, qint64 Least, qint64 Most) {
        const QByteArray &text = fields[I];
        const bool digits = !text.isEmpty() && text.size() <= 20
                            && std::all_of(text.begin() + (text.startsWith('-') ? 1 : 0), text.end(),
                                           [](char c) { return c >= '0' && c <= '9'; });
        bool parsed = false;
        const qint64 value = text.toLongLong(&parsed);
        // Each call folds its verdict into ok, so every field is parsed and a single test
        // afterwards rejects the line if any of them failed.
        ok = ok && digits && parsed && value >= Least && value <= Most;
        return value;
    };
    const auto unsignedNumber = [&ok, &fields](int I) {
        bool parsed = false;
        const quint64 value = fields[I].toULongLong(&parsed);
        ok = ok && parsed && !fields[I].startsWith('+');
        return value;
    };
    TForwardState state;
    state.Device = unsignedNumber(2);
    state.Inode = unsignedNumber(3);
    state.AckedEnd = number(4, 0, std::numeric_limits<qint64>::max());
    state.AckedNumber = std::int32_t(number(5, -1, std::numeric_limits<std::int32_t>::max()));
    state.LoggedEnd = number(6, 0, std::numeric_limits<qint64>::max());
    state.LoggedNumber = std::int32_t(number(7, -1, std::numeric_limits<std::int32_t>::max()));
    if (!ok)
        return std::nullopt;
    // Every record takes a line of at least its number's columns and CR LF.
    Damage = QStringLiteral("it names records its log cannot hold");
    // The acknowledged point may not pass the logged one, and the records between them must fit in
    // the bytes between them.
    if (state.LoggedEnd < state.AckedEnd || state.LoggedNumber < state.AckedNumber
        || qint64(state.LoggedNumber) - state.AckedNumber > (state.LoggedEnd - state.AckedEnd) / MinRecordBytes)
        return std::nullopt;
    Damage.clear();
    return state;
}

int TForwardState::Write(const QString &Path) const
{
    char line[160];
    const int length
        = std::snprintf(line, sizeof line, "orbalog-forward 1 %llu %llu %lld %d %lld %d\n",
                        static_cast<unsigned long long>(Device), static_cast<unsigned long long>(Inode),
                        static_cast<long long>(AckedEnd), AckedNumber, static_cast<long long>(LoggedEnd), LoggedNumber);
    // Returns what ReplaceFileWith returns; callers treat a nonzero result as an errno value, as
    // WriteFailure does through strerror.
    return ReplaceFileWith(QFile::encodeName(Path), std::string_view(line, std::size_t(length)));
}

QString TForwardState::WriteFailure(const QString &Path, int Error)
{
    return QStringLiteral("the forwarder's state file \"%1\" cannot be written (%2): sending goes on, but a restart "
                          "sends again what was delivered since")
        .arg(Path, QString::fromLocal8Bit(std::strerror(Error)));
}

} // namespace Orbalog
