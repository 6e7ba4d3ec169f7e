#pragma once
// The one UTF-8 rule of the project: what counts as a valid sequence
// (shortest form only, no surrogates, nothing above U+10FFFF), what an
// invalid byte stands for, and how text is written. Everything that decodes
// bytes as text (the viewer, the watch display, the search, the dump header
// cut, the forwarder) or encodes characters (Format, the date-and-time text,
// the search pattern) asks here.

#include <cstddef>
#include <string>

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

// What an invalid byte stands for when bytes are read as text: the Latin-1
// character of its value (files written in Latin-1 stay readable), but
// U+FFFD for the C1 controls 0x80..0x9F, which have nothing to show.
inline constexpr char32_t InvalidByte(unsigned char Byte) noexcept
{
    return Byte < 0xA0 ? char32_t(0xFFFD) : char32_t(Byte);
}

// The character at Data and the bytes it takes: a valid sequence, or one
// invalid byte read as InvalidByte says.
inline constexpr char32_t Decode(const unsigned char *Data, std::size_t Available, int &Length) noexcept
{
    char32_t code = 0;
    Length = Sequence(Data, Available, code);
    if (Length > 0)
        return code;
    Length = 1;
    return InvalidByte(Data[0]);
}

// What a character that has no UTF-8 form (a lone surrogate, a value above
// U+10FFFF) is written as: '?', as QString::toUtf8 writes it, and as the
// trace files have always shown a lone surrogate in a QString argument.
inline constexpr char Unencodable = '?';

// The UTF-8 bytes of Code at Out (room for 4); answers their count.
inline constexpr int Encode(char32_t Code, char *Out) noexcept
{
    if (Code < 0x80) {
        Out[0] = char(Code);
        return 1;
    }
    if ((Code >= 0xD800 && Code <= 0xDFFF) || Code > 0x10FFFF) {
        Out[0] = Unencodable;
        return 1;
    }
    const int length = Code < 0x800 ? 2 : Code < 0x10000 ? 3 : 4;
    constexpr unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (int i = length - 1; i > 0; --i) {
        Out[i] = char(0x80 | (Code & 0x3F));
        Code >>= 6;
    }
    Out[0] = char(lead[length] | Code);
    return length;
}

inline void Append(std::string &Out, char32_t Code)
{
    char bytes[4];
    Out.append(bytes, std::size_t(Encode(Code, bytes)));
}

// The character of UTF-16 text at P (a surrogate pair joined; a lone
// surrogate stays as it is, for Encode to write as Unencodable); P moves past it.
inline constexpr char32_t NextUtf16(const char16_t *&P, const char16_t *End) noexcept
{
    const char32_t c = *P++;
    if (c >= 0xD800 && c <= 0xDBFF && P != End && *P >= 0xDC00 && *P <= 0xDFFF)
        return 0x10000 + ((c - 0xD800) << 10) + char32_t(*P++ - 0xDC00);
    return c;
}

// UTF-16 text as UTF-8, appended to Out.
inline void AppendUtf16(std::string &Out, const char16_t *Begin, const char16_t *End)
{
    while (Begin != End)
        Append(Out, NextUtf16(Begin, End));
}

} // namespace Orbalog::Utf8
