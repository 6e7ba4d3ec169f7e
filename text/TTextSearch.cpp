/*
 * Finds a byte pattern, optionally ignoring case and requiring whole words, in a file read through
 * TFileReader. Compile turns the pattern into a sequence of classes, each a set of byte strings
 * that may stand for one character; ChooseProbes picks an anchor class and two byte probes of rare
 * values, so the probe kernel proposes few positions, and Verify checks each by matching classes
 * forward and backward from the anchor. Pass walks the reader's windows in ReportStep slices,
 * adding to a progress counter and checking for cancellation between slices. FindForward and
 * FindBackward choose the ranges, and Tune can replace the cost table with byte counts sampled
 * from the file before the first large search.
 */
#include <Orbalog/private/TTextSearch.h>

#include <Orbalog/private/TFileReader.h>
#include <Orbalog/private/Utf8.h>

#include <QChar>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

namespace Orbalog {

namespace {

// How often a byte turns up in typical log text; the search anchors on the
// pattern's least common bytes.
int Commonness(unsigned char Byte) noexcept
{
    // Costs are summed and compared in ChooseProbes, so a lower value marks a byte worth anchoring
    // on.
    if (Byte == ' ')
        return 255;
    if (Byte >= '0' && Byte <= '9')
        return 190;
    if (Byte && std::strchr("etaoinsrhldcu", Byte))
        return 200;
    if (Byte >= 'a' && Byte <= 'z')
        return 150;
    if (Byte && std::strchr("-:./,", Byte))
        return 170;
    if (Byte >= 'A' && Byte <= 'Z')
        return 100;
    if (Byte == '\t')
        return 120;
    if (Byte >= 0xC2 && Byte <= 0xF4)
        return 80; // a lead byte: text in one script shares few of them
    if (Byte >= 0x80)
        return 40;
    return 60;
}

// The characters that fold alike, by their fold: pairs (fold, character)
// for every character whose fold is another, sorted by fold.
const std::vector<std::pair<char32_t, char32_t>> &FoldOrbits()
{
    // Built once, on first use, from every code point below 0x20000. Sorting by fold puts all
    // characters sharing a fold together, so Compile finds them with one equal_range; for 'k'
    // these are 'K' and the three-byte Kelvin sign.
    static const std::vector<std::pair<char32_t, char32_t>> orbits = [] {
        std::vector<std::pair<char32_t, char32_t>> pairs;
        for (char32_t code = 0; code < 0x20000; ++code) {
            const char32_t fold = QChar::toCaseFolded(code);
            if (fold != code)
                pairs.emplace_back(fold, code);
        }
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }();
    return orbits;
}

std::string Encode(char32_t Code)
{
    std::string out;
    Utf8::Append(out, Code);
    return out;
}

// A probe for a set of byte values, or none when they are too many. Costs
// are how often the bytes turn up: in the file, when a sample of it was
// counted (per million bytes), else by the table above.
bool MakeProbe(std::vector<unsigned char> Values, int Offset, TextKernels::TProbe &Probe, std::int64_t &Cost,
               const std::int64_t *Frequency)
{
    // With counted frequencies a byte's cost is its rate per million bytes; otherwise the table's
    // value, plus 20 for each exact pair.
    auto costOf
        = [Frequency](unsigned char Byte) -> std::int64_t { return Frequency ? Frequency[Byte] : Commonness(Byte); };
    const std::int64_t extraPair = Frequency ? 0 : 20;
    std::sort(Values.begin(), Values.end());
    Values.erase(std::unique(Values.begin(), Values.end()), Values.end());
    Probe = {};
    Probe.Offset = Offset;
    Cost = 0;
    // Two values one bit apart fit one masked pair: for 'A' (0x41) and 'a' (0x61), Or is 0x20 and
    // Value 0x61, and a byte ORed with 0x20 equals 0x61 only for those two.
    if (Values.size() == 2 && __builtin_popcount(Values[0] ^ Values[1]) == 1) {
        const unsigned char bit = Values[0] ^ Values[1];
        Probe.Pairs = 1;
        Probe.Or[0] = bit;
        Probe.Value[0] = Values[0] | bit;
        Cost = std::max(costOf(Values[0]), costOf(Values[1]));
        return true;
    }
    // Otherwise each value takes an exact pair, at most four of them.
    if (Values.size() > 4)
        return false;
    for (unsigned char value : Values) {
        Probe.Or[Probe.Pairs] = 0;
        Probe.Value[Probe.Pairs++] = value;
        Cost += costOf(value) + extraPair;
    }
    return true;
}

} // namespace

bool TTextSearch::IsWordCharacter(char32_t Code) noexcept
{
    // ASCII letters are tested by setting bit 0x20, which maps 'A'..'Z' onto 'a'..'z'; beyond
    // ASCII the Unicode category decides.
    if (Code < 0x80)
        return Code == '_' || (Code >= '0' && Code <= '9') || ((Code | 0x20) >= 'a' && (Code | 0x20) <= 'z');
    switch (QChar::category(Code)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Punctuation_Connector:
        return true;
    default:
        return false;
    }
}

bool TTextSearch::WordBefore(const unsigned char *Data, std::size_t At) noexcept
{
    // Steps back over up to four continuation bytes to a lead byte and decodes it; the character
    // counts only if its sequence ends exactly at At.
    if (At == 0)
        return false;
    const unsigned char last = Data[At - 1];
    if (last < 0x80)
        return IsWordCharacter(last);
    for (std::size_t k = 1; k <= 4 && k <= At; ++k) {
        if (Utf8::IsContinuation(Data[At - k]))
            continue;
        char32_t code = 0;
        if (Utf8::Sequence(Data + At - k, k, code) == int(k))
            return IsWordCharacter(code);
        break;
    }
    return IsWordCharacter(last); // no valid sequence: the byte as Latin-1
}

bool TTextSearch::WordAt(const unsigned char *Data, std::size_t Length, std::size_t At) noexcept
{
    if (At >= Length)
        return false;
    char32_t code = 0;
    // An invalid sequence is judged by its first byte alone.
    if (Utf8::Sequence(Data + At, Length - At, code) == 0)
        code = Data[At];
    return IsWordCharacter(code);
}

TTextSearch::TTextSearch(std::string Pattern, bool MatchCase, bool WholeWord)
    : FPattern(std::move(Pattern))
    , FMatchCase(MatchCase)
    , FWholeWord(WholeWord)
{
    Compile();
    ChooseProbes();
}

void TTextSearch::Compile()
{
    // Each class holds every byte string that may stand for one pattern character, with the
    // shortest and longest of their lengths.
    if (FPattern.empty())
        return;
    auto addClass = [&](const std::vector<std::string> &Forms) {
        TClass cls;
        cls.First = std::uint32_t(FAlternatives.size());
        cls.Count = std::uint32_t(Forms.size());
        cls.MinLength = ~0u;
        for (const std::string &form : Forms) {
            FAlternatives.push_back({std::uint32_t(FBytes.size()), std::uint32_t(form.size())});
            FBytes += form;
            cls.MinLength = std::min<std::uint32_t>(cls.MinLength, std::uint32_t(form.size()));
            cls.MaxLength = std::max<std::uint32_t>(cls.MaxLength, std::uint32_t(form.size()));
        }
        FClasses.push_back(cls);
    };
    if (FMatchCase) {
        // With case kept, the whole pattern is one class of one string, so verifying is one
        // comparison.
        addClass({FPattern});
    } else {
        const auto &orbits = FoldOrbits();
        const auto *data = reinterpret_cast<const unsigned char *>(FPattern.data());
        std::size_t i = 0;
        while (i < FPattern.size()) {
            char32_t code = 0;
            const int length = Utf8::Sequence(data + i, FPattern.size() - i, code);
            if (length == 0) {
                // A byte that does not start valid UTF-8 becomes a class of itself, matched only
                // as that byte.
                addClass({std::string(1, FPattern[i])});
                ++i;
                continue;
            }
            // The class holds the fold and every character folding to it, as UTF-8 and without
            // duplicates; for 'k' that gives lengths 1 and 3.
            const char32_t fold = QChar::toCaseFolded(code);
            std::vector<char32_t> codes{fold};
            auto range = std::equal_range(orbits.begin(), orbits.end(), std::make_pair(fold, char32_t(0)),
                                          [](const auto &a, const auto &b) { return a.first < b.first; });
            for (auto it = range.first; it != range.second; ++it)
                codes.push_back(it->second);
            std::vector<std::string> forms;
            for (char32_t c : codes)
                forms.push_back(Encode(c));
            std::sort(forms.begin(), forms.end());
            forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
            addClass(forms);
            i += std::size_t(length);
        }
    }
    // The longest text a hit can span, summing the longest form of each class.
    for (const TClass &cls : FClasses)
        FMaxLength += cls.MaxLength;
}

void TTextSearch::Tune(const TFileReader &Reader, std::int64_t From, std::int64_t To)
{
    // A few stretches spread over the part to be searched.
    constexpr std::size_t Piece = 16 * 1024;
    constexpr int Pieces = 4;
    std::vector<unsigned char> sample(Piece);
    std::int64_t counts[256] = {};
    std::int64_t total = 0;
    for (int k = 0; k < Pieces; ++k) {
        // The pieces start evenly apart: for From 0 and To 1,000,000 they start at 0, 250,000,
        // 500,000 and 750,000.
        const std::int64_t at = From + (To - From) / Pieces * k;
        const std::size_t got
            = Reader.ReadAt(at, sample.data(), std::size_t(std::min<std::int64_t>(std::int64_t(Piece), To - at)));
        for (std::size_t i = 0; i < got; ++i)
            ++counts[sample[i]];
        total += std::int64_t(got);
    }
    // Marked tuned even when the sample is too short, so no later search samples again.
    FTuned = true;
    if (total < std::int64_t(Piece))
        return; // too little to go by: the table stays
    std::int64_t frequency[256];
    for (int b = 0; b < 256; ++b)
        frequency[b] = 1 + counts[b] * 1000000 / total;
    ChooseProbes(frequency);
}

void TTextSearch::ChooseProbes(const std::int64_t *Frequency)
{
    // Picks the anchor whose two cheapest probes sum to the lowest score. A class of several
    // lengths can be probed only on its first bytes and pays a fixed penalty; a run of one-length
    // classes offers every byte position in it, at a fixed distance from the run's start.
    if (FClasses.empty())
        return;
    FMinPrefix = FMaxPrefix = 0;
    struct TCandidate
    {
        TextKernels::TProbe Probe;
        std::int64_t Cost;
    };
    // Fixed costs weigh a single probe and a class of several lengths; with
    // counted frequencies they are small against the frequencies.
    const std::int64_t single = Frequency ? 0 : 60;
    const std::int64_t mixed = Frequency ? 1000 : 100;
    std::int64_t bestScore = std::numeric_limits<std::int64_t>::max();
    auto consider = [&](std::size_t Anchor, std::vector<TCandidate> &Candidates, std::int64_t Penalty) {
        if (Candidates.empty())
            return;
        std::sort(Candidates.begin(), Candidates.end(),
                  [](const TCandidate &a, const TCandidate &b) { return a.Cost < b.Cost; });
        const TCandidate &first = Candidates[0];
        const TCandidate &second = Candidates.size() > 1 ? Candidates[1] : Candidates[0];
        // With one candidate only, its cost counts twice plus the single penalty, since both
        // probes are then the same.
        const std::int64_t score = first.Cost + (Candidates.size() > 1 ? second.Cost : first.Cost + single) + Penalty;
        if (score >= bestScore)
            return;
        bestScore = score;
        FAnchorClass = Anchor;
        // The first probe is the rarer: the kernel tests it first.
        FFirstProbe = first.Probe;
        FSecondProbe = second.Probe;
    };
    std::size_t c = 0;
    while (c < FClasses.size()) {
        if (FClasses[c].MinLength != FClasses[c].MaxLength) {
            // A class of several lengths: a probe on its first bytes alone.
            std::vector<unsigned char> firsts;
            for (std::uint32_t k = 0; k < FClasses[c].Count; ++k)
                firsts.push_back(static_cast<unsigned char>(FBytes[FAlternatives[FClasses[c].First + k].Offset]));
            std::vector<TCandidate> one(1);
            if (MakeProbe(firsts, 0, one[0].Probe, one[0].Cost, Frequency))
                consider(c, one, mixed);
            ++c;
            continue;
        }
        // A run of classes of one length each: every byte position is at a
        // fixed distance from the run's start.
        const std::size_t runStart = c;
        std::vector<TCandidate> candidates;
        int offset = 0;
        for (; c < FClasses.size() && FClasses[c].MinLength == FClasses[c].MaxLength; ++c) {
            const TClass &cls = FClasses[c];
            for (std::uint32_t b = 0; b < cls.MinLength; ++b, ++offset) {
                std::vector<unsigned char> values;
                for (std::uint32_t k = 0; k < cls.Count; ++k)
                    values.push_back(static_cast<unsigned char>(FBytes[FAlternatives[cls.First + k].Offset + b]));
                TCandidate candidate;
                if (MakeProbe(values, offset, candidate.Probe, candidate.Cost, Frequency))
                    candidates.push_back(candidate);
            }
        }
        consider(runStart, candidates, 0);
    }
    if (bestScore == std::numeric_limits<std::int64_t>::max()) {
        // Nothing to anchor on: every position is a candidate.
        FAnchorClass = 0;
        // ORing any byte with 0xFF gives 0xFF, so these probes pass at every position.
        FFirstProbe.Pairs = FSecondProbe.Pairs = 1;
        FFirstProbe.Or[0] = FSecondProbe.Or[0] = 0xFF;
        FFirstProbe.Value[0] = FSecondProbe.Value[0] = 0xFF;
    }
    // The classes before the anchor span between FMinPrefix and FMaxPrefix bytes, so a hit starts
    // that far before its anchor.
    for (std::size_t k = 0; k < FAnchorClass; ++k) {
        FMinPrefix += FClasses[k].MinLength;
        FMaxPrefix += FClasses[k].MaxLength;
    }
    // How far past the anchor the probes read, so that no probe reads beyond the data.
    FProbeReach = std::size_t(std::max(FFirstProbe.Offset, FSecondProbe.Offset));
}

bool TTextSearch::Verify(const unsigned char *Data, std::size_t Length, std::size_t At, std::size_t &Start,
                         std::size_t &End) const
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(FBytes.data());
    std::size_t q = At;
    // Each class takes the first alternative that fits, with no going back to try another; the
    // forward pass gives End, and then the classes before the anchor are matched backward from At
    // to give Start.
    for (std::size_t c = FAnchorClass; c < FClasses.size(); ++c) {
        const TClass &cls = FClasses[c];
        bool matched = false;
        for (std::uint32_t k = 0; k < cls.Count && !matched; ++k) {
            const TAlternative &alt = FAlternatives[cls.First + k];
            if (q + alt.Length <= Length && std::memcmp(Data + q, bytes + alt.Offset, alt.Length) == 0) {
                q += alt.Length;
                matched = true;
            }
        }
        if (!matched)
            return false;
    }
    End = q;
    q = At;
    for (std::size_t c = FAnchorClass; c-- > 0;) {
        const TClass &cls = FClasses[c];
        bool matched = false;
        for (std::uint32_t k = 0; k < cls.Count && !matched; ++k) {
            const TAlternative &alt = FAlternatives[cls.First + k];
            if (alt.Length <= q && std::memcmp(Data + q - alt.Length, bytes + alt.Offset, alt.Length) == 0) {
                q -= alt.Length;
                matched = true;
            }
        }
        if (!matched)
            return false;
    }
    Start = q;
    return !FWholeWord || (!WordBefore(Data, Start) && !WordAt(Data, Length, End));
}

