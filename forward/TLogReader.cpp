/*
 * Reads trace log records at a byte offset, keeping one read-ahead buffer so that reading the next
 * line usually needs no new file read. Read passes over separator lines, remembering their time,
 * and over backtrace block markers. It yields each kept backtrace line as a record of its own, or
 * else a numbered record joined with its continuation lines. The buffer and the remembered
 * separator time and block state hold for one file and one offset: Forget drops them, and a read
 * anywhere else starts without them.
 */
#include "TLogReader.h"

#include <Orbalog/TTracerEngine.h>
#include <Orbalog/private/TraceFormat.h>

#include <QDateTime>

namespace Orbalog {

namespace {

// First read size; Fill doubles it as long as no line end has turned up.
constexpr std::size_t ReadChunk = 64 * 1024;

bool IsSeparator(std::string_view Line)
{
    return TraceFormat::LogSeparatorText(Line).has_value();
}

} // namespace

std::optional<std::int32_t> TLogReader::RecordNumber(std::string_view Line, std::size_t &PrefixLength)
{
    const std::optional<TraceFormat::TRecordLine> record = TraceFormat::ReadRecordLine(Line);
    if (!record)
        return std::nullopt;
    // The message is the line's tail, so the prefix is the difference: a 20-byte line with a
    // 12-byte message gives 8.
    PrefixLength = Line.size() - record->Message.size();
    return record->Number;
}

std::optional<std::int64_t> TLogReader::SeparatorTime(std::string_view Line)
{
    const std::optional<std::string_view> text = TraceFormat::LogSeparatorText(Line);
    const std::optional<QDateTime> moment = text ? TraceFormat::ReadDateTime(*text) : std::nullopt;
    if (!moment)
        return std::nullopt;
    // The parsed time has millisecond precision; scaled to microseconds to match record times.
    return moment->toMSecsSinceEpoch() * 1000;
}

void TLogReader::Forget()
{
    FFile = nullptr;
    FStart = 0;
    FBytes.clear();
    FSeparatorMicros.reset();
    // -1 matches no offset Read is given, so the next Read starts with no separator time and
    // outside any block.
    FSeparatorAt = -1;
    FBlockAt = -1;
}

// Reads from Offset on, enough for at least one whole line when the file
// holds one there.
bool TLogReader::Fill(const TFileReader &File, std::int64_t Offset)
{
    FFile = &File;
    FStart = Offset;
    FBytes.clear();
    std::size_t want = ReadChunk;
    for (;;) {
        const std::size_t had = FBytes.size();
        FBytes.resize(had + want);
        // Short only at the end of the file (or where reading failed, which
        // leaves the line unfinished as well).
        const std::size_t n = File.ReadAt(Offset + std::int64_t(had), FBytes.data() + had, want);
        FBytes.resize(had + n);
        // Searching from one byte before the new bytes finds a "\r\n" split between two reads.
        if (FBytes.find("\r\n", had > 0 ? had - 1 : 0) != std::string::npos || n < want)
            return true;
        // The total doubles on each pass: 64 KiB, then 128 KiB, then 256 KiB.
        want = FBytes.size(); // a line longer than what was read: read as much again
    }
}

bool TLogReader::LineAt(const TFileReader &File, std::int64_t Offset, std::string_view &Line, std::int64_t &Next)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        // An offset exactly at the buffer's end is accepted; the search then fails and the buffer
        // is filled again from that offset.
        if (&File == FFile && Offset >= FStart && Offset <= FStart + std::int64_t(FBytes.size())) {
            const std::size_t at = static_cast<std::size_t>(Offset - FStart);
            // Only "\r\n" ends a line; a lone "\n" stays inside it.
            const std::size_t end = FBytes.find("\r\n", at);
            if (end != std::string::npos) {
                Line = std::string_view(FBytes).substr(at, end - at);
                Next = FStart + std::int64_t(end + 2);
                return true;
            }
        }
        // A second pass reads afresh from Offset; if the line is still unfinished there, the file
        // ends mid-line and the caller gets NotYet.
        if (attempt == 0 && !Fill(File, Offset))
            return false;
    }
    return false;
}

