#pragma once
// The files the tracer writes, in one place: the lines of the log and of the
// error file as the engine writes them, and the same lines read back by the
// viewer and the forwarder. Change a layout here and every reader follows.
// Internal to Orbalog.
//
// The log holds time separators ("------  " date-and-time " ------"),
// records ("%6d  " and the message) and dumps (a header numbered like a
// record, then a range line, a column header and rows, each beginning with
// eight blanks) and backtrace blocks (records kept below the trace level,
// each with its own time). The error file holds its own separators ("------ ------ "
// date-and-time " ------"), records ("%6d:%6d ": its own line number, the
// log record's number, then the message) and, for a dump, its header alone
// under a separator in the log's form. Every line ends with CR LF.

#include <Orbalog/OrbalogCoreExport.h>
#include <Orbalog/private/Utf8.h>

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace Orbalog {

struct TFormatSettings;

namespace TraceFormat {

// ---- writing: the engine's hot path, inline and allocation-free ----------

inline constexpr std::string_view LogSeparatorPrefix = "------  ";
inline constexpr std::string_view ErrorSeparatorPrefix = "------ ------ ";
inline constexpr std::string_view SeparatorSuffix = " ------";
// Fixed parts of a log separator line and of a log record prefix, as counted
// by the size estimate.
inline constexpr int SeparatorOverhead = 15;
inline constexpr int RecordOverhead = 8;
inline constexpr std::size_t NumberWidth = 6;

// The dump: its header in the log and in the error file, the range line, the
// column header, and the rows. Lines after the header begin with DumpIndent.
inline constexpr std::string_view DumpHeaderFormat = "%6d  %s: %s[%p]";
inline constexpr std::string_view ErrorDumpHeaderFormat = "%6d:%6d  %s: %s[%p]";
inline constexpr std::string_view DumpRangeFormat = "        Range: %d [%xh] to %d [%xh], Mark at: %d [%xh]";
inline constexpr std::string_view DumpIndent = "        ";
inline constexpr std::string_view DumpRangePrefix = "        Range: ";
inline constexpr std::string_view DumpColumnHeader = "               0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F";
static_assert(DumpColumnHeader.size() == 61);
// A dump line (its header too, in the log) is cut to this many characters.
inline constexpr std::size_t DumpLineLimit = 80;
// The hex part of a row: a marker and two digits for each of 16 bytes.
inline constexpr std::size_t DumpHexPartWidth = 48;
inline constexpr int DumpRowBytes = 16;
// What a dump adds to the size estimate besides its lines' own lengths.
inline constexpr int DumpOverhead = 63;

// Value in decimal, right-aligned in Width columns with blanks.
inline void AppendNumber(std::string &Out, std::int32_t Value, std::size_t Width)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, Value).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    if (length < Width)
        Out.append(Width - length, ' ');
    Out.append(digits, length);
}

// Value in upper-case hexadecimal, right-aligned in Width columns with blanks.
inline void AppendHex(std::string &Out, std::uint32_t Value, std::size_t Width)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    char digits[8];
    std::size_t length = 0;
    do {
        digits[7 - length++] = hex[Value & 15u];
        Value >>= 4;
    } while (Value != 0);
    if (length < Width)
        Out.append(Width - length, ' ');
    Out.append(digits + 8 - length, length);
}

// A separator line: Prefix (LogSeparatorPrefix or ErrorSeparatorPrefix), the
// date-and-time text, SeparatorSuffix.
inline void Separator(std::string &Out, std::string_view Prefix, std::string_view DateTime)
{
    Out.assign(Prefix);
    Out += DateTime;
    Out += SeparatorSuffix;
}

// "%6d  ", the prefix of a log record, into a small buffer of its own.
struct RecordPrefix
{
    char Text[24];
    std::size_t Length;

    explicit RecordPrefix(std::int32_t Number)
    {
        char digits[16];
        const auto length
            = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, Number).ptr - digits);
        const std::size_t pad = length < NumberWidth ? NumberWidth - length : 0;
        for (std::size_t i = 0; i < pad; ++i)
            Text[i] = ' ';
        for (std::size_t i = 0; i < length; ++i)
            Text[pad + i] = digits[i];
        Text[pad + length] = ' ';
        Text[pad + length + 1] = ' ';
        Length = pad + length + 2;
    }
    std::string_view View() const { return {Text, Length}; }
};

