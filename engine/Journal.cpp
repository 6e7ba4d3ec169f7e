// The log's journal: at every start, what a run that ended without stopping
// its tracer left in one goes into the log first; then this run keeps its
// own (see TextJournal.h).
//
// The error file has none: every line it takes reaches the system before
// the record that wrote it returns.

#include <Orbalog/private/TTracerEnginePrivate.h>

#include <Orbalog/private/FileNames.h>
#include <Orbalog/private/JournalText.h>
#include <Orbalog/private/TextJournal.h>
#include <Orbalog/private/TraceFormat.h>

#include <Orbalog/DateTime.h>
#include <Orbalog/Format.h>

#include <QFile>

#include <atomic>
#include <cstring>
#include <limits>

namespace Orbalog {

namespace {
std::atomic<bool> LogJournals{true};
} // namespace

void SetLogJournals(bool On) noexcept
{
    LogJournals.store(On, std::memory_order_relaxed);
}

void TTracerEnginePrivate::PrepareJournal(int Level)
{
    FJournalDue = false;
    const QString &path = FTraceFile.Path();
    const QByteArray journalName = QFile::encodeName(TraceFormat::JournalName(path));
    // Named in the records without its folder: it lies beside the log.
    const QString journal = TraceFormat::JournalName(ExtractFileName(path));
    if (FTraceFile.HasJournal()) {
        if (FTraceFile.JournalPath() == journalName)
            return; // our own, from the start before
        CloseJournal();
    }
    const QByteArray logName = QFile::encodeName(path);
    const TJournalContents contents = ReadJournal(journalName, logName);
    std::string extra;
    if (contents.Result == TJournalContents::Readable && !contents.OwnerAlive)
        extra = RecoveredText(contents, Level);
    const TJournalRecovery found = ApplyJournal(
        journalName, logName, QFile::encodeName(TraceFormat::SetAsideJournalName(path)), contents, extra);
    switch (found.Result) {
    case TJournalRecovery::None:
        break;
    case TJournalRecovery::Applied:
        if (found.Appended > 0) {
            // The records among what went in: a cut line completed counts,
            // its head read back from the file.
            const std::size_t total = contents.Bytes.size() + extra.size();
            std::string appended = contents.CutHead;
            const std::size_t from = total - found.Appended;
            if (from < contents.Bytes.size())
                appended.append(contents.Bytes, from);
            appended.append(extra, from > contents.Bytes.size() ? from - contents.Bytes.size() : 0);
            FJournalNotes.push_back(TraceFormat::RecoveredText(TraceFormat::CountRecordLines(appended)));
            // Recovered only to be emptied would be no use: the start goes
            // on at the log's end.
            FLogKept = true;
        }
        break;
    case TJournalRecovery::Live:
        FJournalNotes.push_back(TraceFormat::JournalInUseText(journal, found.Pid));
        return;
    case TJournalRecovery::Damaged:
    case TJournalRecovery::Foreign:
        FJournalNotes.push_back(TraceFormat::JournalSetAsideText(journal, found.Reason));
        break;
    case TJournalRecovery::Failed:
        FJournalNotes.push_back(TraceFormat::JournalNotAppliedText(journal, found.Reason));
        return;
    }
    FJournalDue = LogJournals.load(std::memory_order_relaxed);
}

// What a journal holds beyond the buffer's bytes, as the log would have had
// it: the records handed over and not yet written, numbered on from the last
// record before them, under separators of the times they were handed over;
// then the backtrace as its block, with the handed records it would have
// taken. Level is the trace level the run starts with. The same journal
// gives the same text each time, so that a recovery cut short by a kill is
// completed by exactly its missing part.
std::string TTracerEnginePrivate::RecoveredText(const TJournalContents &Found, int Level)
{
    return JournalRecordsText(Found, Level, q.BacktraceLines != 0 ? static_cast<int>(q.BacktraceLevel) : -1);
}

std::string JournalRecordsText(const TJournalContents &Found, int Level, int BacktraceLevel)
{
    std::string out;
    const bool keeps = BacktraceLevel > Level;
    std::vector<std::string> backtrace = Found.Backtrace;
    std::string line;
    if (!Found.Handed.empty()) {
        // The last record number in the buffer, or in the file before it.
        std::int32_t number = -1;
        const auto lastNumber = [&](std::string_view Text) {
            std::size_t end = Text.size();
            while (end > 0 && number < 0) {
                const std::size_t stop = Text[end - 1] == '\n' ? end - 1 : end; // the line's own end
                const std::size_t newline = stop == 0 ? std::string_view::npos : Text.rfind('\n', stop - 1);
                const std::size_t begin = newline == std::string_view::npos ? 0 : newline + 1;
                std::string_view line = Text.substr(begin, stop - begin);
                if (!line.empty() && line.back() == '\r')
                    line.remove_suffix(1);
                if (const auto record = TraceFormat::ReadRecordLine(line))
                    number = record->Number;
                end = begin;
            }
        };
        lastNumber(std::string_view(Found.Bytes).substr(Found.Start));
        if (number < 0)
            lastNumber(Found.Tail);
        std::string separator, lastTime, hex, text;
        for (const TJournalHanded &record : Found.Handed) {
            if (record.Level > Level) {
                if (keeps && record.Level <= BacktraceLevel && !record.Dump) {
                    TraceFormat::BacktraceLine(line, DateTimeToStr(record.Time), record.Message);
                    backtrace.push_back(line);
                }
                continue;
            }
            const std::string time = DateTimeToStr(record.Time);
            if (time != lastTime) {
                TraceFormat::Separator(separator, TraceFormat::LogSeparatorPrefix, time);
                (out += separator) += "\r\n";
                lastTime = time;
            }
            ++number;
            if (!record.Dump) {
                TraceFormat::RecordLine(line, number, record.Message);
                (out += line) += "\r\n";
                continue;
            }
            line.clear();
            const FormatArg header[] = {number, record.Message, record.Name,
                                        reinterpret_cast<const void *>(static_cast<std::uintptr_t>(record.Address))};
            FormatTo(line, TraceFormat::DumpHeaderFormat, header);
            TraceFormat::CutTextTo(line, TraceFormat::DumpLineLimit);
            (out += line) += "\r\n";
            line.clear();
            const FormatArg range[] = {record.FromIndex, record.FromIndex, record.ToIndex,
                                       record.ToIndex,   record.MarkIndex, record.MarkIndex};
            FormatTo(line, TraceFormat::DumpRangeFormat, range);
            TraceFormat::CutTo(line, TraceFormat::DumpLineLimit);
            (out += line) += "\r\n";
            (out += TraceFormat::DumpColumnHeader) += "\r\n";
            if (record.ToIndex >= 0 && static_cast<std::size_t>(record.ToIndex) < record.Bytes.size())
                TraceFormat::DumpRows(reinterpret_cast<const unsigned char *>(record.Bytes.data()), record.FromIndex,
                                      record.ToIndex, record.MarkIndex, hex, text, line,
                                      [&](const std::string &Row) { (out += Row) += "\r\n"; });
        }
    }
    if (!backtrace.empty()) {
        TraceFormat::BacktraceBegin(line, static_cast<std::int32_t>(backtrace.size()));
        (out += line) += "\r\n";
        for (const std::string &kept : backtrace)
            (out += kept) += "\r\n";
        (out += TraceFormat::BacktraceEndLine) += "\r\n";
    }
    return out;
}

TJournalPreview PreviewJournal(const QString &LogPath)
{
    TJournalPreview preview;
    const TJournalContents found
        = ReadJournal(QFile::encodeName(TraceFormat::JournalName(LogPath)), QFile::encodeName(LogPath));
    preview.OwnerAlive = found.OwnerAlive;
    preview.Pid = found.Pid;
    switch (found.Result) {
    case TJournalContents::None:
        preview.Result = TJournalPreview::None;
        return preview;
    case TJournalContents::Readable:
        break;
    default:
        preview.Result = TJournalPreview::Unreadable;
        preview.Reason = QString::fromStdString(found.Reason);
        return preview;
    }
    // Every record handed over is shown: the level the run would have
    // written with is not known here.
    const std::string extra = JournalRecordsText(found, std::numeric_limits<int>::max(), -1);
    const std::int64_t beyond = found.FileSize - found.Origin;
    const std::size_t total = found.Bytes.size() + extra.size();
    if (beyond < 0 || static_cast<std::uint64_t>(beyond) >= total) {
        preview.Result = TJournalPreview::Nothing;
        return preview;
    }
    std::string text;
    const std::size_t from = static_cast<std::size_t>(beyond);
    if (from < found.Bytes.size())
        text.append(found.Bytes, from);
    text.append(extra, from > found.Bytes.size() ? from - found.Bytes.size() : 0);
    preview.Records = TraceFormat::CountRecordLines(found.CutHead + text);
    preview.CutLine = !found.CutHead.empty();
    preview.Text = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    preview.Result = TJournalPreview::Pending;
    return preview;
}

// The journal's region of records handed over is written by other threads
// under the queue's lock: it is made and closed under it.
void TTracerEnginePrivate::CloseJournal()
{
    {
        const std::lock_guard<std::mutex> lock(FQueueMutex);
        FTraceFile.CloseJournal();
    }
    PlaceBacktrace(); // its slots were the journal's
}

// Once the log is open: this run's journal, where PrepareJournal found room
// for one.
void TTracerEnginePrivate::OpenJournal()
{
    if (!FJournalDue)
        return;
    FJournalDue = false;
    const QString &path = FTraceFile.Path();
    int code = 0;
    {
        const std::lock_guard<std::mutex> lock(FQueueMutex);
        code = FTraceFile.OpenJournal(QFile::encodeName(TraceFormat::JournalName(path)));
    }
    if (code != 0)
        FJournalNotes.push_back(
            TraceFormat::NoJournalText(TraceFormat::JournalName(ExtractFileName(path)), std::strerror(code)));
    PlaceBacktrace();
}

// The system records about what PrepareJournal found, once the log is open.
void TTracerEnginePrivate::TraceJournalNotes()
{
    std::vector<std::string> notes;
    notes.swap(FJournalNotes);
    for (const std::string &note : notes)
        q.Trace(-1, "%s", note);
}

} // namespace Orbalog
