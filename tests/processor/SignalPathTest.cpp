/*
 * Drives processors from `Instances` through `processBlock` with seeded noise and compares each
 * output bit for bit against a `ReferenceBandSplitter` or `BandSplitter` run on a copy of the same
 * input. The reference must be prepared at the processor's rate. Its crossover targets are read
 * back from the processor's stored parameter values, so both sides use the same quantised
 * frequencies. Band switches and crossovers are set through `setValueNotifyingHost` on the
 * parameters, as a host would set them.
 */
#include "engine/splitter/BandSplitter.h"
#include "engine/design/CrossoverFilter.h"
#include "processor/ZenvarAudioProcessor.h"
#include "support/DspTestSupport.h"
#include "engine/splitter/ReferenceBandSplitter.h"
#include "support/ZenvarTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

// The processor's audio path end to end: the pass-through, the band graph against the
// reference band splitter, prepare, the link group's shared crossovers and the spectrum feed.

namespace zenvar::test
{

namespace
{
using Bands = std::array<bool, 4>;

// Channel c gets the noise of seed + c. With stereo, seed 10 fills channels 0 and 1 from seeds 10
// and 11, so the next buffer's channel 0 (seed 11) repeats this channel 1.
juce::AudioBuffer<float> makeNoiseBuffer (int numChannels, int numSamples, unsigned seed)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto noise = makeNoise (numSamples, seed + static_cast<unsigned> (c));
        std::copy (noise.begin(), noise.end(), buffer.getWritePointer (c));
    }

    return buffer;
}

// `processBlock` needs a MIDI buffer, so an empty one is made for each block.
void process (ZenvarAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// The four band switch parameters are contiguous from `firstBandSwitchIndex`. `{ true, false,
// false, false }` sets the first to 1 and the next three to 0.
void setBands (ZenvarAudioProcessor& processor, Bands on)
{
    for (int band = 0; band < 4; ++band)
        processor.getParameterAt (firstBandSwitchIndex + band).setValueNotifyingHost (on[static_cast<size_t> (band)] ? 1.0f : 0.0f);
}

// `index` serves both as the parameter index and as the crossover number given to
// `frequencyToNormalised`, so crossovers 0 to 2 are parameters 0 to 2.
void setCrossoverHz (ZenvarAudioProcessor& processor, int index, float hz)
{
    processor.getParameterAt (index).setValueNotifyingHost (frequencyToNormalised (hz, index));
}

// Must run before `prepareToPlay`. An `ASSERT_TRUE` failure here returns only from this helper,
// not from the test.
void useMono (ZenvarAudioProcessor& processor)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor.setBusesLayout (layout));
}

/** Runs the reference on a copy of `input` with fixed band switches. */
juce::AudioBuffer<float> runReference (ReferenceBandSplitter& reference, const juce::AudioBuffer<float>& input, Bands on)
{
    // The copy is what the reference processes in place; `input` stays unchanged.
    auto output = input;
    // `on` is captured by value, so the reference sees one fixed set of switches for the whole
    // buffer.
    reference.process (output.getArrayOfWritePointers(), output.getNumChannels(), output.getNumSamples(), [on] (int band)
                       { return on[static_cast<size_t> (band)]; });
    return output;
}

::testing::AssertionResult identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Compares bit patterns, so matching NaNs count as equal and -0.0 differs from +0.0. Only
    // `a`'s size is walked, so `b` must be at least as large. The first mismatch is reported.
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int n = 0; n < a.getNumSamples(); ++n)
            if (bitsOf (a.getSample (c, n)) != bitsOf (b.getSample (c, n)))
                return ::testing::AssertionFailure() << "channel " << c << ", sample " << n << ": " << a.getSample (c, n) << " vs " << b.getSample (c, n);

    return ::testing::AssertionSuccess();
}
} // namespace

// With every band on, the block must come out byte for byte as it went in, whatever the crossovers
// and even for NaN, negative zero and the smallest denormal.
TEST (SignalPath, AllBandsOnPassesEveryBitUntouched)
{
    for (const bool mono : { false, true })
    {
        SCOPED_TRACE (mono ? "mono" : "stereo");
        Instances instances;
        auto& processor = instances.create();

        if (mono)
            useMono (processor);

        processor.prepareToPlay (44100.0, 512);
        setBands (processor, { true, true, true, true });
        // Crossover 0 is placed above crossover 1, an order that must not matter when every band
        // is on.
        setCrossoverHz (processor, 0, 9000.0f);
        setCrossoverHz (processor, 1, 300.0f);

        auto input = makeNoiseBuffer (mono ? 1 : 2, 512, 1);
        input.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
        input.setSample (0, 4, -0.0f);
        input.setSample (0, 5, std::numeric_limits<float>::denorm_min());
        auto output = input;
        process (processor, output);
        // Raw bytes of channel 0, where the special values sit; `identical` then covers every
        // channel.
        EXPECT_EQ (std::memcmp (output.getReadPointer (0), input.getReadPointer (0), 512 * sizeof (float)), 0);
        EXPECT_TRUE (identical (output, input));
    }
}

