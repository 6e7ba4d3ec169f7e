/*
 * Links one line of an error file back to the record it names in the matching trace log. Parse
 * splits an error line into record number and message. Locate finds the log beside the error file,
 * then its kept copies newest first, and searches each one with FindRecord for a line that starts
 * with the record prefix. It then counts the lines before that hit with LineOf. A hit whose
 * message matches ends the search at once; otherwise the first file with any prefix hit is
 * returned. The cancel flag is checked between files and is also passed into each search.
 */
#include <Orbalog/private/TErrorRecordLink.h>

#include <Orbalog/private/TFileReader.h>
#include <Orbalog/private/TTextSearch.h>
#include <Orbalog/private/TextKernels.h>
#include <Orbalog/private/TraceFormat.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <vector>

namespace Orbalog {

namespace {

// A log record line is cut at this many characters when it holds a dump
// header; the error-file copy keeps it whole.
constexpr qsizetype CutRecordLine = TraceFormat::DumpLineLimit;

// The view borrows the storage of Bytes, so it is valid only while Bytes lives unchanged.
std::string_view View(const QByteArray &Bytes)
{
    return {Bytes.constData(), std::size_t(Bytes.size())};
}

} // namespace

std::optional<TErrorRecordLink::TErrorLine> TErrorRecordLink::Parse(const QByteArray &Line)
{
    const auto read = TraceFormat::ReadErrorLine(View(Line));
    if (!read)
        return std::nullopt;
    // Copies the message bytes so the result does not borrow from Line.
    return TErrorLine{read->ErrorLine, read->Record, QByteArray(read->Message.data(), qsizetype(read->Message.size()))};
}

// Picks a file in the same folder with the same complete base name, other than ErrorPath itself. A
// ".log" suffix in any case wins at once; otherwise the first other match in listing order is
// used. If there is none, it returns base.log, which may not exist. For "run.err" beside "run.txt"
// and "run.LOG", the result is run.LOG.
QString TErrorRecordLink::LogFor(const QString &ErrorPath)
{
    const QFileInfo error(ErrorPath);
    const QString base = error.completeBaseName();
    const QDir folder = error.absoluteDir();
    QString other;
    const QStringList names = folder.entryList({base + QStringLiteral(".*")}, QDir::Files);
    for (const QString &name : names) {
        const QFileInfo candidate(folder.filePath(name));
        // The pattern base.* also matches names like "run.a.b", whose complete base name is
        // "run.a", so the base name is checked again.
        if (candidate.completeBaseName() != base || candidate.fileName() == error.fileName())
            continue;
        if (candidate.suffix().compare(QStringLiteral("log"), Qt::CaseInsensitive) == 0)
            return candidate.filePath();
        if (other.isEmpty())
            other = candidate.filePath();
    }
    return other.isEmpty() ? folder.filePath(base + QStringLiteral(".log")) : other;
}

QString TErrorRecordLink::CopyName(const QString &LogName, int Number)
{
    return TraceFormat::CopyName(LogName, Number);
}

// Tries copy numbers 0 through LastCopy and keeps only those that are regular files, newest
// modification first. The stable sort keeps number order among equal times.
QStringList TErrorRecordLink::KeptCopies(const QString &LogPath)
{
    const QFileInfo log(LogPath);
    std::vector<QFileInfo> copies;
    for (int n = 0; n <= TraceFormat::LastCopy; ++n) {
        const QFileInfo copy(log.absoluteDir().filePath(CopyName(log.fileName(), n)));
        if (copy.isFile())
            copies.push_back(copy);
    }
    std::stable_sort(copies.begin(), copies.end(),
                     [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() > b.lastModified(); });
    QStringList paths;
    for (const QFileInfo &copy : copies)
        paths << copy.filePath();
    return paths;
}

// Returns the first line-start hit whose message equals Message, with SameMessage set. Failing
// that, it returns the first line-start hit with SameMessage false, or -1 if there is none.
std::int64_t TErrorRecordLink::FindRecord(const TFileReader &Reader, std::int64_t Record, const QByteArray &Message,
                                          bool &SameMessage, const std::atomic<bool> *Cancel)
{
    SameMessage = false;
    if (Record < INT32_MIN || Record > INT32_MAX)
        return -1; // no tracer numbers a record so
    const TraceFormat::RecordPrefix prefix(static_cast<std::int32_t>(Record));
    TTextSearch search(std::string(prefix.View()), true, false);
    search.SetControl(Cancel, nullptr);
    const std::int64_t size = Reader.Size();
    std::int64_t first = -1;
    // Reads up to four bytes past the expected message length so a line end after an equal-length
    // message is visible. If no CR or LF turns up, the log message is longer and cannot match.
    QByteArray text(qsizetype(Message.size()) + 4, Qt::Uninitialized);
    for (std::int64_t from = 0; from < size && !search.WasCancelled();) {
        const std::int64_t hit = search.FindForward(Reader, from, size);
        if (hit < 0)
            break;
        from = hit + 1;
        char before = '\n';
        // A prefix counts only at file start or right after CR or LF. A failed read of the
        // preceding byte ends the search.
        if (hit > 0 && Reader.ReadAt(hit - 1, &before, 1) != 1)
            break;
        if (before != '\n' && before != '\r')
            continue;
        // The message, and enough after it to see where the line ends.
        const std::size_t got = Reader.ReadAt(hit + std::int64_t(prefix.Length), text.data(), std::size_t(text.size()));
        QByteArray message = text.left(qsizetype(got));
        const qsizetype end = message.indexOf('\r') >= 0 ? message.indexOf('\r') : message.indexOf('\n');
        const bool cut = end < 0; // longer than the error line's message
        if (!cut)
            message.truncate(end);
        // Also matches a log line cut at CutRecordLine, where the prefix plus the kept text fills
        // the limit and Message begins with that kept text.
        if (!cut
            && (message == Message
                || (qsizetype(prefix.Length) + message.size() == CutRecordLine && Message.startsWith(message)))) {
            SameMessage = true;
            return hit;
        }
        if (first < 0)
            first = hit;
    }
    return first;
}

// Sums kernels.Count over windows covering bytes [0, Offset), each window carrying one byte beyond
// its end.
std::int64_t TErrorRecordLink::LineOf(const TFileReader &Reader, std::int64_t Offset)
{
    const TextKernels::TKernels &kernels = TextKernels::Kernels();
    std::int64_t lines = 0;
    std::vector<unsigned char> scratch;
    auto count = [&](const TFileReader::TWindow &Window) {
        lines += kernels.Count(Window.Data, Window.Begin, Window.End, Window.Length);
        return true;
    };
    Reader.Visit(0, Offset, 0, 1, count, scratch);
    return lines;
}

TErrorRecordLink::TTarget TErrorRecordLink::Locate(const QString &ErrorPath, const TErrorLine &Error,
                                                   const std::atomic<bool> *Cancel)
{
    const QString log = LogFor(ErrorPath);
    TTarget fallback;
    // Order matters: the live log first, then copies newest first, so the fallback comes from the
    // earliest file searched.
    for (const QString &path : QStringList{log} + KeptCopies(log)) {
        if (Cancel && Cancel->load(std::memory_order_relaxed))
            break;
        TFileReader reader;
        // Files that cannot be opened are skipped silently.
        try {
            reader.Open(path);
        } catch (const std::exception &) {
            continue;
        }
        bool same = false;
        const std::int64_t offset = FindRecord(reader, Error.Record, Error.Message, same, Cancel);
        // Once a fallback exists, later non-matching hits are skipped so their lines are never
        // counted.
        if (offset < 0 || (!same && !fallback.Path.isEmpty()))
            continue;
        TTarget target{path, offset, LineOf(reader, offset), same};
        if (same)
            return target;
        fallback = target;
    }
    return fallback;
}

} // namespace Orbalog