bool TTextSearch::Scan(const unsigned char *Data, std::size_t Length, std::size_t First, std::size_t Limit, THit OnHit,
                       void *Context) const
{
    if (FClasses.empty() || Length <= FProbeReach)
        return true;
    // A hit starting in [First, Limit) has its anchor between First plus FMinPrefix and Limit plus
    // FMaxPrefix, and the probes must stay inside the data: with First 0, Limit 100, prefixes 1
    // and 3, reach 2 and Length 90, anchors run from 1 to 88.
    const std::size_t from = First + FMinPrefix;
    const std::size_t to = std::min(Limit + FMaxPrefix, Length - FProbeReach);
    if (from >= to)
        return true;
    struct TState
    {
        const TTextSearch *Search;
        const unsigned char *Data;
        std::size_t Length, First, Limit;
        THit OnHit;
        void *Context;
    } state{this, Data, Length, First, Limit, OnHit, Context};
    auto candidate = [](void *Context, std::size_t At) {
        const TState &s = *static_cast<TState *>(Context);
        std::size_t start = 0, end = 0;
        // Verified hits whose start falls outside [First, Limit) are dropped; the callback's
        // answer decides whether scanning goes on.
        if (!s.Search->Verify(s.Data, s.Length, At, start, end) || start < s.First || start >= s.Limit)
            return true;
        return s.OnHit(s.Context, start, end);
    };
    return TextKernels::Kernels().Probe(Data, from, to, FFirstProbe, FSecondProbe, candidate, &state);
}

