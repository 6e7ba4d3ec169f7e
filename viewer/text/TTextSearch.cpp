/*
 * Finds a literal byte pattern in a file that is read in blocks of BlockSize bytes. The
 * constructor folds the pattern when case is ignored and picks the two positions whose bytes
 * Commonness rates rarest. FindIn looks for those two bytes together, 16 positions at a time with
 * SSE2, confirms each candidate with Matches, and checks the tail one position at a time.
 * FindForward and FindBackward walk the blocks in their direction and stop at the first block with
 * a hit; FindInBlock reads each block with margins so hits that cross its end, and the word-edge
 * test, still see their bytes.
 */
#include <Orbalog/private/TTextSearch.h>

#include <Orbalog/private/TFileReader.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Orbalog {

namespace {

inline unsigned char Fold(unsigned char Byte) noexcept
{
    return (Byte >= 'A' && Byte <= 'Z') ? Byte | 0x20 : Byte;
}

inline bool IsLetter(unsigned char Byte) noexcept
{
    return Fold(Byte) >= 'a' && Fold(Byte) <= 'z';
}

// How often a byte turns up in typical log text; the search anchors on the
// pattern's least common bytes.
int Commonness(unsigned char Byte) noexcept
{
    if (Byte == ' ')
        return 255;
    if (Byte >= '0' && Byte <= '9')
        return 190;
    // strchr also finds the terminating NUL, so byte 0 is excluded explicitly.
    if (std::strchr("etaoinsrhldcu", Byte) && Byte)
        return 200;
    if (Byte >= 'a' && Byte <= 'z')
        return 150;
    if (std::strchr("-:./,", Byte) && Byte)
        return 170;
    if (Byte >= 'A' && Byte <= 'Z')
        return 100;
    if (Byte == '\t')
        return 120;
    if (Byte >= 0x80)
        return 40;
    return 60;
}

} // namespace

bool TTextSearch::IsWordByte(unsigned char Byte) noexcept
{
    return Byte >= 0x80 || Byte == '_' || (Byte >= '0' && Byte <= '9') || IsLetter(Byte);
}

TTextSearch::TTextSearch(std::string Pattern, bool MatchCase, bool WholeWord)
    : FPattern(std::move(Pattern))
    , FMatchCase(MatchCase)
    , FWholeWord(WholeWord)
{
    FFolded = FPattern;
    if (!FMatchCase)
        std::transform(FFolded.begin(), FFolded.end(), FFolded.begin(),
                       [](char c) { return char(Fold(static_cast<unsigned char>(c))); });
    auto score = [&](std::size_t i) {
        const unsigned char c = static_cast<unsigned char>(FFolded[i]);
        return Commonness(c);
    };
    // The lowest score wins, and ties keep the earlier position. For folded "id=7" the scores are
    // 200, 200, 60 and 190, so FRare1 is 2 and the loop below picks 3 for FRare2.
    for (std::size_t i = 1; i < FFolded.size(); ++i)
        if (score(i) < score(FRare1))
            FRare1 = i;
    // For a one-byte pattern FRare2 stays equal to FRare1, so both compares test the same byte.
    FRare2 = FRare1;
    for (std::size_t i = 0; i < FFolded.size(); ++i)
        if (i != FRare1 && (FRare2 == FRare1 || score(i) < score(FRare2)))
            FRare2 = i;
}

bool TTextSearch::Matches(const unsigned char *Data, std::size_t Length, std::size_t At) const
{
    const std::size_t n = FPattern.size();
    if (FMatchCase) {
        if (std::memcmp(Data + At, FPattern.data(), n) != 0)
            return false;
    } else {
        const auto *pattern = reinterpret_cast<const unsigned char *>(FFolded.data());
        for (std::size_t k = 0; k < n; ++k)
            if (Fold(Data[At + k]) != pattern[k])
                return false;
    }
    if (!FWholeWord)
        return true;
    if (At > 0 && IsWordByte(Data[At - 1]))
        return false;
    return At + n >= Length || !IsWordByte(Data[At + n]);
}

