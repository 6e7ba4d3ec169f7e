/*
 * Turns the UTF-8 bytes of one line into display units and counts the columns they take. Next
 * decodes one unit, mapping control bytes to visible symbols and code points above the BMP to
 * surrogate pairs. Advance adds up the unit widths and, where SSE2 is available, skips 16 plain
 * ASCII bytes at once. The public helpers (Shown, Columns, OffsetOfColumn, ColumnOfOffset, Copied)
 * all start at column 0 and run the same walk, each with its own visitor.
 */
#include <Orbalog/private/TLineDecoder.h>
#include <Orbalog/private/Utf8.h>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Orbalog {

namespace {

const unsigned char *Bytes(std::string_view Line)
{
    return reinterpret_cast<const unsigned char *>(Line.data());
}

} // namespace

TLineDecoder::TUnit TLineDecoder::Next(const unsigned char *Data, std::size_t Available) noexcept
{
    TUnit unit;
    const unsigned char byte = Data[0];
    // An ASCII byte is one unit: Text keeps the raw byte, while Chars holds what is shown.
    if (byte < 0x80) {
        unit.Text[0] = byte;
        if (byte == '\t') {
            unit.Tab = true;
            // A tab has no characters; its width comes from Width, which is given the column.
            unit.Count = 0;
        } else if (byte < 0x20) {
            // Control bytes are shown as Unicode Control Pictures: 0x0A becomes U+240A.
            unit.Chars[0] = char16_t(0x2400 + byte);
        } else if (byte == 0x7F) {
            unit.Chars[0] = char16_t(0x2421);
        } else {
            unit.Chars[0] = byte;
        }
        return unit;
    }
    char32_t code = 0;
    // Sequence returns the byte length, or 0 when invalid; Available bounds it so a sequence cut
    // off at the end of the data is not read past.
    const int length = Utf8::Sequence(Data, Available, code);
    if (length == 0) {
        // An invalid lead byte becomes the single unit InvalidByte gives, used both as shown and
        // as copied text.
        unit.Chars[0] = char16_t(Utf8::InvalidByte(byte));
        unit.Text[0] = unit.Chars[0];
        return unit;
    }
    unit.Bytes = length;
    if (code >= 0x10000) {
        code -= 0x10000;
        // For U+1F600: 0x1F600 - 0x10000 = 0xF600, high half 0xD800 + 0x3D = 0xD83D, low half
        // 0xDC00 + 0x200 = 0xDE00.
        unit.Chars[0] = char16_t(0xD800 + (code >> 10));
        unit.Chars[1] = char16_t(0xDC00 + (code & 0x3FF));
        unit.Count = 2;
    } else {
        // C1 control code points U+0080 to U+009F are shown as U+FFFD.
        unit.Chars[0] = (code >= 0x80 && code < 0xA0) ? char16_t(0xFFFD) : char16_t(code);
    }
    // Copied text takes the shown units here, replacement included; only ASCII units keep a Text
    // that differs from Chars.
    unit.Text[0] = unit.Chars[0];
    unit.Text[1] = unit.Chars[1];
    unit.TextCount = unit.Count;
    return unit;
}

std::size_t TLineDecoder::Advance(const unsigned char *Data, std::size_t Length, std::size_t Available,
                                  std::int64_t &Column) noexcept
{
    std::size_t i = 0;
    while (i < Length) {
#if defined(__SSE2__)
        if (i + 16 <= Length) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Data + i));
            const __m128i tab = _mm_cmpeq_epi8(block, _mm_set1_epi8('\t'));
            // OR-ing with the tab mask means movemask is zero only if no byte has its high bit set
            // and none is a tab; each of those 16 bytes is then taken as one column.
            if (_mm_movemask_epi8(_mm_or_si128(block, tab)) == 0) {
                Column += 16;
                i += 16;
                continue;
            }
        }
#endif
        // Available - i lets a multibyte sequence starting before Length be read in full past it.
        const TUnit unit = Next(Data + i, Available - i);
        Column += Width(unit, Column);
        // When the last unit crosses Length, the index returned ends past Length.
        i += std::size_t(unit.Bytes);
    }
    return i;
}

// A tab, a surrogate pair, or a unit the range starts inside.
bool TLineDecoder::TShown::Append(std::int64_t Column, const TUnit &Unit)
{
    const std::int64_t width = Width(Unit, Column);
    // Units that end at or before From are skipped.
    if (Column + width <= From)
        return true;
    if (Unit.Tab) {
        // Only the part of a tab inside [From, To) becomes spaces: a tab from column 6 to 8 with
        // From 7 gives one space.
        Text.append(QString(qsizetype(std::min(Column + width, To) - std::max(Column, From)), u' '));
        return true;
    }
    for (int k = 0; k < Unit.Count; ++k)
        if (Column + k >= From && Column + k < To)
            Text.append(QChar(Unit.Chars[k]));
    return true;
}

bool TLineDecoder::TCopied::operator()(std::int64_t, std::int64_t, const TUnit &Unit)
{
    for (int k = 0; k < Unit.TextCount; ++k)
        Text.append(Unit.Text[k] == 0 ? QChar(0x2400) : QChar(Unit.Text[k]));
    return true;
}

QString TLineDecoder::Shown(std::string_view Line, std::int64_t FromColumn, std::int64_t ToColumn)
{
    QString text;
    std::int64_t column = 0;
    Walk(Bytes(Line), Line.size(), Line.size(), 0, column,
         TShown{text, std::max<std::int64_t>(FromColumn, 0), ToColumn});
    return text;
}

std::int64_t TLineDecoder::Columns(std::string_view Line) noexcept
{
    std::int64_t column = 0;
    Advance(Bytes(Line), Line.size(), Line.size(), column);
    return column;
}

std::int64_t TLineDecoder::OffsetOfColumn(std::string_view Line, std::int64_t Column)
{
    std::int64_t column = 0;
    TUnitAtColumn find{Column, std::int64_t(Line.size())};
    Walk(Bytes(Line), Line.size(), Line.size(), 0, column, find);
    return find.Offset;
}

std::int64_t TLineDecoder::ColumnOfOffset(std::string_view Line, std::int64_t Offset)
{
    std::int64_t column = 0;
    Walk(Bytes(Line), Line.size(), Line.size(), 0, column, TUnitsBefore{Offset});
    return column;
}

QString TLineDecoder::Copied(std::string_view Line, std::int64_t From, std::int64_t To)
{
    QString text;
    // Offsets are clamped to the line and To never falls below From: From -5 and To 3 on a 10-byte
    // line copy bytes 0 to 3.
    From = std::clamp<std::int64_t>(From, 0, std::int64_t(Line.size()));
    To = std::clamp<std::int64_t>(To, From, std::int64_t(Line.size()));
    std::int64_t column = 0;
    const std::string_view part = Line.substr(std::size_t(From), std::size_t(To - From));
    Walk(Bytes(part), part.size(), part.size(), 0, column, TCopied{text});
    return text;
}

} // namespace Orbalog