// "%6d  " and the message: a log record (and a displayed one).
inline void RecordLine(std::string &Out, std::int32_t Number, std::string_view Message)
{
    Out.assign(RecordPrefix(Number).View());
    Out += Message;
}

// "%6d:%6d " and the message: an error-file record.
inline void ErrorRecordLine(std::string &Out, std::int32_t ErrorLine, std::int32_t Record, std::string_view Message)
{
    Out.clear();
    AppendNumber(Out, ErrorLine, NumberWidth);
    Out += ':';
    AppendNumber(Out, Record, NumberWidth);
    Out += ' ';
    Out += Message;
}

inline void CutTo(std::string &Line, std::size_t Length)
{
    if (Line.size() > Length)
        Line.resize(Length);
}

// The same, but never through the middle of a UTF-8 sequence: when the cut
// falls inside a valid sequence that began before it, the line ends before
// that sequence. Bytes that only look like the rest of one (Latin-1 text, for
// instance) are cut where asked.
// Where CutTextTo cuts Text to at most Length bytes.
inline std::size_t TextCutPoint(std::string_view Text, std::size_t Length)
{
    if (Text.size() <= Length)
        return Text.size();
    const auto *bytes = reinterpret_cast<const unsigned char *>(Text.data());
    std::size_t cut = Length;
    for (std::size_t back = 1; back <= 3 && back <= Length; ++back) {
        const std::size_t start = Length - back;
        if (Utf8::IsContinuation(bytes[start]))
            continue;
        char32_t code = 0;
        const int length = Utf8::Sequence(bytes + start, Text.size() - start, code);
        if (length > 0 && start + static_cast<std::size_t>(length) > Length)
            cut = start;
        break;
    }
    return cut;
}

inline void CutTextTo(std::string &Line, std::size_t Length)
{
    Line.resize(TextCutPoint(Line, Length));
}

// One byte of a dump row: its marker ('|' at the mark, '[' at the first byte
// dumped, else a blank) and two hex digits into the hex part, the byte itself
// (a control character as '.') into the text part.
inline void AppendDumpByte(std::string &Hex, std::string &Text, unsigned char Byte, std::int32_t Index,
                           std::int32_t FromIndex, std::int32_t MarkIndex)
{
    Hex += Index == MarkIndex ? '|' : Index == FromIndex ? '[' : ' ';
    AppendHex(Hex, Byte, 2);
    Text += Byte < 32 ? '.' : static_cast<char>(Byte);
}

// A last row short of 16 bytes: its hex part closed with ']' and padded.
inline void CloseDumpRow(std::string &Hex)
{
    Hex += ']';
    Hex.resize(DumpHexPartWidth, ' ');
}

// "        %04x-%s %s": row index, hex part, text part; cut to 80 characters.
inline void DumpRowLine(std::string &Out, std::int32_t Row, std::string_view Hex, std::string_view Text)
{
    Out.assign(DumpIndent);
    AppendHex(Out, static_cast<std::uint32_t>(Row), 4);
    Out += '-';
    Out += Hex;
    Out += ' ';
    Out += Text;
    CutTo(Out, DumpLineLimit);
}

// The rows of a dump of Bytes[0..ToIndex], each passed to Row(Line) once it
// is complete; Hex, Text and Line are the caller's room.
template<class RowSink>
void DumpRows(const unsigned char *Bytes, std::int32_t FromIndex, std::int32_t ToIndex, std::int32_t MarkIndex,
              std::string &Hex, std::string &Text, std::string &Line, RowSink &&Row)
{
    Hex.clear();
    Text.clear();
    std::int64_t count = 0;
    for (std::int64_t i = 0; i <= ToIndex; ++i) {
        const auto index = static_cast<std::int32_t>(i);
        AppendDumpByte(Hex, Text, Bytes[i], index, FromIndex, MarkIndex);
        if (++count % DumpRowBytes != 0)
            continue;
        DumpRowLine(Line, index / DumpRowBytes, Hex, Text);
        Row(Line);
        Hex.clear();
        Text.clear();
    }
    if (count % DumpRowBytes == 0)
        return;
    CloseDumpRow(Hex);
    DumpRowLine(Line, static_cast<std::int32_t>((static_cast<std::int64_t>(ToIndex) + 1) / DumpRowBytes), Hex, Text);
    Row(Line);
}

