/*
 * Keeps a set of keys for the error lines in the .err file beside a log, so Holds can tell whether
 * a log record also appears in the error file. Follow finds that file and rechecks it at most once
 * per CheckInterval. It rereads the file only when its size or modification time changed. Holds
 * only looks up the set.
 */
#include <Orbalog/private/TErrorRecords.h>

#include <Orbalog/private/TraceFormat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace Orbalog {

// The glob "run.*" also lists names like "run.old.err", so the complete base name is compared
// again. With "run.log" this finds "run.err" or "run.ERR". The result is empty for an empty path
// or for a log that is itself an error file.
QString TErrorRecords::ErrorFileOf(const QString &LogPath)
{
    const QFileInfo log(LogPath);
    if (LogPath.isEmpty() || log.suffix().compare(QStringLiteral("err"), Qt::CaseInsensitive) == 0)
        return {};
    const QString base = log.completeBaseName();
    const QDir folder = log.absoluteDir();
    const QStringList names = folder.entryList({base + QStringLiteral(".*")}, QDir::Files);
    for (const QString &name : names) {
        const QFileInfo candidate(folder.filePath(name));
        if (candidate.completeBaseName() == base
            && candidate.suffix().compare(QStringLiteral("err"), Qt::CaseInsensitive) == 0)
            return candidate.filePath();
    }
    return {};
}

// Only the first KeyBytes of the message are hashed, then mixed with the record number. So two
// lines with the same record whose messages agree that far share a key, as can lines whose hashes
// collide.
std::uint64_t TErrorRecords::Key(std::int32_t Record, std::string_view Message)
{
    const std::string_view start = Message.substr(0, KeyBytes);
    const auto hash = std::uint64_t(qHash(QByteArrayView(start.data(), qsizetype(start.size())), 0));
    return hash * 0x9E3779B97F4A7C15ull ^ std::uint32_t(Record);
}

void TErrorRecords::Follow(const QString &LogPath)
{
    // A new log forgets everything and looks for its error file at once.
    if (LogPath != FLog) {
        FChecked.invalidate();
        FLog = LogPath;
        FPath = ErrorFileOf(LogPath);
        FSize = -1;
        FKeys.clear();
    } else if (FChecked.isValid() && !FChecked.hasExpired(CheckInterval)) {
        return;
    } else if (FPath.isEmpty()) {
        FChecked.start();
        // An error file made after the log was opened (its first error).
        FPath = ErrorFileOf(LogPath);
    }
    // Without an error file the key set stays empty.
    if (FPath.isEmpty())
        return;
    FChecked.start();
    const QFileInfo info(FPath);
    const std::int64_t size = info.exists() ? info.size() : -1;
    const QDateTime modified = info.lastModified();
    // An unchanged file keeps its keys. A missing file keeps size -1 and so is not read again.
    if (size == FSize && modified == FModified)
        return;
    FSize = size;
    FModified = modified;
    // The keys are cleared before reading, so a file that vanished, grew past MaxBytes or cannot
    // be opened leaves no stale keys.
    FKeys.clear();
    QFile file(FPath);
    if (size < 0 || size > MaxBytes || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = file.readAll();
    qsizetype at = 0;
    while (at < text.size()) {
        // A last line without LF is still read, and a CR before the LF is stripped below.
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        std::string_view line(text.constData() + at, std::size_t(end - at));
        at = end + 1;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (const auto error = TraceFormat::ReadErrorLine(line)) {
            FKeys.insert(Key(error->Record, error->Message));
            // A dump's header copy has one blank more before its message.
            if (error->Message.starts_with(' '))
                FKeys.insert(Key(error->Record, error->Message.substr(1)));
        }
    }
}

bool TErrorRecords::Holds(std::int32_t Record, std::string_view Message) const
{
    return !FKeys.empty() && FKeys.contains(Key(Record, Message));
}

} // namespace Orbalog