TLogReader::TStatus TLogReader::Read(const TFileReader &File, std::int64_t Offset, std::int32_t Expected,
                                     bool BannerRestarts, std::int64_t KnownEnd, TRecord &Out)
{
    // What the last separator said holds for this record only when nothing
    // was skipped since: the reader went on from where it stopped.
    const bool continuing = &File == FFile && Offset == FSeparatorAt;
    std::optional<std::int64_t> micros = continuing ? FSeparatorMicros : std::nullopt;
    bool inBlock = &File == FFile && Offset == FBlockAt;
    std::int64_t pos = Offset;
    std::string_view line;
    std::int64_t next = 0;
    std::size_t prefix = 0;
    std::optional<std::int32_t> number;
    for (;;) {
        // KnownEnd of -1 means no bound; reaching the bound before any record means the bytes are
        // not the expected record.
        if (KnownEnd >= 0 && pos >= KnownEnd)
            return TStatus::Mismatch;
        if (!LineAt(File, pos, line, next))
            return TStatus::NotYet;
        if (IsSeparator(line)) {
            micros = SeparatorTime(line);
            inBlock = false;
        } else if (TraceFormat::ReadBacktraceBegin(line)) {
            inBlock = true;
        } else if (TraceFormat::IsBacktraceEnd(line)) {
            inBlock = false;
        } else {
            number = RecordNumber(line, prefix);
            // A kept line is taken also where no begin line was read: the
            // reader may have stopped inside a block.
            const std::optional<TraceFormat::TBacktraceLine> kept
                = number ? std::nullopt : TraceFormat::ReadBacktraceLine(line);
            // Falls through to the numbered case unless this is a kept line or an unnumbered line
            // inside a block; any other unnumbered line ends up as Mismatch below.
            if (!kept && !(inBlock && !number))
                break;
            // A kept line is delivered under the number of the record it precedes.
            Out.Number = Expected;
            Out.Dump = false;
            Out.Backtrace = true;
            Out.Text.assign(kept ? kept->Message : line);
            Out.Micros.reset();
            if (kept) {
                if (const std::optional<QDateTime> moment = TraceFormat::ReadDateTime(kept->Time))
                    Out.Micros = moment->toMSecsSinceEpoch() * 1000;
            }
            Out.End = next;
            FSeparatorMicros = micros;
            // Storing next lets a Read that resumes there inherit the separator time and the
            // in-block state.
            FSeparatorAt = next;
            FBlockAt = next;
            return TStatus::Record;
        }
        pos = next;
    }
    if (!number)
        return TStatus::Mismatch;
    const std::string_view message = line.substr(prefix);
    // When BannerRestarts is set, a banner line restarts the numbering and is accepted whatever
    // its number.
    if (*number != Expected && !(BannerRestarts && message == TTracerEngine::Banner))
        return TStatus::Mismatch;
    Out.Number = *number;
    Out.Dump = false;
    Out.Backtrace = false;
    Out.Text.assign(message);
    Out.Micros = micros;
    pos = next;

    bool first = true;
    for (;;) {
        if (KnownEnd >= 0 && pos >= KnownEnd)
            break;
        if (!LineAt(File, pos, line, next))
            return TStatus::NotYet;
        // Only the first continuation line decides whether this is a dump; after that, dump lines
        // are joined with '\n' until a line that is not one.
        if (first && line.starts_with(TraceFormat::DumpRangePrefix))
            Out.Dump = true;
        first = false;
        if (Out.Dump) {
            if (!TraceFormat::IsDumpLine(line))
                break;
            Out.Text += '\n';
        } else {
            std::size_t ignored = 0;
            const std::optional<std::int32_t> following = RecordNumber(line, ignored);
            // A numbered line with any number other than the next one stays part of this message.
            if (IsSeparator(line) || (following && *following == Out.Number + 1)
                || (following && BannerRestarts && line.substr(ignored) == TTracerEngine::Banner)
                || TraceFormat::ReadBacktraceBegin(line))
                break;
            Out.Text += "\r\n"; // the message itself held a line break
        }
        Out.Text += line;
        pos = next;
    }
    // With a bound, the record must end exactly on it; ending earlier means the bytes belong to
    // something else.
    if (KnownEnd >= 0 && pos != KnownEnd)
        return TStatus::Mismatch;
    Out.End = pos;
    FSeparatorMicros = micros;
    // FBlockAt is left as it was, so a read at pos does not start inside a block.
    FSeparatorAt = pos;
    return TStatus::Record;
}

} // namespace Orbalog
