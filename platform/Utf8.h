#pragma once
// The one UTF-8 rule of the project: what counts as a valid sequence
// (shortest form only, no surrogates, nothing above U+10FFFF). Everything
// that decodes bytes as text (the viewer, the watch display, the search, the
// dump header cut) asks here.

#include <cstddef>

namespace Orbalog::Utf8 {

inline constexpr bool IsContinuation(unsigned char Byte) noexcept
{
    return (Byte & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at Data and its code point; 0 when the
// bytes there are no valid sequence (overlong forms and surrogates included).
// Available bytes are readable from Data (at least 1); a sequence cut by
// their end is not valid.
inline constexpr int Sequence(const unsigned char *Data, std::size_t Available, char32_t &Code) noexcept
{
    const unsigned char lead = Data[0];
    if (lead < 0x80) {
        Code = lead;
        return 1;
    }
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        Code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        Code = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        Code = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (std::size_t(length) > Available || Data[1] < low || Data[1] > high)
        return 0;
    for (int i = 1; i < length; ++i) {
        if (!IsContinuation(Data[i]))
            return 0;
        Code = (Code << 6) | (Data[i] & 0x3F);
    }
    return length;
}

} // namespace Orbalog::Utf8
