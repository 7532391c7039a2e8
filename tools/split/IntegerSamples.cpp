/*
 * Converts float samples to full-scale 32-bit integers, four at a time with SSE2 where the build
 * has it and one at a time for the rest. Both paths clamp at -1 and 1 and round through the same
 * double-precision offset, so they give identical bits.
 */
#include "tools/split/IntegerSamples.h"

#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define ZENVAR_INTEGER_SAMPLES_SSE2 1
#else
 #define ZENVAR_INTEGER_SAMPLES_SSE2 0
#endif

namespace zenvar::split
{

namespace
{
constexpr double highestInteger = (double) std::numeric_limits<int>::max();

/** Adding 1.5 x 2^52 leaves the rounded integer in the low 32 bits of the sum. */
constexpr double roundingOffset = 6755399441055744.0;

int convertOne (float sample) noexcept
{
    const double value = sample;

    if (value <= -1.0)
        return std::numeric_limits<int>::min();

    if (value >= 1.0)
        return std::numeric_limits<int>::max();

    // Between 2^52 and 2^53 a double has no fractional bits, so the sum is rounded to an integer
    // (ties to even) whose two's-complement form fills the low 32 bits. For example, 0.5 gives
    // 1073741823.5, rounded to 1073741824, and -0.5 gives -1073741824.
    const double sum = highestInteger * value + roundingOffset;
    std::uint64_t bits = 0;
    std::memcpy (&bits, &sum, sizeof (bits));
    return (int) (std::uint32_t) bits;
}

#if ZENVAR_INTEGER_SAMPLES_SSE2
/** Two samples: the same operations as convertOne(), the clamped lanes chosen by mask. */
__m128i convertTwo (__m128d values) noexcept
{
    const auto sums = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (highestInteger), values), _mm_set1_pd (roundingOffset));
    auto integers = _mm_shuffle_epi32 (_mm_castpd_si128 (sums), _MM_SHUFFLE (3, 3, 2, 0)); // low halves in lanes 0, 1

    // The comparison masks are 64 bits per double; the same shuffle narrows them to 32-bit lanes
    // lined up with the integers.
    const auto isLow = _mm_shuffle_epi32 (_mm_castpd_si128 (_mm_cmple_pd (values, _mm_set1_pd (-1.0))), _MM_SHUFFLE (3, 3, 2, 0));
    const auto isHigh = _mm_shuffle_epi32 (_mm_castpd_si128 (_mm_cmpge_pd (values, _mm_set1_pd (1.0))), _MM_SHUFFLE (3, 3, 2, 0));

    integers = _mm_or_si128 (_mm_andnot_si128 (isLow, integers), _mm_and_si128 (isLow, _mm_set1_epi32 (std::numeric_limits<int>::min())));
    integers = _mm_or_si128 (_mm_andnot_si128 (isHigh, integers), _mm_and_si128 (isHigh, _mm_set1_epi32 (std::numeric_limits<int>::max())));
    return integers;
}
#endif
} // namespace

void convertToIntegerSamples (const float* source, int* destination, int numSamples) noexcept
{
    int i = 0;

   #if ZENVAR_INTEGER_SAMPLES_SSE2
    // Each group of four floats is widened to two pairs of doubles, converted, and the two 64-bit
    // halves are recombined in order. The fewer than four samples left over go through
    // convertOne().
    for (; i + 4 <= numSamples; i += 4)
    {
        const auto floats = _mm_loadu_ps (source + i);
        const auto low = convertTwo (_mm_cvtps_pd (floats));
        const auto high = convertTwo (_mm_cvtps_pd (_mm_movehl_ps (floats, floats)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination + i), _mm_unpacklo_epi64 (low, high));
    }
   #endif

    for (; i < numSamples; ++i)
        destination[i] = convertOne (source[i]);
}

} // namespace zenvar::split
