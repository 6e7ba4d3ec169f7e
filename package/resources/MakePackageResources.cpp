// Writes the package's binary resources into a folder:
//  - the four palette bitmaps TTRACING.bmp, TWATCHTRACING.bmp, TORBALOG.bmp
//    and TFILEVIEWER.bmp: 24 x 24 pixels, 4 bits per pixel, uncompressed,
//    the standard 16-colour palette, an olive frame whose colour (the
//    bottom-left pixel's) the palette shows as transparent;
//  - DESCRIPTION: the package's display name in UTF-16 (little endian),
//    with a terminating zero.
// The files are committed beside this program; run it again after changing a
// picture:  orbalog-make-package-resources package/resources
// It uses the standard library alone, so the same source always gives the
// same bytes.

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int Side = 24;

// The standard 16-colour palette, as red, green, blue.
// clang-format off
constexpr std::array<std::array<std::uint8_t, 3>, 16> Palette{{
    {0, 0, 0},       // 0 black
    {128, 0, 0},     // 1 maroon
    {0, 128, 0},     // 2 green
    {128, 128, 0},   // 3 olive
    {0, 0, 128},     // 4 navy
    {128, 0, 128},   // 5 purple
    {0, 128, 128},   // 6 teal
    {128, 128, 128}, // 7 grey
    {192, 192, 192}, // 8 silver (light grey)
    {255, 0, 0},     // 9 red
    {0, 255, 0},     // 10 lime
    {255, 255, 0},   // 11 yellow
    {0, 0, 255},     // 12 blue
    {255, 0, 255},   // 13 fuchsia
    {0, 255, 255},   // 14 aqua
    {255, 255, 255}, // 15 white
}};
// clang-format on

// One letter a colour in the pictures below.
int ColourIndex(char Letter)
{
    // clang-format off
    switch (Letter) {
    case 'k': return 0;  // black: footprints, dark edges
    case 'o': return 3;  // olive: the frame, shown transparent
    case 'n': return 4;  // navy: title bar
    case 'a': return 7;  // grey
    case 's': return 8;  // light grey
    case 'l': return 10; // lime: a light
    case 'w': return 15; // white
    default: throw std::runtime_error(std::string("unknown colour letter ") + Letter);
    }
}

using TPicture = std::array<std::string_view, Side>;

// clang-format off

// The file tracer: a small grey box with a dark frame and a green light in
// the top-left corner; light grey around it, crossed by a trail of footprints.
constexpr TPicture Tracing{
    "oooooooooooooooooooooooo",
    "osssssssssssssssssssssso",
    "oskkkkkkkkssssssssssssso",
    "oskaaaaaakssssssssssssso",
    "oskallaaakssssssssssskso",
    "oskallaaaksssssksssskkso",
    "oskaaaaaakssssskkssskkso",
    "oskaaaaaakssssskksssssso",
    "oskkkkkkkkssssssssssssso",
    "osssssssssssssssssssssso",
    "osssssssssssssskssssssso",
    "ossssssssksssskkssssssso",
    "osssssssskkssskkssssssso",
    "osssssssskksssssssssssso",
    "osssssssssssssssssssssso",
    "osssssssssssssssssssssso",
    "osssssssskssssssssssssso",
    "ossksssskkssssssssssssso",
    "osskkssskkssssssssssssso",
    "osskksssssssssssssssssso",
    "osssssssssssssssssssssso",
    "osssssssssssssssssssssso",
    "osssssssssssssssssssssso",
    "oooooooooooooooooooooooo",
};