// The backtrace: records kept below the trace level, written as one block
// before the record that called for them. A begin line with the count of kept
// lines, the kept lines, an end line. No reader takes any of them for a
// separator, a record or a dump line: a kept line has its own time and no
// record number.
inline constexpr std::string_view BacktraceBeginPrefix = "------ Backtrace: ";
inline constexpr std::string_view BacktraceBeginSuffix = " lines ------";
inline constexpr std::string_view BacktraceEndLine = "------ Backtrace end ------";
inline constexpr std::string_view BacktraceLinePrefix = "      | ";
inline constexpr std::string_view BacktraceTimeEnd = " | ";
// A kept line is cut to this many characters, so that the ring's lines can
// be set aside once, at their full size.
inline constexpr std::size_t BacktraceLineLimit = 512;

// The begin line in a small buffer of its own: a crash handler writes it too.
struct BacktraceBeginText
{
    char Text[64];
    std::size_t Length = 0;

    explicit BacktraceBeginText(std::int32_t Lines)
    {
        Put(BacktraceBeginPrefix);
        Length = static_cast<std::size_t>(std::to_chars(Text + Length, Text + sizeof Text, Lines).ptr - Text);
        Put(BacktraceBeginSuffix);
    }
    std::string_view View() const { return {Text, Length}; }

private:
    void Put(std::string_view Part)
    {
        for (const char c : Part)
            Text[Length++] = c;
    }
};
static_assert(BacktraceBeginPrefix.size() + 11 + BacktraceBeginSuffix.size() <= sizeof BacktraceBeginText::Text);

inline void BacktraceBegin(std::string &Out, std::int32_t Lines)
{
    Out.assign(BacktraceBeginText(Lines).View());
}

// "      | " date-and-time " | " message, cut to BacktraceLineLimit.
inline void BacktraceLine(std::string &Out, std::string_view DateTime, std::string_view Message)
{
    Out.assign(BacktraceLinePrefix);
    Out += DateTime;
    Out += BacktraceTimeEnd;
    const std::size_t room = BacktraceLineLimit > Out.size() ? BacktraceLineLimit - Out.size() : 0;
    // Cut through the message alone, never inside a character.
    Out.append(Message.substr(0, TextCutPoint(Message, room)));
}

// The same line written into Out, which has room for BacktraceLineLimit
// bytes; answers its length.
inline std::size_t BacktraceLineInto(char *Out, std::string_view DateTime, std::string_view Message)
{
    std::size_t at = 0;
    for (const std::string_view part : {BacktraceLinePrefix, DateTime, BacktraceTimeEnd}) {
        const std::size_t take = std::min(part.size(), BacktraceLineLimit - at);
        std::memcpy(Out + at, part.data(), take);
        at += take;
    }
    const std::size_t take = TextCutPoint(Message, BacktraceLineLimit - at);
    if (take != 0)
        std::memcpy(Out + at, Message.data(), take);
    return at + take;
}

// ---- reading: the viewer and the forwarder -------------------------------

// Lines are given without their line end.

// The date-and-time text of a separator line in the log's form, in the
// error file's form, or in either.
ORBALOG_CORE_EXPORT std::optional<std::string_view> LogSeparatorText(std::string_view Line);
ORBALOG_CORE_EXPORT std::optional<std::string_view> ErrorSeparatorText(std::string_view Line);
ORBALOG_CORE_EXPORT std::optional<std::string_view> SeparatorText(std::string_view Line);

