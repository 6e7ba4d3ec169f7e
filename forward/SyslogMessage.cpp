/*
 * Formats trace records as syslog messages. The full form is a versioned header, structured data,
 * and text prefixed with Bom; the short local form is a priority, a time, a tag and the text.
 * There are also helpers for octet-counted framing and for cutting to a byte limit. MakeSource
 * computes the sender's fields once, and they are reused for every message, with LogFile escaped
 * in advance. Times are split from microseconds by LocalParts, and LocalOffsetAt caches the zone
 * offset per thread. Text goes through AppendUtf8, which copies valid sequences and replaces each
 * invalid byte.
 */
#include "SyslogMessage.h"

#include <Orbalog/private/Clock.h>
#include <Orbalog/private/Utf8.h>

#include <QCoreApplication>
#include <QSysInfo>

#include <charconv>

namespace Orbalog::Syslog {

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";
constexpr const char *Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void AppendNumber(std::string &Out, std::int64_t Value)
{
    char digits[24];
    // 24 chars exceed the 20 that the longest int64, sign included, needs.
    const auto end = std::to_chars(digits, digits + sizeof digits, Value).ptr;
    Out.append(digits, static_cast<std::size_t>(end - digits));
}

// Writes exactly Width low digits, padded with zeros: 7 at width 2 gives "07", 5 at width 6 gives
// "000005".
void AppendDigits(std::string &Out, std::int64_t Value, int Width)
{
    char digits[24];
    for (int i = Width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + Value % 10);
        Value /= 10;
    }
    Out.append(digits, static_cast<std::size_t>(Width));
}

// Days since 1970-01-01 to a civil date (Howard Hinnant's algorithm).
void CivilFromDays(std::int64_t Days, int &Year, int &Month, int &Day)
{
    Days += 719468;
    const std::int64_t era = (Days >= 0 ? Days : Days - 146096) / 146097;
    const std::int64_t doe = Days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    Year = static_cast<int>(yoe + era * 400 + (Month <= 2 ? 1 : 0));
}

struct TLocalParts
{
    int Year, Month, Day, Hour, Minute, Second, Micro;
};

TLocalParts LocalParts(std::int64_t Micros, int OffsetSeconds)
{
    const std::int64_t local = Micros + std::int64_t(OffsetSeconds) * 1000000;
    // Seconds and days are floored, not truncated, so times before the epoch still give a time of
    // day from 0 up. Example: Micros -1 at offset 0 gives seconds -1, days -1, ofDay 86399, that
    // is 23:59:59, and Micro 999999.
    const std::int64_t seconds = local >= 0 ? local / 1000000 : (local - 999999) / 1000000;
    const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const std::int64_t ofDay = seconds - days * 86400;
    TLocalParts p{};
    CivilFromDays(days, p.Year, p.Month, p.Day);
    p.Hour = static_cast<int>(ofDay / 3600);
    p.Minute = static_cast<int>(ofDay / 60 % 60);
    p.Second = static_cast<int>(ofDay % 60);
    p.Micro = static_cast<int>(local - seconds * 1000000);
    return p;
}

// Gives [SdId rec="N" level="L" file="..."]; a backtrace record writes before= instead of rec=,
// and level is left out when unknown. LogFile was escaped in MakeSource, so it goes in unchanged.
void AppendStructuredData(std::string &Out, const TSource &Source, const TRecordFields &Record)
{
    Out += '[';
    Out += SdId;
    Out += Record.Backtrace ? " before=\"" : " rec=\"";
    AppendNumber(Out, Record.Number);
    Out += '"';
    if (Record.Level) {
        Out += " level=\"";
        AppendNumber(Out, *Record.Level);
        Out += '"';
    }
    Out += " file=\"";
    Out += Source.LogFile;
    Out += "\"]";
}

Severity SeverityFor(const TRecordFields &Record)
{
    // Backtrace records are always Debug, whatever their level.
    return Record.Backtrace ? Severity::Debug : SeverityOf(Record.Level);
}

void AppendHeader(std::string &Out, Severity Level, std::optional<std::int64_t> Micros, const TSource &Source,
                  std::string_view MsgId)
{
    Out += '<';
    AppendNumber(Out, Pri(Level));
    Out += ">1 ";
    // A record without a time gets '-' in the header, not the current time as AppendLocal uses.
    if (Micros)
        AppendTimestamp(Out, *Micros, LocalOffsetAt(*Micros));
    else
        Out += '-';
    Out += ' ';
    Out += Source.HostName;
    Out += ' ';
    Out += Source.AppName;
    Out += ' ';
    Out += Source.ProcId;
    Out += ' ';
    Out += MsgId;
    Out += ' ';
}

} // namespace

