// The single-precision all-passes that give zenvar-split --check its floor: in every rounding
// variant they must be the plug-in's filters, close to the exact cascade but not identical to it,
// and one variant must be the plug-in's own all-pass, bit for bit.

#include "tools/split/RoundingVariantAllPasses.h"

#include "engine/vector/ExactlyEqual.h"

#include "ResponseTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace zenvar::split;

namespace
{
using VariantOutputs = std::array<float, RoundingVariantAllPasses::numVariants>;

/** Each variant's response to a unit impulse, over one second. */
std::vector<VariantOutputs> impulseResponses (const zenvar::test::AllPassSetting& setting)
{
    RoundingVariantAllPasses allPasses;
    allPasses.prepare (setting.sampleRate, setting.crossoversHz);
    std::vector<VariantOutputs> responses;

    for (int n = 0; n < (int) setting.sampleRate; ++n)
        responses.push_back (allPasses.processSample (n == 0 ? 1.0f : 0.0f));

    return responses;
}

/** The plug-in's all-pass as its engine designs it at each crossover, three in cascade, on lane 0. */
struct EngineCascade
{
    std::array<zenvar::CrossoverFilter, zenvar::numCrossovers> filters;

    EngineCascade (double sampleRate, const std::array<float, zenvar::numCrossovers>& crossoversHz)
    {
        for (size_t crossover = 0; crossover < filters.size(); ++crossover)
        {
            filters[crossover].setSampleRate ((float) sampleRate);
            filters[crossover].setAllPass (zenvar::Float4::broadcast (crossoversHz[crossover]));
        }
    }

    float processSample (float input) noexcept
    {
        auto signal = zenvar::Float4::broadcast (input);

        for (auto& filter : filters)
            signal = filter.processAllPass (signal);

        return signal.getLane (0);
    }
};
} // namespace

TEST (ZenvarSplitRoundingVariantAllPasses, EveryVariantFollowsTheExactCascadeToSinglePrecision)
{
    for (const auto& setting : zenvar::test::allPassSettings)
    {
        const auto responses = impulseResponses (setting);

        for (int variant = 0; variant < RoundingVariantAllPasses::numVariants; ++variant)
        {
            for (const auto hz : zenvar::test::allPassProbeFrequencies)
            {
                SCOPED_TRACE ("variant " + juce::String (variant) + ", " + juce::String (hz) + " Hz at " + juce::String (setting.sampleRate) + " Hz");
                // measureResponse() feeds its impulse one sample at a time, in order: the
                // recorded responses answer it sample by sample.
                auto n = 0;
                const auto measured = zenvar::test::measureResponse ([&] (double)
                                                                     { return (double) responses[(size_t) n++][(size_t) variant]; },
                                                                     setting.sampleRate,
                                                                     hz);
                const auto expected = zenvar::test::idealCascade (setting, hz);

                // Coefficients and arithmetic in single precision move the response by far less
                // than this; a wrong filter moves it by a whole unit.
                EXPECT_LT (std::abs (measured - expected), 2.0e-3) << "measured " << measured << ", expected " << expected;
            }
        }
    }
}

TEST (ZenvarSplitRoundingVariantAllPasses, OneVariantIsThePluginsOwnAllPassBitForBit)
{
    // The default crossovers and the test settings, at the common sample rates, and the two ends
    // where the engine holds the warped angle within its limits (a crossover just below half of
    // 32 kHz, 20 Hz at 384 kHz): the engine's own tangent is one of the two faithful roundings at
    // every crossover, so one variant matches.
    std::vector<zenvar::test::AllPassSetting> settings (std::begin (zenvar::test::allPassSettings), std::end (zenvar::test::allPassSettings));

    for (const auto rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
        settings.push_back ({ rate, zenvar::getDefaultCrossoversHz() });

    settings.push_back ({ 32000.0, { 160.0f, 1000.0f, 15990.0f } });
    settings.push_back ({ 384000.0, { 20.0f, 1000.0f, 5000.0f } });

    for (const auto& setting : settings)
    {
        SCOPED_TRACE (juce::String (setting.crossoversHz[0]) + ", " + juce::String (setting.crossoversHz[1]) + ", "
                      + juce::String (setting.crossoversHz[2]) + " Hz at " + juce::String (setting.sampleRate) + " Hz");
        RoundingVariantAllPasses allPasses;
        allPasses.prepare (setting.sampleRate, setting.crossoversHz);
        EngineCascade engine (setting.sampleRate, setting.crossoversHz);
        std::array<bool, RoundingVariantAllPasses::numVariants> matches;
        matches.fill (true);
        juce::Random random (7);

        for (int n = 0; n < 8192; ++n)
        {
            const auto input = random.nextFloat() * 2.0f - 1.0f;
            const auto expected = engine.processSample (input);
            const auto outputs = allPasses.processSample (input);

            for (size_t variant = 0; variant < outputs.size(); ++variant)
                matches[variant] = matches[variant] && zenvar::exactlyEqual (outputs[variant], expected);
        }

        EXPECT_GE (std::count (matches.begin(), matches.end(), true), 1);
    }
}

TEST (ZenvarSplitRoundingVariantAllPasses, RoundingVariantsRoundTheTangentEachWay)
{
    // At 250 Hz and 44100 Hz the two faithful roundings of the tangent give different
    // coefficients, so the variants with and without bit 0 must part somewhere.
    const std::array<float, 3> crossovers { 250.00002f, 2000.0f, 8000.0f };
    RoundingVariantAllPasses allPasses;
    allPasses.prepare (44100.0, crossovers);
    auto differences = 0;

    for (int n = 0; n < 4096; ++n)
    {
        const auto outputs = allPasses.processSample (n == 0 ? 1.0f : 0.0f);
        differences += zenvar::exactlyEqual (outputs[0], outputs[1]) ? 0 : 1;
    }

    EXPECT_GT (differences, 0);
}
