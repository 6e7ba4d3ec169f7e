/*
 * Formats date and time parts by a Qt-style pattern, reads such text back, reduces locale patterns
 * to what this code handles, and precompiles patterns for fast repeated writing. Every function
 * walks the pattern through ForEachToken; AppendToken renders one token, and ReadFormatted reuses
 * it to render the literal text it expects, so reading accepts exactly what AppendFormatted
 * writes. CleanDatePattern and CleanTimePattern drop unknown letter runs and fall back to plain
 * numeric layouts. TCompiledText::Compile splits a date pattern, one blank and a time pattern into
 * a fixed array of steps and a literal string, which Write then renders without walking the
 * patterns again.
 */
#include "DatePattern.h"
#include "Utf8.h"

#include <cstring>
#include <iterator>

namespace Orbalog::Detail {

namespace {

// Digits are collected least significant first in a 12-byte buffer, which holds the at most 10
// digits of a 32-bit unsigned value, then zero padded up to MinDigits: 7 with MinDigits 2 gives
// "07", 2024 with 4 gives "2024".
void AppendNumber(std::string &Out, int Value, int MinDigits)
{
    char digits[12];
    int n = 0;
    unsigned v = unsigned(Value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (int i = n; i < MinDigits; ++i)
        Out += '0';
    while (n > 0)
        Out += digits[--n];
}

// The quoted text between Begin and End, with '' standing for one quote.
void AppendQuoted(std::string &Out, const QString &Pattern, qsizetype Begin, qsizetype End)
{
    // Begin is the opening quote, so reading starts after it; a doubled quote yields one quote and
    // a single one ends the text, so 'o''clock' gives o'clock.
    qsizetype j = Begin + 1;
    while (j < End) {
        const char16_t c = Pattern[j].unicode();
        if (c == u'\'') {
            if (j + 1 < End && Pattern[j + 1] == u'\'') {
                Out += '\'';
                j += 2;
                continue;
            }
            break;
        }
        // A surrogate pair is joined into one code point so that UTF-8 gets a single four-byte
        // sequence; any other unit is appended on its own.
        if (QChar::isHighSurrogate(c) && j + 1 < End && Pattern[j + 1].isLowSurrogate()) {
            Utf8::Append(Out, QChar::surrogateToUcs4(c, Pattern[j + 1].unicode()));
            j += 2;
        } else {
            Utf8::Append(Out, c);
            ++j;
        }
    }
}

void AppendMilliSeconds(std::string &Out, int MilliSecond, bool Full)
{
    if (Full) {
        AppendNumber(Out, MilliSecond, 3);
        return;
    }
    // The fraction of the second without trailing zeros: 500 -> "5", 5 -> "005".
    int digits = 3;
    int value = MilliSecond;
    // Strips trailing zeros but keeps at least one digit: 500 gives 5 with one digit, 50 gives 5
    // with two digits ("05"), and 0 gives "0".
    while (digits > 1 && value % 10 == 0) {
        value /= 10;
        --digits;
    }
    AppendNumber(Out, value, digits);
}

bool ShowsAmPm(const QString &Pattern)
{
    bool found = false;
    ForEachToken(Pattern, [&](const TPatternToken &t) { found = found || t.Field == TPatternField::AmPm; });
    return found;
}

// Maps 0..23 to 1..12: 0 gives 12, 12 gives 12, 13 gives 1.
int Hour12(int Hour)
{
    const int h = Hour % 12;
    return h == 0 ? 12 : h;
}

void AppendToken(std::string &Out, const QString &Pattern, const TPatternToken &t, const TDateTimeParts &p, bool AmPm)
{
    // One pattern letter prints the number unpadded; two or more pad it to two digits.
    const int width = t.Count >= 2 ? 2 : 1;
    switch (t.Field) {
    case TPatternField::Literal:
        Utf8::Append(Out, t.Char);
        break;
    case TPatternField::Quoted:
        AppendQuoted(Out, Pattern, t.Begin, t.End);
        break;
    case TPatternField::Day:
        AppendNumber(Out, p.Day, width);
        break;
    case TPatternField::Month:
        AppendNumber(Out, p.Month, width);
        break;
    case TPatternField::Year:
        AppendNumber(Out, p.Year, 4);
        break;
    case TPatternField::Hour:
        AppendNumber(Out, p.Hour, width);
        break;
    case TPatternField::Hour12:
        // h counts 1..12 only when the same pattern also shows AM/PM; otherwise it prints the
        // 24-hour value.
        AppendNumber(Out, AmPm ? Hour12(p.Hour) : p.Hour, width);
        break;
    case TPatternField::Minute:
        AppendNumber(Out, p.Minute, width);
        break;
    case TPatternField::Second:
        AppendNumber(Out, p.Second, width);
        break;
    case TPatternField::MilliSecond:
        AppendMilliSeconds(Out, p.MilliSecond, t.Count >= 3);
        break;
    case TPatternField::AmPm:
        if (p.Hour < 12)
            Out += t.Upper ? "AM" : "am";
        else
            Out += t.Upper ? "PM" : "pm";
        break;
    case TPatternField::Unknown:
        // An unknown letter run is copied unchanged, Count times its letter.
        Out.append(std::size_t(t.Count), char(t.Char));
        break;
    }
}

bool IsBlank(QChar c)
{
    return c.isSpace();
}

void ChopBlanks(QString &s)
{
    while (!s.isEmpty() && IsBlank(s.back()))
        s.chop(1);
}

// Rebuilds Pattern without its unknown letter runs and the blanks next to
// them; with WidenYear every year field becomes "yyyy".
QString WithoutUnknown(const QString &Pattern, bool WidenYear)
{
    // When an unknown run arrives, blanks already written before it are chopped; blanks after it
    // are dropped only while nothing has been written yet, so a run at the start or end leaves no
    // stray blank.
    QString out;
    bool skipBlanks = false;
    ForEachToken(Pattern, [&](const TPatternToken &t) {
        if (t.Field == TPatternField::Unknown) {
            ChopBlanks(out);
            skipBlanks = true;
            return;
        }
        const bool blank = t.Field == TPatternField::Literal && t.Char < 0x10000 && IsBlank(QChar(char16_t(t.Char)));
        if (blank && skipBlanks && out.isEmpty())
            return;
        skipBlanks = false;
        if (t.Field == TPatternField::Year && WidenYear)
            out += QStringLiteral("yyyy");
        else
            out += QStringView(Pattern).sliced(t.Begin, t.End - t.Begin);
    });
    return out;
}

QString Trimmed(QString s)
{
    // Removes brackets left empty by dropped runs, then leading and trailing blanks and commas.
    s.remove(QStringLiteral("()"));
    s.remove(QStringLiteral("[]"));
    qsizetype b = 0, e = s.size();
    while (b < e && (IsBlank(s[b]) || s[b] == u','))
        ++b;
    while (e > b && (IsBlank(s[e - 1]) || s[e - 1] == u','))
        --e;
    return s.sliced(b, e - b);
}

} // namespace

void AppendFormatted(std::string &Out, const QString &Pattern, const TDateTimeParts &Parts)
{
    const bool amPm = ShowsAmPm(Pattern);
    ForEachToken(Pattern, [&](const TPatternToken &t) { AppendToken(Out, Pattern, t, Parts, amPm); });
}

bool ShowsMilliSeconds(const QString &Pattern)
{
    bool found = false;
    ForEachToken(Pattern, [&](const TPatternToken &t) { found = found || t.Field == TPatternField::MilliSecond; });
    return found;
}

// Counts of three or more on a day or month mean names, which this code cannot write or read back
// as numbers.
QString CleanDatePattern(const QString &Pattern)
{
    QString order; // the letters d, M, y in the order the pattern first shows them
    bool names = false;
    ForEachToken(Pattern, [&](const TPatternToken &t) {
        const bool field
            = t.Field == TPatternField::Day || t.Field == TPatternField::Month || t.Field == TPatternField::Year;
        if (!field)
            return;
        if (t.Field != TPatternField::Year && t.Count >= 3)
            names = true;
        if (!order.contains(QChar(char16_t(t.Char))))
            order += QChar(char16_t(t.Char));
    });
    // A numeric pattern with all three fields keeps its own layout; otherwise the fields are laid
    // out with slashes in the order first seen, e.g. "d MMM yyyy" becomes "d/M/yyyy".
    if (!names && order.size() == 3)
        return Trimmed(WithoutUnknown(Pattern, true));
    // Fields the pattern lacks are appended in d, M, y order, so the result always has all three.
    for (QChar c : {u'd', u'M', u'y'})
        if (!order.contains(c))
            order += c;
    QString out;
    for (QChar c : order) {
        if (!out.isEmpty())
            out += u'/';
        out += c == u'y' ? QStringLiteral("yyyy") : QString(c);
    }
    return out;
}

QString CleanTimePattern(const QString &Pattern)
{
    const QString out = Trimmed(WithoutUnknown(Pattern, false));
    bool hour = false;
    ForEachToken(out, [&](const TPatternToken &t) {
        hour = hour || t.Field == TPatternField::Hour || t.Field == TPatternField::Hour12;
    });
    // Without any hour field left the time text would be useless, so the fixed HH:mm:ss is used.
    return hour ? out : QStringLiteral("HH:mm:ss");
}

namespace {

// Decimal digits at Text[At], at least Least and at most Most of them.
bool ReadDigits(std::string_view Text, std::size_t &At, int Least, int Most, int &Value, int &Count)
{
    Value = 0;
    Count = 0;
    // Reads greedily up to Most digits; At moves past whatever was read even when fewer than Least
    // were found.
    while (Count < Most && At < Text.size() && Text[At] >= '0' && Text[At] <= '9') {
        Value = Value * 10 + (Text[At++] - '0');
        ++Count;
    }
    return Count >= Least;
}

bool ReadDigits(std::string_view Text, std::size_t &At, int Least, int Most, int &Value)
{
    int count = 0;
    return ReadDigits(Text, At, Least, Most, Value, count);
}

} // namespace

bool ReadFormatted(std::string_view Text, std::size_t &At, const QString &Pattern, TDateTimeParts &Parts)
{
    const bool amPm = ShowsAmPm(Pattern);
    // Works on a copy of At and stores it only on success, so a failed read leaves At unchanged;
    // fields the pattern lacks keep their values in Parts.
    std::size_t at = At;
    bool ok = true;
    int hour12 = -1;
    bool pm = false;
    std::string expected;
    ForEachToken(Pattern, [&](const TPatternToken &t) {
        if (!ok)
            return;
        switch (t.Field) {
        case TPatternField::Literal:
        case TPatternField::Quoted:
        case TPatternField::Unknown:
            // Whatever the writer puts there, byte for byte.
            expected.clear();
            // Rendering with empty parts gives the literal's exact bytes; at still advances on a
            // mismatch, but ok then stops every later token.
            AppendToken(expected, Pattern, t, TDateTimeParts(), amPm);
            ok = Text.substr(at).starts_with(expected);
            at += expected.size();
            break;
        case TPatternField::Day:
            ok = ReadDigits(Text, at, 1, 2, Parts.Day);
            break;
        case TPatternField::Month:
            ok = ReadDigits(Text, at, 1, 2, Parts.Month);
            break;
        case TPatternField::Year:
            ok = ReadDigits(Text, at, 4, 4, Parts.Year);
            break;
        case TPatternField::Hour:
            ok = ReadDigits(Text, at, 1, 2, Parts.Hour);
            break;
        case TPatternField::Hour12:
            // With AM/PM the hour goes to hour12 and is converted after all tokens, since the
            // AM/PM marker may follow the hour.
            ok = ReadDigits(Text, at, 1, 2, amPm ? hour12 : Parts.Hour);
            break;
        case TPatternField::Minute:
            ok = ReadDigits(Text, at, 1, 2, Parts.Minute);
            break;
        case TPatternField::Second:
            ok = ReadDigits(Text, at, 1, 2, Parts.Second);
            break;
        case TPatternField::MilliSecond: {
            // zzz: three digits; z: the fraction without its trailing zeros.
            const bool full = t.Count >= 3;
            int count = 0;
            // z takes one to three digits and scales them to milliseconds: "5" gives 500, "05"
            // gives 50; zzz demands three.
            ok = ReadDigits(Text, at, full ? 3 : 1, 3, Parts.MilliSecond, count);
            for (; ok && count < 3; ++count)
                Parts.MilliSecond *= 10;
            break;
        }
        case TPatternField::AmPm: {
            const std::string_view rest = Text.substr(at);
            pm = rest.starts_with(t.Upper ? "PM" : "pm");
            ok = pm || rest.starts_with(t.Upper ? "AM" : "am");
            at += 2;
            break;
        }
        }
    });
    if (!ok || (hour12 >= 0 && (hour12 < 1 || hour12 > 12)))
        return false;
    if (hour12 >= 0)
        Parts.Hour = hour12 % 12 + (pm ? 12 : 0);
    At = at;
    return true;
}

} // namespace Orbalog::Detail

namespace Orbalog::Detail {

// Lays out the steps as date, one blank, time, the same text DateTimeToStr builds; false when
// either pattern overflows FSteps or MaxLiterals.
bool TCompiledText::Compile(const QString &Date, const QString &Time)
{
    FLiterals.clear();
    FCount = 0;
    if (!CompilePattern(Date))
        return false;
    const std::uint16_t at = std::uint16_t(FLiterals.size());
    FLiterals += ' ';
    if (FCount == int(std::size(FSteps)))
        return false;
    FSteps[FCount++] = Step{TPatternField::Literal, 0, false, at, 1};
    return CompilePattern(Time);
}

bool TCompiledText::CompilePattern(const QString &Pattern)
{
    // h and hh count 1..12 when their own pattern shows AM/PM.
    const bool amPm = ShowsAmPm(Pattern);
    bool fits = true;
    ForEachToken(Pattern, [&](const TPatternToken &t) {
        if (!fits)
            return;
        if (FCount == int(std::size(FSteps))) {
            fits = false;
            return;
        }
        // Numeric fields get width 1 or 2 here; Year and MilliSecond override it below.
        Step step{t.Field, std::uint8_t(t.Count >= 2 ? 2 : 1), t.Upper, 0, 0};
        switch (t.Field) {
        case TPatternField::Literal:
        case TPatternField::Quoted:
        case TPatternField::Unknown: {
            step.Field = TPatternField::Literal;
            step.At = std::uint16_t(FLiterals.size());
            // Literal, quoted and unknown tokens are all pre-rendered into FLiterals, so Write
            // only copies bytes from the 16-bit offset At.
            AppendToken(FLiterals, Pattern, t, TDateTimeParts(), amPm);
            step.Length = std::uint16_t(FLiterals.size() - step.At);
            fits = FLiterals.size() <= MaxLiterals;
            break;
        }
        case TPatternField::Year:
            step.Width = 4;
            break;
        case TPatternField::MilliSecond:
            // Width 3 marks zzz; Write trims the fraction's trailing zeros for any other width.
            step.Width = t.Count >= 3 ? 3 : 1;
            break;
        case TPatternField::Hour12:
            // h without AM/PM in its own pattern becomes a plain hour, so Write converts through
            // Hour12 only when AM/PM is shown.
            if (!amPm)
                step.Field = TPatternField::Hour;
            break;
        default:
            break;
        }
        FSteps[FCount++] = step;
    });
    return fits;
}

namespace {

// Value in decimal, at least Width digits, at Out; answers the end.
char *PutNumber(char *Out, int Value, int Width)
{
    char digits[12];
    int n = 0;
    unsigned v = unsigned(Value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (int i = n; i < Width; ++i)
        *Out++ = '0';
    while (n > 0)
        *Out++ = digits[--n];
    return Out;
}

} // namespace

// Built in a local buffer and copied once: this runs once a second, with
// cold caches, so it touches as little code as it can.
void TCompiledText::Write(std::string &Out, const TDateTimeParts &Parts) const
{
    // Large enough for every literal byte plus 12 per step, since no number or AM/PM marker writes
    // more than 12 bytes.
    char text[MaxLiterals + sizeof FSteps / sizeof FSteps[0] * 12];
    char *end = text;
    for (int i = 0; i < FCount; ++i) {
        const Step &step = FSteps[i];
        switch (step.Field) {
        case TPatternField::Literal:
            std::memcpy(end, FLiterals.data() + step.At, step.Length);
            end += step.Length;
            break;
        case TPatternField::Day:
            end = PutNumber(end, Parts.Day, step.Width);
            break;
        case TPatternField::Month:
            end = PutNumber(end, Parts.Month, step.Width);
            break;
        case TPatternField::Year:
            end = PutNumber(end, Parts.Year, 4);
            break;
        case TPatternField::Hour:
            end = PutNumber(end, Parts.Hour, step.Width);
            break;
        case TPatternField::Hour12:
            end = PutNumber(end, Hour12(Parts.Hour), step.Width);
            break;
        case TPatternField::Minute:
            end = PutNumber(end, Parts.Minute, step.Width);
            break;
        case TPatternField::Second:
            end = PutNumber(end, Parts.Second, step.Width);
            break;
        case TPatternField::MilliSecond: {
            // The fraction without trailing zeros for z: 500 -> "5", 5 -> "005".
            int value = Parts.MilliSecond, digits = 3;
            // Same trimming as AppendMilliSeconds: for z, 500 gives "5" and 5 gives "005".
            while (step.Width != 3 && digits > 1 && value % 10 == 0) {
                value /= 10;
                --digits;
            }
            end = PutNumber(end, value, digits);
            break;
        }
        case TPatternField::AmPm:
            *end++ = Parts.Hour < 12 ? (step.Upper ? 'A' : 'a') : (step.Upper ? 'P' : 'p');
            *end++ = step.Upper ? 'M' : 'm';
            break;
        default:
            break;
        }
    }
    const std::size_t length = std::size_t(end - text);
    // Resizing only on a change of length lets the usual same-length text overwrite the existing
    // buffer without reallocating.
    if (Out.size() != length)
        Out.resize(length);
    std::memcpy(Out.data(), text, length);
}

} // namespace Orbalog::Detail
