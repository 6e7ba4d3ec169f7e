/*
 * Parses and builds the lines of the tracer's log and error files: separator lines bearing a date
 * and time, numbered record lines, error-file lines and backtrace blocks, along with the names of
 * numbered copies and journals and the texts of journal markers. Each reader returns std::nullopt
 * for a line that does not fit exactly. The views they return point into the caller's text, so
 * that text must outlive them. FindRecord combines the separator, date and record readers to find
 * a record and date it by the last log separator above it. Every marker text built here has the
 * "<<<<<< " … " >>>>>>" form that IsSystemMessage recognizes.
 */
#include <Orbalog/private/TraceFormat.h>

#include <Orbalog/DateTime.h>
#include <Orbalog/TTracerEngine.h>
#include <Orbalog/private/DatePattern.h>

namespace Orbalog::TraceFormat {

namespace {

std::optional<std::string_view> Between(std::string_view Line, std::string_view Prefix)
{
    // The middle part may be empty: a line that is only the prefix followed by the suffix yields
    // an empty view, not std::nullopt.
    if (Line.size() < Prefix.size() + SeparatorSuffix.size() || !Line.starts_with(Prefix)
        || !Line.ends_with(SeparatorSuffix))
        return std::nullopt;
    return Line.substr(Prefix.size(), Line.size() - Prefix.size() - SeparatorSuffix.size());
}

} // namespace

std::optional<std::string_view> LogSeparatorText(std::string_view Line)
{
    return Between(Line, LogSeparatorPrefix);
}

std::optional<std::string_view> ErrorSeparatorText(std::string_view Line)
{
    return Between(Line, ErrorSeparatorPrefix);
}

std::optional<std::string_view> SeparatorText(std::string_view Line)
{
    // The log form is tried first; the error form is tried only when the line is not a log
    // separator.
    if (auto text = LogSeparatorText(Line))
        return text;
    return ErrorSeparatorText(Line);
}

// Read with the tracer's own pattern rules, not QDateTime::fromString: the
// writer differs from Qt in places (a year is always four digits, "yy"
// included; longer runs of d and M are numbers, not names).
std::optional<QDateTime> ReadDateTime(std::string_view Text, const TFormatSettings &Settings)
{
    Detail::TDateTimeParts parts;
    std::size_t at = 0;
    // The date and the time must be separated by exactly one space, and the time must end the
    // text; any trailing character rejects the whole reading.
    if (!Detail::ReadFormatted(Text, at, Settings.ShortDateFormat, parts) || at >= Text.size() || Text[at] != ' ')
        return std::nullopt;
    ++at;
    if (!Detail::ReadFormatted(Text, at, Settings.LongTimeFormat, parts) || at != Text.size())
        return std::nullopt;
    const QDate date(parts.Year, parts.Month, parts.Day);
    const QTime time(parts.Hour, parts.Minute, parts.Second, parts.MilliSecond);
    // Fields that fit the patterns but name no real day or time, such as month 13 or hour 24, fail
    // here instead of being carried over.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime moment(date, time);
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

std::optional<QDateTime> ReadDateTime(std::string_view Text)
{
    // This reads with the current FormatSettings, so a line written under other date settings may
    // fail to read.
    return ReadDateTime(Text, FormatSettings());
}

std::optional<QDateTime> SeparatorTime(std::string_view Line)
{
    const std::optional<std::string_view> text = SeparatorText(Line);
    if (!text)
        return std::nullopt;
    return ReadDateTime(*text);
}

std::optional<std::int32_t> ReadNumberColumn(std::string_view Line, std::size_t &At)
{
    std::size_t i = At;
    // Leading blanks are capped at NumberWidth - 1, so at least one position of the column is left
    // for the number itself.
    while (i < Line.size() && i - At < NumberWidth - 1 && Line[i] == ' ')
        ++i;
    const std::size_t blanks = i - At;
    const bool negative = i < Line.size() && Line[i] == '-';
    if (negative)
        ++i;
    const std::size_t firstDigit = i;
    std::int64_t value = 0;
    // At most ten digits are read, so the value stays within std::int64_t before the int32 range
    // check below; an eleventh digit ends the number, and the width rule then decides.
    while (i < Line.size() && Line[i] >= '0' && Line[i] <= '9' && i - firstDigit < 10)
        value = value * 10 + (Line[i++] - '0');
    if (i == firstDigit)
        return std::nullopt;
    const std::size_t width = i - At - blanks;
    // width counts the minus sign. A number narrower than the column must be padded on the left to
    // exactly NumberWidth characters. A number that fills or overflows the column must start at At
    // with no blank. For example, "-5" passes with NumberWidth - 2 blanks before it, but fails
    // with one blank fewer.
    if ((width < NumberWidth && blanks + width != NumberWidth) || (width >= NumberWidth && blanks != 0))
        return std::nullopt;
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    // At moves only on success, so a failed read leaves the caller's position unchanged.
    At = i;
    return static_cast<std::int32_t>(value);
}

std::optional<TRecordLine> ReadRecordLine(std::string_view Line)
{
    std::size_t at = 0;
    const std::optional<std::int32_t> number = ReadNumberColumn(Line, at);
    // A record line is its number column, then two spaces, then the message, which may be empty.
    if (!number || Line.size() < at + 2 || Line[at] != ' ' || Line[at + 1] != ' ')
        return std::nullopt;
    return TRecordLine{*number, Line.substr(at + 2)};
}

std::optional<TErrorLine> ReadErrorLine(std::string_view Line)
{
    std::size_t at = 0;
    const std::optional<std::int32_t> errorLine = ReadNumberColumn(Line, at);
    // An error-file line is the error line number, a ':', the record number in its own column, one
    // space, then the message.
    if (!errorLine || at >= Line.size() || Line[at] != ':')
        return std::nullopt;
    ++at;
    const std::optional<std::int32_t> record = ReadNumberColumn(Line, at);
    if (!record || at >= Line.size() || Line[at] != ' ')
        return std::nullopt;
    return TErrorLine{*errorLine, *record, Line.substr(at + 1)};
}

std::optional<std::int32_t> ReadBacktraceBegin(std::string_view Line)
{
    // The "<=" test demands at least one character between the prefix and the suffix.
    if (Line.size() <= BacktraceBeginPrefix.size() + BacktraceBeginSuffix.size()
        || !Line.starts_with(BacktraceBeginPrefix) || !Line.ends_with(BacktraceBeginSuffix))
        return std::nullopt;
    const std::string_view digits = Line.substr(BacktraceBeginPrefix.size(), Line.size() - BacktraceBeginPrefix.size()
                                                                                 - BacktraceBeginSuffix.size());
    std::int32_t count = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    // from_chars on a signed type accepts a leading '-', so a negative count is refused
    // explicitly; any other stray character fails the end test.
    if (error != std::errc() || end != digits.data() + digits.size() || count < 0)
        return std::nullopt;
    return count;
}

std::optional<TBacktraceLine> ReadBacktraceLine(std::string_view Line)
{
    if (!Line.starts_with(BacktraceLinePrefix))
        return std::nullopt;
    const std::string_view rest = Line.substr(BacktraceLinePrefix.size());
    const std::size_t end = rest.find(BacktraceTimeEnd);
    // A line without the time end, or with an empty time before it, is not a backtrace line.
    if (end == std::string_view::npos || end == 0)
        return std::nullopt;
    return TBacktraceLine{rest.substr(0, end), rest.substr(end + BacktraceTimeEnd.size())};
}

std::optional<TFoundRecord> FindRecord(std::string_view Text, std::int32_t Number)
{
    std::optional<std::string_view> separator;
    for (std::size_t at = 0; at < Text.size();) {
        std::size_t end = Text.find('\n', at);
        const std::size_t next = end == std::string_view::npos ? Text.size() : end + 1;
        end = end == std::string_view::npos ? Text.size() : end;
        // Lines ending in "\r\n" are read like lines ending in "\n".
        if (end > at && Text[end - 1] == '\r')
            --end;
        const std::string_view line = Text.substr(at, end - at);
        // Only log separators date records; error separators are neither remembered nor taken as
        // records.
        if (const auto text = LogSeparatorText(line)) {
            separator = text;
        } else if (const auto record = ReadRecordLine(line); record && record->Number == Number) {
            // at is the offset of the line's first character in Text. Time stays std::nullopt when
            // no separator came before the line or the last one cannot be read.
            TFoundRecord found{at, record->Message, std::nullopt};
            if (separator)
                found.Time = ReadDateTime(*separator);
            return found;
        }
        at = next;
    }
    return std::nullopt;
}

// A name from the days of 8.3 file names: the number takes the place of the
// eighth character when the part before the first '.' already has eight or
// more, so TRACEFIL.LOG is kept as TRACEFI0.LOG (only that one character goes,
// however long the name), and otherwise goes before that '.'.
QString CopyName(const QString &LogName, int Number)
{
    QString name = LogName;
    // Without any '.', indexOf gives -1: nothing is removed and the number goes in front, so
    // "trace" with 3 becomes "3trace".
    if (name.indexOf(u'.') >= 8)
        name.remove(7, 1);
    const qsizetype dot = name.indexOf(u'.');
    // For example, "TRACE.LOG" with 10 becomes "TRACE10.LOG".
    name.insert(dot < 0 ? 0 : dot, QString::number(Number));
    return name;
}

QString JournalName(const QString &FilePath)
{
    return FilePath + QStringLiteral(".journal");
}

QString SetAsideJournalName(const QString &FilePath)
{
    return JournalName(FilePath) + QStringLiteral(".bad");
}

std::string RecoveredText(std::int32_t Records)
{
    return "<<<<<< " + std::to_string(Records)
           + " records recovered after the program ended without stopping its tracer >>>>>>";
}

std::string JournalSetAsideText(const QString &Journal, std::string_view Reason)
{
    return "<<<<<< Journal " + Journal.toStdString() + " set aside: " + std::string(Reason) + " >>>>>>";
}

std::string JournalInUseText(const QString &Journal, std::int64_t Pid)
{
    return "<<<<<< Journal " + Journal.toStdString() + " in use by process " + std::to_string(Pid)
           + ": this run keeps none >>>>>>";
}

std::string JournalNotAppliedText(const QString &Journal, std::string_view Reason)
{
    return "<<<<<< Journal " + Journal.toStdString() + " not applied (" + std::string(Reason)
           + "): kept for the next start >>>>>>";
}

std::string NoJournalText(const QString &Journal, std::string_view Reason)
{
    return "<<<<<< Journal " + Journal.toStdString() + " cannot be made (" + std::string(Reason)
           + "): this run keeps none >>>>>>";
}

std::int32_t CountRecordLines(std::string_view Lines)
{
    std::int32_t count = 0;
    while (!Lines.empty()) {
        std::size_t end = Lines.find('\n');
        std::string_view line = Lines.substr(0, end);
        Lines.remove_prefix(end == std::string_view::npos ? Lines.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // Only lines that ReadRecordLine accepts are counted; a last line without a '\n' counts as
        // well.
        if (ReadRecordLine(line))
            ++count;
    }
    return count;
}

bool IsSystemMessage(std::string_view Message)
{
    // Markers are written between these.
    constexpr std::string_view open = "<<<<<< ", close = " >>>>>>";
    // This covers the engine's start, restart and end markers as well as the recovery and journal
    // texts built above.
    if (Message.size() >= open.size() + close.size() && Message.starts_with(open) && Message.ends_with(close))
        return true;
    // The banner: the run of '=' that opens it and the one that closes it;
    // the version between them may be another program's.
    const std::string_view banner = TTracerEngine::Banner;
    const std::string_view first = banner.substr(0, banner.find_first_not_of('='));
    const std::string_view last = banner.substr(banner.find_last_not_of('=') + 1);
    // The message must be strictly longer than both runs together, so a message made only of '='
    // characters is not taken for a banner unless it is longer than both runs.
    return Message.size() > first.size() + last.size() && Message.starts_with(first) && Message.ends_with(last);
}

} // namespace Orbalog::TraceFormat