// A date-and-time text read back into the local time it names, with the
// format settings it was written with (those in force by default). Nothing
// for a text those settings cannot have written.
ORBALOG_CORE_EXPORT std::optional<QDateTime> ReadDateTime(std::string_view Text);
ORBALOG_CORE_EXPORT std::optional<QDateTime> ReadDateTime(std::string_view Text, const TFormatSettings &Settings);
// The moment a separator line of either form names.
ORBALOG_CORE_EXPORT std::optional<QDateTime> SeparatorTime(std::string_view Line);

// A "%6d" column at Line[At]: blanks then the number filling six columns,
// or a wider number without blanks. At moves past it.
ORBALOG_CORE_EXPORT std::optional<std::int32_t> ReadNumberColumn(std::string_view Line, std::size_t &At);

struct TRecordLine
{
    std::int32_t Number = 0;
    std::string_view Message; // the rest of the line; its prefix is the part before
};
// A log record line (a dump header too); nothing for any other line.
ORBALOG_CORE_EXPORT std::optional<TRecordLine> ReadRecordLine(std::string_view Line);

struct TErrorLine
{
    std::int32_t ErrorLine = 0;
    std::int32_t Record = 0; // the log record it copies
    std::string_view Message;
};
// An error-file record line (a dump's header copy too); nothing for any other line.
ORBALOG_CORE_EXPORT std::optional<TErrorLine> ReadErrorLine(std::string_view Line);

// The tracer's own records (its banner, and the markers of a start, a
// restart, an end and about a journal): a record line's message that is one.
ORBALOG_CORE_EXPORT bool IsSystemMessage(std::string_view Message);

// A line inside a dump (after its header).
inline bool IsDumpLine(std::string_view Line)
{
    return Line.starts_with(DumpIndent);
}

// The count a backtrace's begin line announces; nothing for any other line.
ORBALOG_CORE_EXPORT std::optional<std::int32_t> ReadBacktraceBegin(std::string_view Line);
inline bool IsBacktraceEnd(std::string_view Line)
{
    return Line == BacktraceEndLine;
}

struct TBacktraceLine
{
    std::string_view Time; // the date-and-time text (see ReadDateTime)
    std::string_view Message;
};
// A kept line of a backtrace; nothing for any other line.
ORBALOG_CORE_EXPORT std::optional<TBacktraceLine> ReadBacktraceLine(std::string_view Line);

struct TFoundRecord
{
    std::size_t Offset = 0; // where the record's line begins in the text
    std::string_view Message; // its first line's message
    std::optional<QDateTime> Time; // of the nearest separator above it in the text
};
// The first record numbered Number in Text (lines of a log, from a line's
// start), with its time.
ORBALOG_CORE_EXPORT std::optional<TFoundRecord> FindRecord(std::string_view Text, std::int32_t Number);

// ---- journals ------------------------------------------------------------

// A trace file's journal lies beside it: its buffered lines, kept through a
// process killed outright (see TextJournal.h). One that cannot be applied is
// renamed aside, for whoever wants to look at it.
ORBALOG_CORE_EXPORT QString JournalName(const QString &FilePath);
ORBALOG_CORE_EXPORT QString SetAsideJournalName(const QString &FilePath);

// The system records a start writes about the journal it found.
ORBALOG_CORE_EXPORT std::string RecoveredText(std::int32_t Records);
ORBALOG_CORE_EXPORT std::string JournalSetAsideText(const QString &Journal, std::string_view Reason);
ORBALOG_CORE_EXPORT std::string JournalInUseText(const QString &Journal, std::int64_t Pid);
ORBALOG_CORE_EXPORT std::string JournalNotAppliedText(const QString &Journal, std::string_view Reason);
ORBALOG_CORE_EXPORT std::string NoJournalText(const QString &Journal, std::string_view Reason);

// The record lines (dump headers too) among Lines, whole lines of a log.
ORBALOG_CORE_EXPORT std::int32_t CountRecordLines(std::string_view Lines);

// ---- kept copies ----------------------------------------------------------

// An auto reset keeps a log that held errors under a numbered name; once
// copies 0 to LastCopy exist, the last is replaced.
inline constexpr int LastCopy = 10;

// The name of a log's Number-th kept copy (LogName without its folder).
ORBALOG_CORE_EXPORT QString CopyName(const QString &LogName, int Number);

} // namespace TraceFormat
} // namespace Orbalog