// All bands off must give exactly +0.0 in every sample, not -0.0 or tiny residue.
TEST (SignalPath, AllBandsOffGivesSilence)
{
    Instances instances;
    auto& processor = instances.create();
    processor.prepareToPlay (48000.0, 256);
    setBands (processor, { false, false, false, false });

    auto buffer = makeNoiseBuffer (2, 256, 2);
    process (processor, buffer);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 256; ++n)
            ASSERT_EQ (bitsOf (buffer.getSample (c, n)), 0u);
}

// Step lengths such as 441, 64 and 10 do not divide the 1024-sample block size, so ramps and
// switches cross block boundaries at odd points.
TEST (SignalPath, MatchesTheReferenceThroughAutomationAndSwitching)
{
    struct Step
    {
        std::array<float, 3> crossoversHz;
        Bands bands;
        int length;
    };

    // Crossover 2 goes from 1000 to 2000 Hz, the others move mid-ramp and out of order.
    const Step steps[] = { { { 160.0f, 1000.0f, 5000.0f }, { true, false, false, false }, 300 },
                           { { 160.0f, 2000.0f, 5000.0f }, { true, false, false, false }, 200 },
                           { { 160.0f, 2000.0f, 5000.0f }, { false, true, true, false }, 441 },
                           { { 4000.0f, 2000.0f, 300.0f }, { true, false, true, true }, 64 },
                           { { 4000.0f, 20.0f, 20000.0f }, { false, true, false, true }, 1000 },
                           { { 4000.0f, 20.0f, 20000.0f }, { false, false, false, false }, 10 } };

    for (const bool mono : { false, true })
    {
        SCOPED_TRACE (mono ? "mono" : "stereo");
        Instances instances;
        auto& processor = instances.create();

        if (mono)
            useMono (processor);

        ReferenceBandSplitter reference;
        processor.prepareToPlay (44100.0, 1024);
        reference.prepare (44100.0);
        unsigned seed = 10;

        for (const auto& step : steps)
        {
            for (int i = 0; i < 3; ++i)
            {
                setCrossoverHz (processor, i, step.crossoversHz[static_cast<size_t> (i)]);
                // The reference's target is taken from the processor's stored normalised value,
                // not from the Hz asked for, so any rounding in the parameter is shared.
                reference.setCrossoverTarget (i, normalisedToFrequency (processor.getParameterValue (i)));
            }

            setBands (processor, step.bands);
            // `seed++` gives each step its own noise.
            auto buffer = makeNoiseBuffer (mono ? 1 : 2, step.length, seed++);
            // The reference runs first, on a copy, because `process` overwrites `buffer`.
            const auto expected = runReference (reference, buffer, step.bands);
            process (processor, buffer);
            // An `ASSERT` stops the pass at the first differing step, since every later step
            // builds on the filter state of earlier ones.
            ASSERT_TRUE (identical (buffer, expected));
        }
    }
}

