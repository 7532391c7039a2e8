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

    Entry crossover × length + sample of each array belongs to that crossover and sample, so the
    designs of a batch fill consecutive four- or eight-lane evaluations with no lane idle. Everything
    here runs on the audio thread.
*/
struct DesignBatch
{
    static constexpr int maxLength = 64;

    //==============================================================================
    /** Where the cutoffs (Hz) of `crossover` for the `length` samples of the batch go. */
    float* getCutoffs (int crossover) noexcept { return cutoff.data() + indexOf (crossover, 0); }

    /** Designs each cutoff of the batch for `sampleRateHz`, exactly as FilterSection's own
        designs would: lanes are independent, so designing four or eight at a time (as `lanes`
        says; it must be usable on this processor, see getDesignLanes()) changes nothing. */
    void design (float sampleRateHz, DesignLanes lanes) noexcept;

    std::size_t indexOf (int crossover, int sample) const noexcept
    {
        return static_cast<std::size_t> (crossover * length + sample);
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
    /** Room for every design of the longest batch, rounded up to whole eight-lane evaluations. */
    static constexpr std::size_t capacity = (numCrossovers * maxLength + 7) / 8 * 8;

    alignas (32) std::array<float, capacity> cutoff {};
    alignas (32) std::array<float, capacity> feedback1 {};
    alignas (32) std::array<float, capacity> feedback2 {};
    alignas (32) std::array<float, capacity> lowPassGain {};
    alignas (32) std::array<float, capacity> highPassGain {};

    /** Samples in the batch, 1 to maxLength once designed. */
    int length = 0;
};

} // namespace zenvar