std::int64_t TTextSearch::FindIn(const char *Data, std::size_t Length, std::size_t First, std::size_t Limit, bool Last)
{
    const auto *data = reinterpret_cast<const unsigned char *>(Data);
    std::int64_t best = -1, bestEnd = -1;
    Limit = std::min(Limit, Length);
    // For the last hit every one is looked at and the latest start kept; for the first, scanning
    // stops at the first one reported.
    if (Last) {
        ForEach(data, Length, First, Limit, [&](std::size_t Start, std::size_t End) {
            if (std::int64_t(Start) > best) {
                best = std::int64_t(Start);
                bestEnd = std::int64_t(End);
            }
            return true;
        });
    } else {
        auto earliest = [&](std::size_t Start, std::size_t End) {
            if (best < 0 || std::int64_t(Start) < best) {
                best = std::int64_t(Start);
                bestEnd = std::int64_t(End);
            }
            return false;
        };
        ForEach(data, Length, First, Limit, earliest);
        // With characters of several lengths before the anchor, a hit found
        // later may start a little earlier.
        if (best >= 0 && FMaxPrefix > FMinPrefix) {
            // Example: with one 'k' class before the anchor (lengths 1 to 3), a first hit at 9
            // leads to a rescan from 9 + 1 - 3 = 7 up to 9, which finds a hit at 8 whose anchor
            // came later.
            const std::size_t from = std::max<std::size_t>(First, std::size_t(best) + FMinPrefix - FMaxPrefix);
            ForEach(data, Length, from, std::size_t(best), [&](std::size_t Start, std::size_t End) {
                if (std::int64_t(Start) < best) {
                    best = std::int64_t(Start);
                    bestEnd = std::int64_t(End);
                }
                return true;
            });
        }
    }
    FHitEnd = bestEnd;
    return best;
}