TEST (SignalPath, FourInstancesInGroupZeroSumToTheAllPassOfTheInput)
{
    // New instances start with bands 1, 2, 3 and 4 on, so four of them split one signal.
    for (const auto& crossovers : { std::array<float, 3> { 160.0f, 1000.0f, 5000.0f }, std::array<float, 3> { 2500.0f, 700.0f, 12000.0f } })
    {
        Instances instances;
        std::array<ZenvarAudioProcessor*, 4> processors {};

        for (int i = 0; i < 4; ++i)
        {
            processors[static_cast<size_t> (i)] = &instances.create();
            processors[static_cast<size_t> (i)]->prepareToPlay (44100.0, 4096);
            // `getBandSwitches` returns ints, so instance i must have only band i on.
            EXPECT_EQ (getBandSwitches (*processors[static_cast<size_t> (i)]),
                       (std::vector<int> { i == 0, i == 1, i == 2, i == 3 }));
        }

        // Only the first processor's crossovers are set; the other three are never set directly.
        for (int i = 0; i < 3; ++i)
            setCrossoverHz (*processors[0], i, crossovers[static_cast<size_t> (i)]);

        // The all-pass response: the same splitter with every band summed, and independently
        // the three crossover all-passes in cascade.
        BandSplitter allBands;
        // All four processors must sum bit for bit to this splitter with every band on.
        allBands.prepare (44100.0);
        std::array<CrossoverFilter, 3> allPasses;

        for (int i = 0; i < 3; ++i)
        {
            allBands.setCrossoverTarget (i, normalisedToFrequency (processors[0]->getParameterValue (i)));
            allPasses[static_cast<size_t> (i)].setSampleRate (44100.0f);
            // The frequency is broadcast to all four lanes. Lanes 0 and 1 carry left and right;
            // lanes 2 and 3 are zero and unused.
            allPasses[static_cast<size_t> (i)].setAllPass (Float4::broadcast (normalisedToFrequency (processors[0]->getParameterValue (i))));
        }

        for (int block = 0; block < 4; ++block)
        {
            // Seeds 20 to 23, one per block. Every processor gets the same input block.
            const auto input = makeNoiseBuffer (2, 4096, 20 + static_cast<unsigned> (block));
            auto sum = input;
            // The copy gives `sum` the input's size; clearing it starts the accumulation at zero.
            sum.clear();

            // The first processor pushes its crossovers to the others during its block.
            for (auto* processor : processors)
            {
                // Each processor works on its own copy of the input.
                auto output = input;
                process (*processor, output);

                for (int c = 0; c < 2; ++c)
                    sum.addFrom (c, 0, output, c, 0, 4096);
            }

            auto expected = input;
            allBands.process (expected.getArrayOfWritePointers(), 2, 4096, [] (int)
                              { return true; });

            for (int n = 0; n < 4096; ++n)
            {
                auto x = Float4::fromLanes (input.getSample (0, n), input.getSample (1, n), 0.0f, 0.0f);

                // The three all-passes run in cascade, crossover 0 first.
                for (auto& allPass : allPasses)
                    x = allPass.processSample (x);

                for (int c = 0; c < 2; ++c)
                {
                    ASSERT_EQ (bitsOf (sum.getSample (c, n)), bitsOf (expected.getSample (c, n))) << "block " << block << ", sample " << n;

                    // Once the first block's ramps from the default crossovers have died away.
                    if (block > 0)
                    {
                        // Separate arithmetic, so only closeness is expected, not equal bits.
                        ASSERT_NEAR (sum.getSample (c, n), x.getLane (c), 1.0e-4f) << "block " << block << ", sample " << n;
                    }
                }
            }
        }

    }
}

TEST (SignalPath, BypassResumesFromTheStateHeldWhenItBegan)
{
    Instances instances;
    auto& processor = instances.create();
    ReferenceBandSplitter reference;
    processor.prepareToPlay (44100.0, 512);
    reference.prepare (44100.0);
    // Only crossover 1 changes, which starts a ramp for both sides.
    setCrossoverHz (processor, 1, 3000.0f);
    reference.setCrossoverTarget (1, normalisedToFrequency (processor.getParameterValue (1)));

    const Bands threeBands { true, true, true, false };
    setBands (processor, threeBands);
    auto first = makeNoiseBuffer (2, 200, 30);
    const auto expectedFirst = runReference (reference, first, threeBands);
    process (processor, first);
    ASSERT_TRUE (identical (first, expectedFirst));

    // Band 4 on: untouched, and neither the filters nor the ramp move.
    setBands (processor, { true, true, true, true });
    const auto bypassInput = makeNoiseBuffer (2, 300, 31);
    auto bypassed = bypassInput;
    process (processor, bypassed);
    ASSERT_TRUE (identical (bypassed, bypassInput));

    setBands (processor, threeBands);
    auto resumed = makeNoiseBuffer (2, 600, 32);
    // The reference never saw the 300 bypassed samples and simply continues from sample 200. Equal
    // output therefore shows the processor's filters and ramp stayed frozen through the bypass.
    const auto expectedResumed = runReference (reference, resumed, threeBands);
    process (processor, resumed);
    EXPECT_TRUE (identical (resumed, expectedResumed));
}

