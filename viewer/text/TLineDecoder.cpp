/*
 * Next maps one byte or UTF-8 sequence to at most two UTF-16 units for display and for copying;
 * Advance sums their widths through Width to move a column over a byte range, skipping 16 plain
 * ASCII bytes at a time when SSE2 is available.
 */
#include <Orbalog/private/TLineDecoder.h>
#include <Orbalog/private/Utf8.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Orbalog {

TLineDecoder::TUnit TLineDecoder::Next(const unsigned char *Data, std::size_t Available) noexcept
{
    TUnit unit;
    const unsigned char byte = Data[0];
    if (byte < 0x80) {
        unit.Text[0] = byte;
        // A tab shows no characters (Count 0); Width pads it to the next multiple of TabWidth.
        if (byte == '\t') {
            unit.Tab = true;
            unit.Count = 0;
        } else if (byte < 0x20) {
            // For example 0x01 shows as U+2401, while Text keeps the raw byte for copying.
            unit.Chars[0] = char16_t(0x2400 + byte);
        } else if (byte == 0x7F) {
            unit.Chars[0] = char16_t(0x2421);
        } else {
            unit.Chars[0] = byte;
        }
        return unit;
    }
    char32_t code = 0;
    const int length = Utf8::Sequence(Data, Available, code);
    if (length == 0) {
        // An invalid lead byte takes one byte: 0x80..0x9F shows as U+FFFD, any higher byte as its
        // Latin-1 character, e.g. 0xE9 as é.
        unit.Chars[0] = byte < 0xA0 ? char16_t(0xFFFD) : char16_t(byte);
        unit.Text[0] = unit.Chars[0];
        return unit;
    }
    unit.Bytes = length;
    if (code >= 0x10000) {
        // For example U+1F600 less 0x10000 is 0xF600, giving 0xD83D then 0xDE00; Count 2 makes it
        // two columns.
        code -= 0x10000;
        unit.Chars[0] = char16_t(0xD800 + (code >> 10));
        unit.Chars[1] = char16_t(0xDC00 + (code & 0x3FF));
        unit.Count = 2;
    } else {
        unit.Chars[0] = (code >= 0x80 && code < 0xA0) ? char16_t(0xFFFD) : char16_t(code);
    }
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
            // The mask is zero only when no byte has its high bit set and none is a tab; every
            // such byte takes exactly one column.
            if (_mm_movemask_epi8(_mm_or_si128(block, tab)) == 0) {
                Column += 16;
                i += 16;
                continue;
            }
        }
#endif
        const TUnit unit = Next(Data + i, Available - i);
        Column += Width(unit, Column);
        // A sequence that starts before Length may run past it, so the count returned can exceed
        // Length.
        i += std::size_t(unit.Bytes);
    }
    return i;
}

} // namespace Orbalog