std::int64_t TTextSearch::Pass(const TFileReader &Reader, std::int64_t From, std::int64_t To, bool Last, bool Mapped)
{
    std::int64_t hit = -1, hitEnd = -1;
    auto visit = [&](const TFileReader::TWindow &Window) {
        // Slices of ReportStep bytes keep progress moving and let cancellation end a long window
        // early.
        for (std::size_t position = Window.Begin; position < Window.End;) {
            const std::size_t stop = std::min(Window.End, position + ReportStep);
            const std::int64_t at
                = FindIn(reinterpret_cast<const char *>(Window.Data), Window.Length, position, stop, Last);
            if (FDone)
                FDone->fetch_add(std::int64_t(stop - position), std::memory_order_relaxed);
            if (at >= 0) {
                // Window offsets are turned into file offsets by adding the window's base; going
                // backward each later hit replaces the one before, so the last one stays.
                hit = Window.Base + at;
                hitEnd = Window.Base + FHitEnd;
                if (!Last)
                    return false;
            }
            if (WasCancelled())
                return false;
            position = stop;
        }
        return true;
    };
    Reader.Visit(From, To, FMaxPrefix + 4, FMaxLength + 4, visit, FScratch, Mapped && FMapped);
    FHitEnd = hitEnd;
    return hit;
}

