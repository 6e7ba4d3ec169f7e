// The kernels for any x86-64 processor (SSE2), or plain loops elsewhere.

#include "TextKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
struct TSse2
{
    static std::uint64_t Bits(const unsigned char *Data, __m128i Want, __m128i Or)
    {
        const __m128i x = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(Data)), Or);
        // An SSE2 movemask covers 16 bytes, so only its low 16 bits are kept.
        return std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, Want))) & 0xFFFFu;
    }
    static std::uint64_t Fold64(const unsigned char *Data, unsigned char Or, unsigned char Value)
    {
        const __m128i want = _mm_set1_epi8(char(Value));
        const __m128i fold = _mm_set1_epi8(char(Or));
        // Four 16-byte loads fill the 64-bit mask, each shifted to its bytes' place, so bit i
        // stands for Data[i].
        return Bits(Data, want, fold) | Bits(Data + 16, want, fold) << 16 | Bits(Data + 32, want, fold) << 32
               | Bits(Data + 48, want, fold) << 48;
    }
    // OR with zero leaves every byte unchanged, so this is a plain byte comparison.
    static std::uint64_t Equal64(const unsigned char *Data, unsigned char Value) { return Fold64(Data, 0, Value); }
    static bool Both128(const unsigned char *A, unsigned char OrA, unsigned char ValueA, const unsigned char *B,
                        unsigned char OrB, unsigned char ValueB)
    {
        // True when, at some index among the 128, A matches ValueA and B matches ValueB together.
        return ((Fold64(A, OrA, ValueA) & Fold64(B, OrB, ValueB))
                | (Fold64(A + 64, OrA, ValueA) & Fold64(B + 64, OrB, ValueB)))
               != 0;
    }
};
using TSimd = TSse2;
#else
struct TPlain
{
    static std::uint64_t Fold64(const unsigned char *Data, unsigned char Or, unsigned char Value)
    {
        std::uint64_t mask = 0;
        for (int i = 0; i < 64; ++i)
            mask |= std::uint64_t((Data[i] | Or) == Value) << i;
        return mask;
    }
    static std::uint64_t Equal64(const unsigned char *Data, unsigned char Value) { return Fold64(Data, 0, Value); }
    static bool Both128(const unsigned char *A, unsigned char OrA, unsigned char ValueA, const unsigned char *B,
                        unsigned char OrB, unsigned char ValueB)
    {
        return ((Fold64(A, OrA, ValueA) & Fold64(B, OrB, ValueB))
                | (Fold64(A + 64, OrA, ValueA) & Fold64(B + 64, OrB, ValueB)))
               != 0;
    }
};
using TSimd = TPlain;
#endif

} // namespace

#include "TextKernels.inc"

namespace Orbalog::TextKernels {

void AddEnd(std::int64_t End, TIndexState &State, std::vector<TCheckpoint> &Out)
{
    AddEndHere(End, State, Out);
}

namespace Avx2 {
const TKernels *Kernels() noexcept;
}

const TKernels &PortableKernels() noexcept
{
    // The same loop templates, instantiated with this file's SSE2 or plain-loop primitives.
    static const TKernels kernels{IndexLoop<TSimd>, CountLoop<TSimd>, NextEndLoop<TSimd>, ProbeLoop<TSimd>};
    return kernels;
}

const TKernels &Kernels() noexcept
{
    // A function-local static, so the processor check runs once and its result is shared by every
    // caller and thread.
    static const TKernels *const chosen = [] {
        const TKernels *fast = Avx2::Kernels();
        // Falls back to the portable table when the processor lacks AVX2 or the build is not
        // x86-64.
        return fast ? fast : &PortableKernels();
    }();
    return *chosen;
}

} // namespace Orbalog::TextKernels
