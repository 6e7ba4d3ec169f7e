// The kernels for processors with AVX2, used only where the processor says
// it has it. Only the functions below the target switch get AVX2 code: the
// library code they call (the vector's growth) stays portable.

#include "TextKernels.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <vector>

#pragma GCC push_options
#pragma GCC target("avx2,popcnt,bmi,lzcnt")

namespace {

struct TAvx2
{
    // The Or bits are set in every byte before comparing, so one comparison can match several byte
    // values; with 0x20, both cases of an ASCII letter match.
    static std::uint64_t Bits(const unsigned char *Data, __m256i Want, __m256i Or)
    {
        const __m256i x = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(Data)), Or);
        // The movemask gives one bit per byte for 32 bytes. Going through uint32_t keeps a set top
        // bit from sign-extending into the upper half of the 64-bit mask.
        return std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, Want)));
    }
    static std::uint64_t Fold64(const unsigned char *Data, unsigned char Or, unsigned char Value)
    {
        const __m256i want = _mm256_set1_epi8(char(Value));
        const __m256i fold = _mm256_set1_epi8(char(Or));
        // Bit i of the result stands for Data[i], over 64 bytes.
        return Bits(Data, want, fold) | Bits(Data + 32, want, fold) << 32;
    }
    static bool Both128(const unsigned char *A, unsigned char OrA, unsigned char ValueA, const unsigned char *B,
                        unsigned char OrB, unsigned char ValueB)
    {
        const __m256i wantA = _mm256_set1_epi8(char(ValueA));
        const __m256i foldA = _mm256_set1_epi8(char(OrA));
        const __m256i wantB = _mm256_set1_epi8(char(ValueB));
        const __m256i foldB = _mm256_set1_epi8(char(OrB));
        // The lambda yields all-ones in each byte where A matches ValueA and B matches ValueB at
        // the same index.
        auto at = [&](int Offset) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(A + Offset));
            const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(B + Offset));
            return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(x, foldA), wantA),
                                    _mm256_cmpeq_epi8(_mm256_or_si256(y, foldB), wantB));
        };
        // All four 32-byte slices of the 128 bytes are merged, so a single test answers whether
        // any index matches.
        const __m256i any = _mm256_or_si256(_mm256_or_si256(at(0), at(32)), _mm256_or_si256(at(64), at(96)));
        // testz gives 1 only when every bit is zero, so the negation is true if at least one
        // position matched.
        return !_mm256_testz_si256(any, any);
    }
    static std::uint64_t Equal64(const unsigned char *Data, unsigned char Value)
    {
        const __m256i want = _mm256_set1_epi8(char(Value));
        const std::uint64_t low = std::uint32_t(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(Data)), want)));
        const std::uint64_t high = std::uint32_t(_mm256_movemask_epi8(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(Data + 32)), want)));
        return low | high << 32;
    }
};
using TSimd = TAvx2;

} // namespace

#include "TextKernels.inc"

#pragma GCC pop_options

namespace Orbalog::TextKernels::Avx2 {

const TKernels *Kernels() noexcept
{
    // The table is built on the first call but handed out only when the checks below pass.
    static const TKernels kernels{IndexLoop<TSimd>, CountLoop<TSimd>, NextEndLoop<TSimd>, ProbeLoop<TSimd>};
    // Initialises the processor data that __builtin_cpu_supports reads.
    __builtin_cpu_init();
    // nullptr tells the caller to use the portable kernels instead.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") ? &kernels : nullptr;
}

} // namespace Orbalog::TextKernels::Avx2

#else

namespace Orbalog::TextKernels::Avx2 {

const TKernels *Kernels() noexcept
{
    // Builds for other processors never offer the AVX2 kernels.
    return nullptr;
}

} // namespace Orbalog::TextKernels::Avx2

#endif
