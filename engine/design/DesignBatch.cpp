/*
 * Turns each crossover's row of cutoffs into the four coefficient rows through
 * DesignArithmetic::design, on whole vectors of four, eight or sixteen lanes. DesignBatch::design
 * picks the width, and designInLanes pads each row to whole vectors. It then designs two vectors
 * at a time, then any odd vector left over. A row flagged constant is designed once and copied
 * along.
 */
#include "DesignBatch.h"

#include "engine/design/DesignArithmetic.h"
#include "engine/vector/Float16.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace zenvar
{

namespace
{
// memcpy puts no alignment requirement on `index`; the caller keeps the whole vector inside the
// array.
template <typename Lanes, typename Array>
ZENVAR_FORCE_INLINE Lanes load (const Array& values, std::size_t index) noexcept
{
    Lanes lanes;
    std::memcpy (&lanes.lanes, values.data() + index, sizeof (lanes.lanes));
    return lanes;
}

template <typename Lanes, typename Array>
ZENVAR_FORCE_INLINE void store (Array& values, std::size_t index, Lanes lanes) noexcept
{
    std::memcpy (values.data() + index, &lanes.lanes, sizeof (lanes.lanes));
}

template <typename Lanes>
ZENVAR_FORCE_INLINE void storeDesigns (DesignBatch& batch, std::size_t index, const DesignArithmetic::Coefficients<Lanes>& designs) noexcept
{
    store (batch.feedback1, index, designs.feedback1);
    store (batch.feedback2, index, designs.feedback2);
    store (batch.lowPassGain, index, designs.lowPassGain);
    store (batch.highPassGain, index, designs.highPassGain);
}

template <typename Lanes>
ZENVAR_FORCE_INLINE void designInLanes (DesignBatch& batch, float sampleRateHz) noexcept
{
    constexpr auto numLanes = static_cast<int> (sizeof (typename Lanes::Lanes) / sizeof (float));
    const auto rate = Lanes::broadcast (sampleRateHz);

    for (int crossover = 0; crossover < numCrossovers; ++crossover)
    {
        // Example with length 5 and four lanes: end is first + 5, and the padding below copies
        // cutoff[first + 4] into first + 5 to first + 7, so the row holds two whole vectors.
        const auto first = batch.indexOf (crossover, 0);
        const auto end = batch.indexOf (crossover, batch.length);

        // The lanes past the last design get a real cutoff, so that they compute nothing strange;
        // their designs land in the row's margin.
        for (auto i = end; (i - first) % numLanes != 0; ++i)
            batch.cutoff[i] = batch.cutoff[end - 1];

        // A constant row designs only its first sample (designedEnd = first + 1), and the fill
        // below copies that design along the row.
        const auto isConstant = batch.isRowConstant[static_cast<std::size_t> (crossover)];
        const auto designedEnd = isConstant ? first + 1 : end;

        // The pair loop runs while more than one vector remains: with length 5 and four lanes it
        // runs once, over first to first + 7, and the tail then does nothing. With length 4 it
        // never runs and the tail designs the one vector. The padded length is whole vectors, so
        // the second evaluation stays inside the padding.
        auto i = first;

        // Two evaluations at a time: each is a long chain of dependent operations, and written
        // side by side their instructions interleave, so the processor overlaps more of them.
        for (; i + numLanes < designedEnd; i += 2 * numLanes)
        {
            const auto designs = DesignArithmetic::design (load<Lanes> (batch.cutoff, i), rate);
            const auto nextDesigns = DesignArithmetic::design (load<Lanes> (batch.cutoff, i + numLanes), rate);
            storeDesigns (batch, i, designs);
            storeDesigns (batch, i + numLanes, nextDesigns);
        }

        // The one vector left over, and the single evaluation of a constant row.
        if (i < designedEnd)
            storeDesigns (batch, i, DesignArithmetic::design (load<Lanes> (batch.cutoff, i), rate));

        // Only first + 1 up to end is overwritten; the lanes an evaluation wrote past end keep
        // their own designs.
        if (isConstant)
            for (auto* row : { &batch.feedback1, &batch.feedback2, &batch.lowPassGain, &batch.highPassGain })
                std::fill (row->begin() + static_cast<std::ptrdiff_t> (first) + 1, row->begin() + static_cast<std::ptrdiff_t> (end), (*row)[first]);
    }
}

void designInFourLanes (DesignBatch& batch, float sampleRateHz) noexcept
{
    designInLanes<Float4> (batch, sampleRateHz);
}

#if ZENVAR_HAS_AVX_LANES
ZENVAR_AVX_FUNCTION void designInEightLanes (DesignBatch& batch, float sampleRateHz) noexcept
{
    designInLanes<Float8> (batch, sampleRateHz);
}

// Same body as designInEightLanes; only the function attribute differs.
ZENVAR_AVX2_FUNCTION void designInEightLanesWithIntegers (DesignBatch& batch, float sampleRateHz) noexcept
{
    designInLanes<Float8> (batch, sampleRateHz);
}

ZENVAR_AVX512_FUNCTION void designInSixteenLanes (DesignBatch& batch, float sampleRateHz) noexcept
{
    designInLanes<Float16> (batch, sampleRateHz);
}
#endif
} // namespace

// Without AVX (on ARM, for example) there are four lanes only, and `lanes` goes unread.
void DesignBatch::design (float sampleRateHz, [[maybe_unused]] DesignLanes lanes) noexcept
{
#if ZENVAR_HAS_AVX_LANES
    // Checked widest first; any other value falls through to four lanes.
    if (lanes == DesignLanes::sixteen)
        return designInSixteenLanes (*this, sampleRateHz);

    if (lanes == DesignLanes::eightWithIntegers)
        return designInEightLanesWithIntegers (*this, sampleRateHz);

    if (lanes == DesignLanes::eight)
        return designInEightLanes (*this, sampleRateHz);
#endif

    designInFourLanes (*this, sampleRateHz);
}

} // namespace zenvar