// The watch tracer: a white text area in a sunken frame (black top and left
// edges, grey and white bottom and right edges) with footprints on it.
constexpr TPicture WatchTracing{
    "oooooooooooooooooooooooo",
    "okkkkkkkkkkkkkkkkkkkkkko",
    "okwwwwwwwwwwwwwwwwwwwawo",
    "okwwwwwwwwwwwwwwwwwwwawo",
    "okwwwwwwwwwwwwwkwwwwwawo",
    "okwwwwwwwwwwwwwkkwwwwawo",
    "okwwwwwwwwwwwwwkkwwwwawo",
    "okwwwwwwwwwwwwwwwwwwwawo",
    "okwwwwwwwwwwwwwwwwwwwawo",
    "okwwwwwwwwwwwwwkwwwwwawo",
    "okwwwwwwwkwwwwkkwwwwwawo",
    "okwwwwwwwkkwwwkkwwwwwawo",
    "okwwwwwwwkkwwwwwwwwwwawo",
    "okwwwwwwwwwwwwwwwwwwwawo",
    "okwwwwwwwwwwwwwwwwwwwawo",
    "okwwwwwwwkwwwwwwwwwwwawo",
    "okwkwwwwkkwwwwwwwwwwwawo",
    "okwkkwwwkkwwwwwwwwwwwawo",
    "okwkkwwwwwwwwwwwwwwwwawo",
    "okwwwwwwwwwwwwwwwwwwwawo",
    "okwwwwwwwwwwwwwwwwwwwawo",
    "okaaaaaaaaaaaaaaaaaaaawo",
    "okwwwwwwwwwwwwwwwwwwwwwo",
    "oooooooooooooooooooooooo",
};

// The tracing window: a blue title bar with a green box at its left end and
// white buttons at its right end, over a grey client area with footprints.
constexpr TPicture Orbalog{
    "oooooooooooooooooooooooo",
    "okkkkkkkkkkkkkkkkkkkkkko",
    "oknnnnnnnnnnnnnnnnnnnnko",
    "oknllnnnnnnnnnnwwnwwnnko",
    "oknllnnnnnnnnnnwwnwwnnko",
    "oknnnnnnnnnnnnnnnnnnnnko",
    "okssssssssssssssssssssko",
    "okssssssssssssssssssssko",
    "okssssssssssssssssssssko",
    "okssssssssssssssssssssko",
    "okssssssssssssssksssssko",
    "okssssssssksssskksssssko",
    "oksssssssskkssskksssssko",
    "oksssssssskkssssssssssko",
    "okssssssssssssssssssssko",
    "okssssssssssssssssssssko",
    "okssssssssksssssssssssko",
    "okssksssskksssssssssssko",
    "oksskkssskksssssssssssko",
    "oksskkssssssssssssssssko",
    "okssssssssssssssssssssko",
    "okssssssssssssssssssssko",
    "okkkkkkkkkkkkkkkkkkkkkko",
    "oooooooooooooooooooooooo",
};

// The file viewer: the same window holding a white page with a folded
// top-right corner and footprints on it.
constexpr TPicture FileViewer{
    "oooooooooooooooooooooooo",
    "okkkkkkkkkkkkkkkkkkkkkko",
    "oknnnnnnnnnnnnnnnnnnnnko",
    "oknllnnnnnnnnnnwwnwwnnko",
    "oknllnnnnnnnnnnwwnwwnnko",
    "oknnnnnnnnnnnnnnnnnnnnko",
    "okssssssssssssssssssssko",
    "oksskkkkkkkkkkkkssssssko",
    "oksskwwwwwwwwwwkksssssko",
    "oksskwwwwwwwkwwkakssssko",
    "oksskwwwwwwwkkwkaaksssko",
    "oksskwwwwwwwkkwkkkksssko",
    "oksskwwwwwwwwwwwwwksssko",
    "oksskwwwwwwwwwwwwwksssko",
    "oksskwwwwwwwkwwwwwksssko",
    "oksskwkwwwwkkwwwwwksssko",
    "oksskwkkwwwkkwwwwwksssko",
    "oksskwkkwwwwwwwwwwksssko",
    "oksskwwwwwwwwwwwwwksssko",
    "oksskwwwwwwwwwwwwwksssko",
    "oksskkkkkkkkkkkkkkksssko",
    "okssssssssssssssssssssko",
    "okkkkkkkkkkkkkkkkkkkkkko",
    "oooooooooooooooooooooooo",
};

// clang-format on

// The package's display name: 25 characters.
constexpr std::u16string_view Description = u"Orbalog Tracer Components";

