#pragma once

#include "engine/parameters/CrossoverParameters.h"
#include "engine/design/FilterSection.h"
#include "engine/vector/LaneWidth.h"

#include <array>
#include <cstddef>

namespace zenvar
{

/** The designs of the three crossovers for every sample of a run of up to maxLength samples: while
    the crossovers ramp, each sample has designs of its own.

    Each crossover's designs lie in a row of its own, sample by sample, with `margin` entries
    before and after it, so that code reading a few samples either side of the run in whole
    vectors (the band tree's ramp steps, LaneDesigns.h) stays inside the arrays. The margins hold
    finite designs or zeros, never anything a run's result depends on. Everything here runs on
    the audio thread.
*/
struct DesignBatch
{
    static constexpr int maxLength = 128;

    /** Entries before and after each crossover's row. */
    static constexpr int margin = 16;

    //==============================================================================
    /** Where the cutoffs (Hz) of `crossover` for the `length` samples of the batch go. */
    float* getCutoffs (int crossover) noexcept { return cutoff.data() + indexOf (crossover, 0); }

    /** Designs each cutoff of the batch for `sampleRateHz`, exactly as FilterSection's own
        designs would: lanes are independent, so designing four or eight at a time (as `lanes`
        says; it must be usable on this processor, see getDesignLanes()) changes nothing. */
    void design (float sampleRateHz, DesignLanes lanes) noexcept;

    /** The entry of `crossover` at `sample`; samples from -margin to maxLength + margin - 1 lie
        inside the arrays. */
    static constexpr std::size_t indexOf (int crossover, int sample) noexcept
    {
        return static_cast<std::size_t> (crossover * rowLength + margin + sample);
    }

    /** The design of `crossover` at `sample`, broadcast into all four lanes. */
    ButterworthDesign get (int crossover, int sample) const noexcept
    {
        const auto i = indexOf (crossover, sample);
        return { Float4::broadcast (cutoff[i]),
                 Float4::broadcast (feedback1[i]),
                 Float4::broadcast (feedback2[i]),
                 Float4::broadcast (lowPassGain[i]),
                 Float4::broadcast (highPassGain[i]) };
    }

    //==============================================================================
    /** One crossover's row with its margins; whole sixteen-lane evaluations of the longest batch fit
        inside it. */
    static constexpr int rowLength = margin + maxLength + margin;
    static constexpr std::size_t capacity = numCrossovers * rowLength;

    static_assert (margin >= 15 && margin % 16 == 0 && maxLength % 16 == 0,
                   "rows must start on sixteen-lane boundaries, and an evaluation's unused lanes must stay inside the row");

    alignas (32) std::array<float, capacity> cutoff {};
    alignas (32) std::array<float, capacity> feedback1 {};
    alignas (32) std::array<float, capacity> feedback2 {};
    alignas (32) std::array<float, capacity> lowPassGain {};
    alignas (32) std::array<float, capacity> highPassGain {};

    /** Samples in the batch, 1 to maxLength once designed. */
    int length = 0;
};

} // namespace zenvar