TEST (SignalPath, PrepareKeepsEverythingAtTheSameRateAndStartsAfreshAtANewOne)
{
    Instances instances;
    auto& processor = instances.create();
    ReferenceBandSplitter reference;
    // Band switches are set before `prepareToPlay`; they must survive it.
    const Bands bands { false, true, false, true };
    setBands (processor, bands);
    processor.prepareToPlay (44100.0, 512);
    reference.prepare (44100.0);
    setCrossoverHz (processor, 2, 2000.0f);
    reference.setCrossoverTarget (2, normalisedToFrequency (processor.getParameterValue (2)));

    auto buffer = makeNoiseBuffer (2, 100, 40);
    auto expected = runReference (reference, buffer, bands);
    process (processor, buffer);
    ASSERT_TRUE (identical (buffer, expected));

    // Same rate in the middle of the ramp: the ramp and the filters carry on.
    processor.prepareToPlay (44100.0, 512);
    buffer = makeNoiseBuffer (2, 500, 41);
    // The same reference carries on unprepared, so equality shows the second prepare reset
    // nothing.
    expected = runReference (reference, buffer, bands);
    process (processor, buffer);
    ASSERT_TRUE (identical (buffer, expected));

    // New rate: silent filters, crossovers snapped to their targets; a change after that ramps
    // over the new rate's 960 samples.
    processor.prepareToPlay (96000.0, 512);
    ReferenceBandSplitter fresh;

    // Targets go in before `prepare`, so the fresh reference starts with its crossovers at those
    // values rather than ramping to them.
    for (int i = 0; i < 3; ++i)
        fresh.setCrossoverTarget (i, normalisedToFrequency (processor.getParameterValue (i)));

    fresh.prepare (96000.0);
    // This change comes after `prepare` and therefore ramps. All 700 samples fall inside that
    // ramp.
    setCrossoverHz (processor, 0, 500.0f);
    fresh.setCrossoverTarget (0, normalisedToFrequency (processor.getParameterValue (0)));
    buffer = makeNoiseBuffer (2, 700, 42);
    expected = runReference (fresh, buffer, bands);
    process (processor, buffer);
    EXPECT_TRUE (identical (buffer, expected));
    EXPECT_EQ (processor.currentSampleRate.load(), 96000.0);

    // A rate a host should never send changes nothing.
    processor.prepareToPlay (std::nan (""), 512);
    processor.prepareToPlay (0.0, 512);
    EXPECT_EQ (processor.currentSampleRate.load(), 96000.0);
}

TEST (SignalPath, ANaNCrossoverValueNeverReachesTheFilters)
{
    Instances instances;
    auto& processor = instances.create();
    ReferenceBandSplitter reference;
    const Bands bands { true, true, false, false };
    setBands (processor, bands);
    processor.prepareToPlay (44100.0, 512);
    reference.prepare (44100.0);

    // `setValue` is called through the base parameter class, without notifying the host.
    static_cast<juce::AudioProcessorParameter&> (processor.getParameterAt (1)).setValue (std::numeric_limits<float>::quiet_NaN());

    for (int block = 0; block < 4; ++block)
    {
        auto buffer = makeNoiseBuffer (2, 512, 50 + static_cast<unsigned> (block));
        // The reference never gets a new target for crossover 1. Matching output over four
        // 512-sample blocks shows the processor kept the crossover it had before the NaN.
        const auto expected = runReference (reference, buffer, bands);
        process (processor, buffer);
        ASSERT_TRUE (identical (buffer, expected)) << "block " << block;
    }
}

TEST (SignalPath, SpectrumFramesArriveWhateverTheBands)
{
    for (const auto& bands : { Bands { true, true, true, true }, Bands { false, false, false, false } })
    {
        Instances instances;
        auto& processor = instances.create();
        processor.prepareToPlay (44100.0, 2048);
        setBands (processor, bands);
        // No frame exists before the first block is processed.
        EXPECT_EQ (processor.takeLatestSpectrum(), nullptr);

        juce::AudioBuffer<float> buffer (2, 2048);
        buffer.clear();

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, 2048);

        process (processor, buffer);
        const auto* spectrum = processor.takeLatestSpectrum();
        ASSERT_NE (spectrum, nullptr);
        // The frame is nonzero even when every band is off and the output is silent, so it is
        // taken from the signal before band switching.
        EXPECT_NEAR (spectrum[0].r, 3.14159f, 1.0e-4f);
        // Taking a frame consumes it; a second take before the next block gives null.
        EXPECT_EQ (processor.takeLatestSpectrum(), nullptr);
    }
}

} // namespace zenvar::test