std::int64_t TTextSearch::FindForward(const TFileReader &Reader, std::int64_t From, std::int64_t To)
{
    From = std::max<std::int64_t>(From, 0);
    // Tuning happens only once, for a range longer than BlockSize.
    if (!FTuned && To - From > std::int64_t(BlockSize))
        Tune(Reader, From, To);
    // Close hits (the next one on screen) are found with a short read, before
    // any mapping is set up.
    const std::int64_t near = std::min(To, From + std::int64_t(BlockSize) / 4);
    std::int64_t at = Pass(Reader, From, near, false, false);
    if (at < 0 && near < To && !WasCancelled())
        at = Pass(Reader, near, To, false, true);
    return at;
}

std::int64_t TTextSearch::FindBackward(const TFileReader &Reader, std::int64_t From, std::int64_t Before)
{
    From = std::max<std::int64_t>(From, 0);
    if (!FTuned && Before - From > std::int64_t(BlockSize))
        Tune(Reader, From, Before);
    std::int64_t step = std::int64_t(BlockSize) / 4;
    // The first chunk, a quarter block below Before, is read without mapping; the rest go down in
    // 16 MiB chunks, each searched for its last hit, until one is found or From is reached.
    for (std::int64_t high = Before; high > From && !WasCancelled(); high -= step, step = std::int64_t(16) << 20) {
        const std::int64_t low = std::max(From, high - step);
        const std::int64_t at = Pass(Reader, low, high, true, high != Before);
        if (at >= 0)
            return at;
        if (low == From)
            break;
    }
    return -1;
}

} // namespace Orbalog