Severity SeverityOf(std::optional<int> Level)
{
    // No level maps to Info, 0 to Error, negative levels to Notice, 1 to Info and anything above 1
    // to Debug.
    if (!Level)
        return Severity::Info;
    if (*Level == 0)
        return Severity::Error;
    if (*Level < 0)
        return Severity::Notice;
    return *Level == 1 ? Severity::Info : Severity::Debug;
}

std::string HeaderName(const QString &Name, std::size_t Limit)
{
    std::string out;
    for (const QChar c : Name) {
        // Limit is checked before each character, so the result has at most Limit bytes. Example:
        // "my host" gives "my_host", and an empty name gives "-".
        if (out.size() == Limit)
            break;
        // The high surrogate already became '_' below, since it lies outside 33..126, so a pair
        // yields one '_'.
        if (c.isLowSurrogate())
            continue; // one '_' for the pair
        const char16_t u = c.unicode();
        out += u >= 33 && u <= 126 ? static_cast<char>(u) : '_';
    }
    return out.empty() ? std::string("-") : out;
}

TSource MakeSource(const QString &AppTitle, const QString &LogPath)
{
    TSource source;
    source.HostName = HeaderName(QSysInfo::machineHostName(), HostNameLimit);
    source.AppName = HeaderName(AppTitle, AppNameLimit);
    source.Tag = source.AppName;
    // AppendLocal writes the tag followed by "[pid]: ", so these characters would blur where the
    // tag ends.
    for (char &c : source.Tag) {
        if (c == '[' || c == ']' || c == ':' || c == '/')
            c = '_';
    }
    source.ProcId = std::to_string(QCoreApplication::applicationPid());
    AppendParamValue(source.LogFile, LogPath.toUtf8().toStdString());
    return source;
}

void AppendTimestamp(std::string &Out, std::int64_t Micros, int OffsetSeconds)
{
    const TLocalParts p = LocalParts(Micros, OffsetSeconds);
    AppendDigits(Out, p.Year, 4);
    Out += '-';
    AppendDigits(Out, p.Month, 2);
    Out += '-';
    AppendDigits(Out, p.Day, 2);
    Out += 'T';
    AppendDigits(Out, p.Hour, 2);
    Out += ':';
    AppendDigits(Out, p.Minute, 2);
    Out += ':';
    AppendDigits(Out, p.Second, 2);
    Out += '.';
    AppendDigits(Out, p.Micro, 6);
    // Example: an offset of -19800 s gives a sign of '-', 19800/3600 = 5 hours and 19800/60%60 =
    // 30 minutes, that is "-05:30".
    const int offset = OffsetSeconds < 0 ? -OffsetSeconds : OffsetSeconds;
    Out += OffsetSeconds < 0 ? '-' : '+';
    AppendDigits(Out, offset / 3600, 2);
    Out += ':';
    AppendDigits(Out, offset / 60 % 60, 2);
}

int LocalOffsetAt(std::int64_t Micros)
{
    // One thread formats; the last second asked is asked again most often.
    static thread_local std::int64_t lastSecond = INT64_MIN;
    static thread_local int lastOffset = 0;
    // Floored to whole seconds like LocalParts, so the cache holds one entry per second of the
    // clock.
    const std::int64_t second = Micros >= 0 ? Micros / 1000000 : (Micros - 999999) / 1000000;
    if (second == lastSecond)
        return lastOffset;
    lastOffset = static_cast<int>(ZoneOffsetAt(second));
    lastSecond = second;
    return lastOffset;
}

void AppendParamValue(std::string &Out, std::string_view Value)
{
    for (const char c : Value) {
        // Example: a"b]c becomes a\"b\]c.
        if (c == '"' || c == '\\' || c == ']')
            Out += '\\';
        Out += c;
    }
}

