#pragma once
// The viewer's one literal search: Find, the matching-lines filter and
// whatever comes later all search through it.
//
// Text is UTF-8. With match case off, characters compare by Unicode simple
// case folding (É and é, Σ, σ and ς, ẞ and ß, the Kelvin sign and k), in the
// pattern and in the file alike. With whole word, a hit counts only when the
// characters right before and after it are not word characters: letters,
// marks, decimal digits and connector punctuation by their Unicode category.
// A byte that is no valid UTF-8 never matches a pattern character, and as a
// neighbour counts as the Latin-1 character the viewer shows for it (so é
// written in Latin-1 is a letter, a Latin-1 no-break space is not, and the
// bytes 0x80 to 0x9F are no word characters).
//
// The pattern becomes a sequence of character classes, each the UTF-8 forms
// that fold alike. The scan looks for two of the rarest bytes of the pattern
// (by a sample of the file searched) at their fixed distance, 128 positions
// at a time, and checks the few candidates in full; plain ASCII patterns
// take the same road at full speed.

#include <Orbalog/OrbalogCoreExport.h>
#include <Orbalog/private/TextKernels.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace Orbalog {

class TFileReader;

class ORBALOG_CORE_EXPORT TTextSearch
{
public:
    static constexpr std::size_t BlockSize = std::size_t(1) << 20; // read block when the file cannot be mapped
    static constexpr std::size_t ReportStep = std::size_t(4) << 20;

    TTextSearch(std::string Pattern, bool MatchCase, bool WholeWord);

    const std::string &Pattern() const noexcept { return FPattern; }
    bool IsEmpty() const noexcept { return FClasses.empty(); }
    // The most bytes a hit takes, and the most bytes before its anchor.
    std::size_t MaxLength() const noexcept { return FMaxLength; }
    std::size_t MaxPrefix() const noexcept { return FMaxPrefix; }

    // Cancels a whole-file search from another thread, and counts the bytes
    // a search has passed over (for a progress bar); both optional.
    void SetControl(const std::atomic<bool> *Cancel, std::atomic<std::int64_t> *Done)
    {
        FCancel = Cancel;
        FDone = Done;
    }
    // Chooses the anchor bytes by how often bytes turn up in a few samples
    // of the file's part [From, To) rather than by a fixed table. Whole-file
    // searches do it on their own; a caller that scans windows itself may.
    void Tune(const TFileReader &Reader, std::int64_t From, std::int64_t To);

    // Whether whole-file searches may map the file (tests turn it off to
    // cross read blocks).
    void SetMapped(bool Mapped) { FMapped = Mapped; }
    bool WasCancelled() const noexcept { return FCancel && FCancel->load(std::memory_order_relaxed); }

    // The first hit that starts in [From, To), or -1; HitEnd() is its end.
    std::int64_t FindForward(const TFileReader &Reader, std::int64_t From, std::int64_t To);
    // The last hit that starts in [From, Before), or -1.
    std::int64_t FindBackward(const TFileReader &Reader, std::int64_t From, std::int64_t Before);
    std::int64_t HitEnd() const noexcept { return FHitEnd; }

    // The first (or, with Last, the last) hit in Data that starts in
    // [First, Limit). Bytes outside Data count as the edge of the text.
    std::int64_t FindIn(const char *Data, std::size_t Length, std::size_t First, std::size_t Limit, bool Last);

    // Calls OnHit(Start, End) for the hits in Data that start in [First,
    // Limit), in order of their anchor (a hit may start a few bytes before
    // one reported just before it only when the pattern has characters of
    // several UTF-8 lengths); stops when OnHit returns false.
    template<typename Function>
    bool ForEach(const unsigned char *Data, std::size_t Length, std::size_t First, std::size_t Limit,
                 Function &&OnHit) const
    {
        auto call = [](void *Context, std::size_t Start, std::size_t End) {
            return (*static_cast<std::remove_reference_t<Function> *>(Context))(Start, End);
        };
        return Scan(Data, Length, First, Limit, call, &OnHit);
    }

    // Word characters by the rule above.
    static bool IsWordCharacter(char32_t Code) noexcept;
    // Whether the character that ends just before At (or starts at At) in
    // Data[0, Length) is a word character; the edge of Data is none.
    static bool WordBefore(const unsigned char *Data, std::size_t At) noexcept;
    static bool WordAt(const unsigned char *Data, std::size_t Length, std::size_t At) noexcept;

private:
    using THit = bool (*)(void *Context, std::size_t Start, std::size_t End);
    struct TClass
    {
        std::uint32_t First = 0; // into FAlternatives
        std::uint32_t Count = 0;
        std::uint32_t MinLength = 0;
        std::uint32_t MaxLength = 0;
    };
    struct TAlternative
    {
        std::uint32_t Offset; // into FBytes
        std::uint32_t Length;
    };

    void Compile();
    void ChooseProbes(const std::int64_t *Frequency = nullptr);
    bool Scan(const unsigned char *Data, std::size_t Length, std::size_t First, std::size_t Limit, THit OnHit,
              void *Context) const;
    // Matches the pattern with its anchor class at At; the hit's bounds.
    bool Verify(const unsigned char *Data, std::size_t Length, std::size_t At, std::size_t &Start,
                std::size_t &End) const;
    std::int64_t Pass(const TFileReader &Reader, std::int64_t From, std::int64_t To, bool Last, bool Mapped);

    std::string FPattern;
    bool FMatchCase;
    bool FWholeWord;
    bool FMapped = true;
    bool FTuned = false;
    std::string FBytes;
    std::vector<TAlternative> FAlternatives;
    std::vector<TClass> FClasses;
    std::size_t FAnchorClass = 0;
    std::size_t FMinPrefix = 0;
    std::size_t FMaxPrefix = 0;
    std::size_t FMaxLength = 0;
    std::size_t FProbeReach = 0; // the farthest probe byte after the anchor
    TextKernels::TProbe FFirstProbe;
    TextKernels::TProbe FSecondProbe;
    const std::atomic<bool> *FCancel = nullptr;
    std::atomic<std::int64_t> *FDone = nullptr;
    std::int64_t FHitEnd = -1;
    std::vector<unsigned char> FScratch;
};

} // namespace Orbalog