std::int64_t TTextSearch::FindIn(const char *Data, std::size_t Length, std::size_t First, std::size_t Limit,
                                 bool Last) const
{
    const std::size_t n = FPattern.size();
    if (n == 0 || Length < n)
        return -1;
    // Limit is cut so that every candidate pattern fits inside Data; this also keeps the 16-byte
    // SSE loads at i + FRare1 and i + FRare2 inside Data.
    Limit = std::min(Limit, Length - n + 1);
    const auto *data = reinterpret_cast<const unsigned char *>(Data);
    std::int64_t hit = -1;
    std::size_t i = First;
#if defined(__SSE2__)
    const unsigned char c1 = static_cast<unsigned char>(FFolded[FRare1]);
    const unsigned char c2 = static_cast<unsigned char>(FFolded[FRare2]);
    const __m128i want1 = _mm_set1_epi8(char(c1));
    const __m128i want2 = _mm_set1_epi8(char(c2));
    // Setting bit 5 folds exactly the two cases of a letter together.
    const __m128i fold1 = _mm_set1_epi8(!FMatchCase && IsLetter(c1) ? 0x20 : 0);
    const __m128i fold2 = _mm_set1_epi8(!FMatchCase && IsLetter(c2) ? 0x20 : 0);
    for (; i + 16 <= Limit; i += 16) {
        const __m128i x = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + FRare1)), fold1);
        const __m128i y = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + FRare2)), fold2);
        // Bit k of mask is set when position i + k has the first rare byte at FRare1 and the
        // second at FRare2; only these candidates get the full comparison.
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, want1), _mm_cmpeq_epi8(y, want2))));
        for (; mask; mask &= mask - 1) {
            const std::size_t at = i + std::size_t(__builtin_ctz(mask));
            if (Matches(data, Length, at)) {
                // Candidates come in ascending order, so with Last the loop keeps going and hit
                // ends up as the last one.
                if (!Last)
                    return std::int64_t(at);
                hit = std::int64_t(at);
            }
        }
    }
#endif
    for (; i < Limit; ++i)
        if (Matches(data, Length, i)) {
            if (!Last)
                return std::int64_t(i);
            hit = std::int64_t(i);
        }
    return hit;
}

std::int64_t TTextSearch::FindInBlock(const TFileReader &Reader, std::int64_t Low, std::int64_t High, bool Last)
{
    // One byte before and the pattern's length after the block come along,
    // for hits that reach past its end and for the whole-word test.
    const std::size_t n = FPattern.size();
    // For example, Low = 1048576, High = 2097152 and a 5-byte pattern read 1048582 bytes from
    // 1048575, and hit starts are sought at buffer positions [1, 1048577).
    const std::int64_t base = Low > 0 ? Low - 1 : 0;
    const std::size_t wanted = std::size_t(High - base) + n;
    if (FBuffer.size() < wanted)
        FBuffer.resize(std::max(wanted, BlockSize + n + 1));
    // Near the file's end fewer bytes come back, and FindIn treats got as the end of the text.
    const std::size_t got = Reader.ReadAt(base, FBuffer.data(), wanted);
    const std::int64_t at = FindIn(FBuffer.data(), got, std::size_t(Low - base), std::size_t(High - base), Last);
    return at < 0 ? -1 : base + at;
}

std::int64_t TTextSearch::FindForward(const TFileReader &Reader, std::int64_t From, std::int64_t To)
{
    // Blocks follow one another upward from From, and any hit in one block lies before any hit in
    // the next, so the first hit found is the first in the range.
    for (std::int64_t low = std::max<std::int64_t>(From, 0); low < To; low += std::int64_t(BlockSize)) {
        const std::int64_t at = FindInBlock(Reader, low, std::min(To, low + std::int64_t(BlockSize)), false);
        if (at >= 0)
            return at;
    }
    return -1;
}

std::int64_t TTextSearch::FindBackward(const TFileReader &Reader, std::int64_t From, std::int64_t Before)
{
    From = std::max<std::int64_t>(From, 0);
    // Blocks go down from Before to From and each is searched for its last hit, so the first hit
    // found is the last in the range.
    for (std::int64_t high = Before; high > From; high -= std::int64_t(BlockSize)) {
        const std::int64_t at = FindInBlock(Reader, std::max(From, high - std::int64_t(BlockSize)), high, true);
        if (at >= 0)
            return at;
    }
    return -1;
}

} // namespace Orbalog