void AppendUtf8(std::string &Out, std::string_view Bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(Bytes.data());
    const std::size_t size = Bytes.size();
    std::size_t i = 0;
    while (i < size) {
        // Runs of ASCII go over as they are.
        std::size_t run = i;
        while (run < size && data[run] < 0x80)
            ++run;
        Out.append(Bytes.data() + i, run - i);
        i = run;
        if (i == size)
            break;
        char32_t code = 0;
        // A positive length means a valid multibyte sequence, which is copied unchanged.
        const int length = Utf8::Sequence(data + i, size - i, code);
        if (length > 0) {
            Out.append(Bytes.data() + i, static_cast<std::size_t>(length));
            i += static_cast<std::size_t>(length);
            continue;
        }
        // Any other byte is consumed alone and replaced by the code point Utf8::InvalidByte gives
        // for it.
        Utf8::Append(Out, Utf8::InvalidByte(data[i++]));
    }
}

void AppendRecord(std::string &Out, const TSource &Source, const TRecordFields &Record)
{
    // The message id follows the record's kind: a backtrace takes precedence over a dump, and
    // anything else is TRACE.
    AppendHeader(Out, SeverityFor(Record), Record.Micros, Source,
                 Record.Backtrace ? "BACKTRACE"
                 : Record.Dump    ? "DUMP"
                                  : "TRACE");
    AppendStructuredData(Out, Source, Record);
    Out += ' ';
    Out += Bom;
    AppendUtf8(Out, Record.Text);
}

void AppendLostNotice(std::string &Out, const TSource &Source, std::int64_t Micros, std::string_view Text,
                      std::int64_t Count, std::int32_t First, std::int32_t Last)
{
    AppendHeader(Out, Severity::Warning, Micros, Source, "LOST");
    Out += '[';
    Out += SdId;
    Out += " file=\"";
    Out += Source.LogFile;
    Out += '"';
    // lost and last appear only when Count is positive; first is always written.
    if (Count > 0) {
        Out += " lost=\"";
        AppendNumber(Out, Count);
        Out += '"';
    }
    Out += " first=\"";
    AppendNumber(Out, First);
    Out += '"';
    if (Count > 0) {
        Out += " last=\"";
        AppendNumber(Out, Last);
        Out += '"';
    }
    Out += "] ";
    Out += Bom;
    AppendUtf8(Out, Text);
}

void AppendLocal(std::string &Out, const TSource &Source, const TRecordFields &Record)
{
    Out += '<';
    AppendNumber(Out, Pri(SeverityFor(Record)));
    Out += '>';
    std::int64_t micros = Record.Micros.value_or(0);
    // Unlike AppendHeader, a record without a time is stamped with the current time.
    if (!Record.Micros)
        micros = NowMicros();
    const TLocalParts p = LocalParts(micros, LocalOffsetAt(micros));
    Out += Months[p.Month - 1];
    Out += ' ';
    // The day is padded with a space to width 2, so day 7 is written " 7".
    if (p.Day < 10)
        Out += ' ';
    AppendNumber(Out, p.Day);
    Out += ' ';
    AppendDigits(Out, p.Hour, 2);
    Out += ':';
    AppendDigits(Out, p.Minute, 2);
    Out += ':';
    AppendDigits(Out, p.Second, 2);
    Out += ' ';
    Out += Source.Tag;
    Out += '[';
    Out += Source.ProcId;
    Out += "]: ";
    if (Record.Backtrace)
        Out += BacktraceMark;
    AppendUtf8(Out, Record.Text);
}

void AppendOctetCounted(std::string &Out, std::string_view Message)
{
    // The prefix counts bytes, not characters: "abc" gives "3 abc".
    AppendNumber(Out, static_cast<std::int64_t>(Message.size()));
    Out += ' ';
    Out += Message;
}

void CutTo(std::string &Message, std::size_t Limit)
{
    if (Message.size() <= Limit)
        return;
    std::size_t cut = Limit;
    // Message[Limit] exists because the size exceeds Limit. Backing up over continuation bytes
    // keeps a multibyte character from being split, so the result can be a few bytes shorter than
    // Limit.
    while (cut > 0 && Utf8::IsContinuation(static_cast<unsigned char>(Message[cut])))
        --cut;
    Message.resize(cut);
}

void CutMarked(std::string &Message, std::size_t Limit)
{
    if (Message.size() <= Limit)
        return;
    std::string mark = " [cut: ";
    mark += std::to_string(Message.size());
    mark += " bytes]";
    // Example: size 1000 and Limit 100 give the mark " [cut: 1000 bytes]" of 18 bytes, so the text
    // is cut to 82 bytes and ends up at 100. When Limit is no larger than the mark, only the mark
    // remains.
    CutTo(Message, Limit > mark.size() ? Limit - mark.size() : 0);
    Message += mark;
}

} // namespace Orbalog::Syslog
