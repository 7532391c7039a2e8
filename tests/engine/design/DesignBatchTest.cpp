/*
 * Checks that a batch design gives exactly the bits of a single four-lane Butterworth design of
 * that one cutoff, for every crossover and sample slot. It covers each kind of design instructions
 * the processor supports, three rates and several batch lengths. The first slots hold awkward
 * cutoffs and the rest hold seeded random ones.
 */
#include "engine/design/DesignBatch.h"
#include "support/DspTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace zenvar::test
{

TEST (DesignBatch, DesignsEveryCutoffBitForBitAsASectionDesignsIt)
{
    // Cutoffs inside the crossover range and well outside it (where the warped angle is held
    // at its limits), batch lengths that leave lanes of the last evaluation unused.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    // These fill the first eleven slots in crossover-then-sample order; the remaining slots take
    // random cutoffs between 20 Hz and 20 kHz.
    const std::vector<float> awkward { 20.0f, 20000.0f, 0.0f, -5.0f, nan, infinity, -infinity, 1.0e6f, 11025.0f, 24000.0f, 1.0e-30f };
    // A fixed seed gives the same cutoffs on every run; the generator lives outside the loops, so
    // each batch continues its sequence.
    std::mt19937 random (31);
    std::uniform_real_distribution<float> hz (20.0f, 20000.0f);
    // Every kind of design instructions this processor has, the eight lanes without AVX2's
    // integer arithmetic included.
    std::vector<DesignLanes> designLanes { DesignLanes::four };

    if (getWidestLaneWidth() == LaneWidth::eight)
        designLanes.push_back (DesignLanes::eight);

    if (getDesignLanes (LaneWidth::eight) == DesignLanes::eightWithIntegers)
        designLanes.push_back (DesignLanes::eightWithIntegers);

    // When sixteen lanes are available, the eight-lane integer path is tested as well.
    if (getDesignLanes (LaneWidth::eight) == DesignLanes::sixteen)
        designLanes.insert (designLanes.end(), { DesignLanes::eightWithIntegers, DesignLanes::sixteen });

    for (const auto lanes : designLanes)
    {
        for (const auto rate : { 22050.0f, 44100.0f, 192000.0f })
        {
            for (const auto length : { 1, 3, 7, 21, DesignBatch::maxLength })
            {
                SCOPED_TRACE (::testing::Message() << "design lanes " << static_cast<int> (lanes) << ", " << rate << " Hz, " << length << " samples");
                DesignBatch batch;
                batch.length = length;
                // Reset for each batch, so every batch starts with the awkward cutoffs.
                size_t next = 0;

                for (int crossover = 0; crossover < numCrossovers; ++crossover)
                    for (int n = 0; n < length; ++n)
                        batch.getCutoffs (crossover)[n] = next < awkward.size() ? awkward[next++] : hz (random);

                // A copy of the inputs taken before design, so the reference uses the cutoffs as
                // written, whatever design does to the batch.
                const auto cutoffs = batch.cutoff;
                batch.design (rate, lanes);

                for (int crossover = 0; crossover < numCrossovers; ++crossover)
                {
                    for (int n = 0; n < length; ++n)
                    {
                        const auto i = batch.indexOf (crossover, n);
                        // The reference puts the same cutoff and rate into all four lanes of one
                        // design.
                        const auto expected = ButterworthDesign::compute (Float4::broadcast (cutoffs[i]), Float4::broadcast (rate));
                        const auto actual = batch.get (crossover, n);
                        ASSERT_TRUE (sameBits (actual.feedback1, expected.feedback1)) << "cutoff " << cutoffs[i];
                        ASSERT_TRUE (sameBits (actual.feedback2, expected.feedback2)) << "cutoff " << cutoffs[i];
                        ASSERT_TRUE (sameBits (actual.lowPassGain, expected.lowPassGain)) << "cutoff " << cutoffs[i];
                        ASSERT_TRUE (sameBits (actual.highPassGain, expected.highPassGain)) << "cutoff " << cutoffs[i];
                    }
                }
            }
        }
    }
}

} // namespace zenvar::test
