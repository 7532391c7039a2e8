/*
 * Steps LinearRamp beside the framework's linear SmoothedValue through random resets, jumps and
 * retargets, requiring identical bits both per sample and from block fills. It then checks that
 * fillNextValuesTogether over three ramps matches filling each alone. The ramp must last the rate
 * times 0.01 rounded down, and a new target must restart a full ramp from where it is. Finally,
 * approximatelyEqual decides which targets are ignored.
 */
#include "engine/splitter/LinearRamp.h"
#include "support/DspTestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace zenvar::test
{

TEST (LinearRamp, StepsExactlyAsTheFrameworksLinearSmoothedValue)
{
    // Random retargets, resets and jumps, each mirrored on the framework's class. Targets are
    // either identical or far apart, where both classes agree on what counts as a new target.
    std::mt19937 random (2024);
    std::uniform_real_distribution<float> frequency (20.0f, 20000.0f);
    std::uniform_int_distribution<int> action (0, 19);
    std::uniform_int_distribution<int> run (0, 700);

    LinearRamp ramp (1000.0f);
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> framework (1000.0f);

    for (int round = 0; round < 20000; ++round)
    {
        const auto choice = action (random);

        // choice 0, one round in twenty, resets with a rate that cycles by round, 1 jumps, 2
        // re-sends the framework's current target, 3..11 retarget at random, and 12..19 change
        // nothing.
        if (choice == 0)
        {
            const double rate = std::array<double, 4> { 22050.0, 44100.0, 48000.0, 96000.0 }[static_cast<size_t> (round % 4)];
            ramp.reset (rate, 0.01);
            framework.reset (rate, 0.01);
        }
        else if (choice == 1)
        {
            const auto value = frequency (random);
            ramp.setCurrentAndTargetValue (value);
            framework.setCurrentAndTargetValue (value);
        }
        else if (choice < 12)
        {
            const auto target = choice == 2 ? framework.getTargetValue() : frequency (random);
            ramp.setTargetValue (target);
            framework.setTargetValue (target);
        }

        // Half the runs step sample by sample, half fill a block at once.
        const auto length = run (random);

        // Block fills are compared against the framework's single steps, so fillNextValues must
        // round exactly as getNextValue does.
        if (round % 2 == 0)
        {
            for (int n = 0; n < length; ++n)
                ASSERT_EQ (bitsOf (ramp.getNextValue()), bitsOf (framework.getNextValue())) << "round " << round;
        }
        else
        {
            std::vector<float> block (static_cast<size_t> (length));
            ramp.fillNextValues (block.data(), length);

            for (const auto value : block)
                ASSERT_EQ (bitsOf (value), bitsOf (framework.getNextValue())) << "round " << round;
        }

        // Flags and values are also compared after every run, so a divergence shows even in runs
        // of length 0.
        ASSERT_EQ (ramp.isSmoothing(), framework.isSmoothing());
        ASSERT_EQ (bitsOf (ramp.getCurrentValue()), bitsOf (framework.getCurrentValue()));
        ASSERT_EQ (bitsOf (ramp.getTargetValue()), bitsOf (framework.getTargetValue()));
    }
}

TEST (LinearRamp, ThreeRampsFilledTogetherGiveWhatEachGivesAlone)
{
    // Ramps that stand still, land inside the block, land on its last value, or run on past it,
    // side by side in every combination the random retargets bring; blocks from empty to longer
    // than a ramp.
    std::mt19937 random (77);
    std::uniform_real_distribution<float> frequency (20.0f, 20000.0f);
    std::uniform_int_distribution<int> percent (0, 99);
    std::uniform_int_distribution<int> run (0, 500);

    std::array<LinearRamp, 3> together { LinearRamp (160.0f), LinearRamp (1000.0f), LinearRamp (5000.0f) };

    for (auto& ramp : together)
        ramp.reset (44100.0, 0.01);

    // The copy is taken after reset, so both sets start alike and only the way they are filled
    // differs.
    auto alone = together;

    for (int round = 0; round < 3000; ++round)
    {
        for (size_t r = 0; r < together.size(); ++r)
        {
            // Each ramp is retargeted independently with a 30% chance per round, so ramps at
            // different stages share a block.
            if (percent (random) < 30)
            {
                const auto target = frequency (random);
                together[r].setTargetValue (target);
                alone[r].setTargetValue (target);
            }
        }

        const auto length = run (random);
        std::array<std::vector<float>, 3> expected, actual;

        for (size_t r = 0; r < together.size(); ++r)
        {
            expected[r].resize (static_cast<size_t> (length));
            actual[r].resize (static_cast<size_t> (length));
            alone[r].fillNextValues (expected[r].data(), length);
        }

        // One call fills all three, and their remaining steps and current values must match the
        // lone ramps afterwards.
        LinearRamp::fillNextValuesTogether (together, { actual[0].data(), actual[1].data(), actual[2].data() }, length);

        for (size_t r = 0; r < together.size(); ++r)
        {
            SCOPED_TRACE (::testing::Message() << "round " << round << ", ramp " << r);

            for (int n = 0; n < length; ++n)
                ASSERT_EQ (bitsOf (actual[r][static_cast<size_t> (n)]), bitsOf (expected[r][static_cast<size_t> (n)])) << "value " << n;

            ASSERT_EQ (together[r].getRemainingSteps(), alone[r].getRemainingSteps());
            ASSERT_EQ (bitsOf (together[r].getCurrentValue()), bitsOf (alone[r].getCurrentValue()));
        }
    }
}

TEST (LinearRamp, RampLengthIsOneHundredthOfTheRateRoundedDown)
{
    struct Case
    {
        double rate;
        int steps;
    };

    // 22050 × 0.01 = 220.5 rounds down to 220, and 99 Hz gives 0.99, so 0 steps. Zero, negative
    // and NaN rates also give 0 steps, where a new target is reached at once and the loop never
    // runs.
    for (const auto c : { Case { 44100.0, 441 }, Case { 48000.0, 480 }, Case { 96000.0, 960 }, Case { 22050.0, 220 }, Case { 99.0, 0 }, Case { 0.0, 0 }, Case { -44100.0, 0 }, Case { std::nan (""), 0 } })
    {
        SCOPED_TRACE (c.rate);
        LinearRamp ramp (1000.0f);
        ramp.reset (c.rate, 0.01);
        EXPECT_EQ (ramp.getRampLengthInSamples(), c.steps);

        ramp.setTargetValue (2000.0f);
        int samples = 0;

        while (ramp.isSmoothing())
        {
            ramp.getNextValue();
            ++samples;
        }

        EXPECT_EQ (samples, c.steps);
        EXPECT_EQ (ramp.getCurrentValue(), 2000.0f);
    }
}

TEST (LinearRamp, ARampFrom1000To2000At44100TakesEqualStepsAndLandsExactly)
{
    LinearRamp ramp (1000.0f);
    ramp.reset (44100.0, 0.01);
    ramp.setTargetValue (2000.0f);

    auto previous = 1000.0f;

    for (int n = 1; n <= 441; ++n)
    {
        const auto value = ramp.getNextValue();
        EXPECT_NEAR (value - previous, 1000.0f / 441.0f, 4.0e-3f) << "step " << n;
        previous = value;
    }

    EXPECT_EQ (previous, 2000.0f);
    EXPECT_FALSE (ramp.isSmoothing());
    EXPECT_EQ (ramp.getNextValue(), 2000.0f);
}

TEST (LinearRamp, ANewTargetRestartsTheFullRampFromWhereItIs)
{
    LinearRamp ramp (1000.0f);
    ramp.reset (44100.0, 0.01);
    ramp.setTargetValue (2000.0f);

    // 100 of 441 steps toward 2000.
    for (int n = 0; n < 100; ++n)
        ramp.getNextValue();

    const auto reached = ramp.getCurrentValue();
    ramp.setTargetValue (500.0f);
    int samples = 0;

    for (; ramp.isSmoothing(); ++samples)
        ramp.getNextValue();

    EXPECT_GT (reached, 1000.0f);
    // Retargeting restarts all 441 steps from the value reached, not the 341 that were left.
    EXPECT_EQ (samples, 441);
    EXPECT_EQ (ramp.getCurrentValue(), 500.0f);
}

TEST (LinearRamp, ATargetApproximatelyEqualToTheCurrentOneIsIgnored)
{
    LinearRamp ramp (1000.0f);
    ramp.reset (44100.0, 0.01);
    ramp.setTargetValue (2000.0f);

    for (int n = 0; n < 200; ++n)
        ramp.getNextValue();

    const auto position = ramp.getCurrentValue();

    // One float step away: the framework's 7.0.5 class would restart the ramp here.
    ramp.setTargetValue (std::nextafter (2000.0f, 3000.0f));
    EXPECT_EQ (ramp.getTargetValue(), 2000.0f);

    int remaining = 0;

    for (; ramp.isSmoothing(); ++remaining)
        ramp.getNextValue();

    // 441 - 200 = 241, so the ramp carried on as if no target had been set.
    EXPECT_EQ (remaining, 241);
    EXPECT_GT (position, 1000.0f);
}

TEST (LinearRamp, ApproximateEqualityFollowsTheFrameworksTolerance)
{
    const auto epsilon = std::numeric_limits<float>::epsilon();
    const auto tiny = std::numeric_limits<float>::min();
    const auto infinity = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        float a, b;
        bool equal;
    };

    // Each pair is tested both ways round, so the relation must be symmetric. One step below 1000
    // is equal and 1000 × (1 + 2ε) is not; 0 equals FLT_MIN (the smallest normal float) but not
    // twice it. Matching infinities are equal, infinity is not equal to the largest finite float,
    // and NaN is never equal to anything.
    for (const auto c : { Case { 1000.0f, 1000.0f, true }, Case { 1000.0f, std::nextafter (1000.0f, 0.0f), true }, Case { 1000.0f, 1000.0f * (1.0f + 2.0f * epsilon), false }, Case { 0.0f, tiny, true }, Case { 0.0f, 2.0f * tiny, false }, Case { 0.0f, -0.0f, true }, Case { infinity, infinity, true }, Case { infinity, std::numeric_limits<float>::max(), false }, Case { nan, nan, false }, Case { nan, 1.0f, false } })
    {
        SCOPED_TRACE (::testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ (LinearRamp::approximatelyEqual (c.a, c.b), c.equal);
        EXPECT_EQ (LinearRamp::approximatelyEqual (c.b, c.a), c.equal);
    }
}

} // namespace zenvar::test