void Put16(std::vector<std::uint8_t> &Out, std::uint16_t Value)
{
    Out.push_back(Value & 0xFF);
    Out.push_back(Value >> 8);
}

void Put32(std::vector<std::uint8_t> &Out, std::uint32_t Value)
{
    for (int shift = 0; shift < 32; shift += 8)
        Out.push_back((Value >> shift) & 0xFF);
}

// Checks a picture: 24 rows of 24 known letters, the frame olive all round and
// no olive inside it (the palette would show such a pixel as a hole).
void Check(std::string_view Name, const TPicture &Picture)
{
    for (int y = 0; y < Side; ++y) {
        if (Picture[y].size() != Side)
            throw std::runtime_error(std::string(Name) + ": row " + std::to_string(y) + " is "
                                     + std::to_string(Picture[y].size()) + " pixels wide");
        for (int x = 0; x < Side; ++x) {
            const bool frame = x == 0 || y == 0 || x == Side - 1 || y == Side - 1;
            const bool olive = ColourIndex(Picture[y][x]) == 3;
            if (frame != olive)
                throw std::runtime_error(std::string(Name) + ": pixel " + std::to_string(x) + "," + std::to_string(y)
                                         + (frame ? " of the frame is not olive" : " inside the frame is olive"));
        }
    }
}

// A device-independent bitmap file: file header, information header, the 16
// palette entries (blue, green, red, 0), then the rows from the bottom up,
// two pixels a byte (the left one in the high nibble), each row 12 bytes.
std::vector<std::uint8_t> Bitmap(const TPicture &Picture)
{
    constexpr std::uint32_t RowBytes = (Side * 4 + 31) / 32 * 4;
    constexpr std::uint32_t PixelOffset = 14 + 40 + 16 * 4;
    constexpr std::uint32_t ImageSize = RowBytes * Side;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, PixelOffset + ImageSize);
    Put32(out, 0); // reserved
    Put32(out, PixelOffset);
    Put32(out, 40); // information header size
    Put32(out, Side); // width
    Put32(out, Side); // height, positive: bottom-up rows
    Put16(out, 1); // planes
    Put16(out, 4); // bits per pixel
    Put32(out, 0); // uncompressed
    Put32(out, ImageSize);
    Put32(out, 0); // horizontal resolution: unspecified
    Put32(out, 0); // vertical resolution
    Put32(out, 16); // colours used
    Put32(out, 0); // all colours important
    for (const auto &rgb : Palette) {
        out.push_back(rgb[2]);
        out.push_back(rgb[1]);
        out.push_back(rgb[0]);
        out.push_back(0);
    }
    for (int y = Side - 1; y >= 0; --y) {
        for (int x = 0; x < Side; x += 2)
            out.push_back(std::uint8_t(ColourIndex(Picture[y][x]) << 4 | ColourIndex(Picture[y][x + 1])));
    }
    return out;
}

std::vector<std::uint8_t> DescriptionBytes()
{
    std::vector<std::uint8_t> out;
    for (char16_t c : Description)
        Put16(out, c);
    Put16(out, 0);
    return out;
}

void Write(const std::string &Path, const std::vector<std::uint8_t> &Bytes)
{
    std::ofstream file(Path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(Bytes.data()), std::streamsize(Bytes.size()));
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + Path);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    static_assert(Description.size() == 25);
    const std::string folder = argv[1];
    const struct
    {
        std::string_view Name;
        const TPicture &Picture;
    } bitmaps[] = {
        {"TTRACING", Tracing},
        {"TWATCHTRACING", WatchTracing},
        {"TORBALOG", Orbalog},
        {"TFILEVIEWER", FileViewer},
    };
    try {
        for (const auto &bitmap : bitmaps) {
            Check(bitmap.Name, bitmap.Picture);
            Write(folder + "/" + std::string(bitmap.Name) + ".bmp", Bitmap(bitmap.Picture));
        }
        Write(folder + "/DESCRIPTION", DescriptionBytes());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
