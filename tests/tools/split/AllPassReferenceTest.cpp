// The exact reference that zenvar-split --check compares the band sum with: the cascade of the
// three crossover all-passes, unit magnitude at every frequency.

#include "tools/split/AllPassReference.h"

#include "ResponseTestSupport.h"

#include <gtest/gtest.h>

using namespace zenvar::split;

TEST (ZenvarSplitAllPassReference, IsTheCascadeOfTheThreeCrossoverAllPasses)
{
    // Each shared setting gets a fresh reference, prepared with that setting's sample rate and
    // three crossover frequencies.
    for (const auto& setting : zenvar::test::allPassSettings)
    {
        AllPassReference reference;
        reference.prepare (setting.sampleRate, setting.crossoversHz);

        for (const auto hz : zenvar::test::allPassProbeFrequencies)
        {
            SCOPED_TRACE (juce::String (hz) + " Hz at " + juce::String (setting.sampleRate) + " Hz");
            const auto expected = zenvar::test::idealCascade (setting, hz);
            // The response is measured at one probe frequency by feeding samples through
            // processSample.
            const auto measured = zenvar::test::measureResponse ([&] (double x)
                                                                 { return reference.processSample (x); },
                                                                 setting.sampleRate,
                                                                 hz);

            // The magnitude must be 1 within 1e-9, and the difference from the ideal cascade must
            // be within the same bound.
            EXPECT_NEAR (std::abs (measured), 1.0, 1.0e-9);
            EXPECT_LT (std::abs (measured - expected), 1.0e-9) << "measured " << measured << ", expected " << expected;
        }
    }
}

TEST (ZenvarSplitAllPassReference, ResetForgetsThePreviousSignal)
{
    AllPassReference reference;
    reference.prepare (44100.0, { 160.0f, 1000.0f, 5000.0f });
    std::vector<double> first, again;

    // The response to a unit impulse, 256 samples long, is the first reference.
    for (int n = 0; n < 256; ++n)
        first.push_back (reference.processSample (n == 0 ? 1.0 : 0.0));

    reference.reset();

    for (int n = 0; n < 256; ++n)
        again.push_back (reference.processSample (n == 0 ? 1.0 : 0.0));

    // The comparison is exact, so any filter state left over from the first run would change at
    // least one sample.
    EXPECT_EQ (first, again);
}
