// The sound of the built Zenvar.clap as a CLAP host hears it, in stereo and in the mono port
// configuration: with every band on the audio passes untouched, and band 1 alone is a fourth-order
// low-pass at the first crossover.

#include "ClapHostedTest.h"

#include "engine/parameters/CrossoverParameters.h"
#include "support/DspTestSupport.h"
#include "support/NoiseBuffer.h"

#include <cmath>

using namespace zenvar::test;

using ClapSignalPathTest = ClapHostedTest;

namespace
{
/** Events switching the four bands to `pattern` (band 1 first). */
void addBandSwitches (ClapInputEvents& events, const ClapPluginInstance& instance, std::array<bool, 4> pattern)
{
    for (uint32_t band = 0; band < 4; ++band)
        events.addParameterValue (instance.getParameterInfo (zenvar::firstBandSwitchIndex + band), pattern[band] ? 1.0 : 0.0);
}

const char* describeChannels (int numChannels)
{
    return numChannels == 1 ? "mono" : "stereo";
}
} // namespace

TEST_F (ClapSignalPathTest, AllBandsOnPassesNoiseUntouchedBitForBit)
{
    struct Case
    {
        int numChannels;
        double sampleRate;
        int blockLength;
        bool inPlace;
    };

    // Block lengths that do not divide the analysis frame, single samples, and both ways a host
    // may hand over buffers.
    const Case cases[] = {
        { 2, 44100.0, 512, true },
        { 2, 48000.0, 17, false },
        { 2, 96000.0, 1, true },
        { 1, 44100.0, 480, true },
        { 1, 192000.0, 333, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << describeChannels (c.numChannels) << ", " << c.sampleRate << " Hz, blocks of "
                                           << c.blockLength << (c.inPlace ? ", in place" : ", separate buffers"));
        auto* instance = createInstance();
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (instance->selectChannels (c.numChannels));
        ASSERT_TRUE (instance->activate (c.sampleRate, (uint32_t) c.blockLength));

        for (int block = 0; block < 40; ++block)
        {
            ClapInputEvents events;

            if (block == 0)
                addBandSwitches (events, *instance, { true, true, true, true });

            const auto input = makeNoise (c.numChannels, c.blockLength, block);
            auto output = input;

            if (c.inPlace)
            {
                instance->process (output, events);
            }
            else
            {
                output.clear();
                instance->process (input, output, events);
            }

            for (int channel = 0; channel < c.numChannels; ++channel)
                ASSERT_EQ (std::memcmp (output.getReadPointer (channel), input.getReadPointer (channel), sizeof (float) * (size_t) c.blockLength), 0)
                    << "block " << block << ", channel " << channel;
        }

        destroyInstance (instance);
    }
}

TEST_F (ClapSignalPathTest, BandOneAloneIsALowPassAtTheFirstCrossover)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockLength = 512;

    struct Case
    {
        int numChannels;
        float crossoverHz; // where crossover 1 is moved, below crossover 2 (1000 Hz)
    };

    const Case cases[] = { { 2, 160.0f }, { 2, 600.0f }, { 1, 300.0f } };

    // A fourth-order Linkwitz-Riley low-pass, -6 dB at the crossover: |H| = 1 / (1 + r^4), where
    // for the digital filter r = tan (pi f / fs) / tan (pi fc / fs), the analog ratio f / fc after
    // the bilinear transform's frequency warping. Frequencies as multiples of the crossover, and
    // how closely each level must match.
    const struct
    {
        double ratio, toleranceDecibels;
    } probes[] = { { 0.125, 0.01 }, { 0.5, 0.01 }, { 1.0, 0.01 }, { 2.0, 0.01 }, { 8.0, 0.05 } };

    for (const auto& c : cases)
    {
        for (const auto& probe : probes)
        {
            const auto frequency = c.crossoverHz * probe.ratio;
            SCOPED_TRACE (::testing::Message() << describeChannels (c.numChannels) << ", crossover 1 at " << c.crossoverHz
                                               << " Hz, sine at " << frequency << " Hz");
            auto* instance = createInstance();
            ASSERT_NE (instance, nullptr);
            ASSERT_TRUE (instance->selectChannels (c.numChannels));
            ASSERT_TRUE (instance->activate (sampleRate, blockLength));

            // Two seconds of the same sine on every channel, in blocks; the settings arrive with
            // the first block.
            const auto length = (int) sampleRate * 2;
            juce::AudioBuffer<float> signal (c.numChannels, length);

            for (int n = 0; n < length; ++n)
                for (int channel = 0; channel < c.numChannels; ++channel)
                    signal.setSample (channel, n, (float) std::sin (2.0 * M_PI * frequency * n / sampleRate));

            for (int start = 0; start < length; start += blockLength)
            {
                ClapInputEvents events;

                if (start == 0)
                {
                    addBandSwitches (events, *instance, { true, false, false, false });
                    events.addParameterValue (instance->getParameterInfo (0), zenvar::frequencyToNormalised (c.crossoverHz, 0));
                }

                juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), c.numChannels, start, std::min (blockLength, length - start));
                instance->process (block, events);
            }

            for (int channel = 1; channel < c.numChannels; ++channel)
                ASSERT_EQ (std::memcmp (signal.getReadPointer (channel), signal.getReadPointer (0), sizeof (float) * (size_t) length), 0)
                    << "both channels filtered alike";

            // The shared measurement generates the same sine; it reads the plug-in's output back.
            int next = 0;
            const auto gain = measureSineGain ([&] (float)
                                               { return signal.getSample (0, next++); },
                                               frequency,
                                               sampleRate);
            const auto warpedRatio = std::tan (M_PI * frequency / sampleRate) / std::tan (M_PI * c.crossoverHz / sampleRate);
            const auto expectedDecibels = -20.0 * std::log10 (1.0 + std::pow (warpedRatio, 4.0));
            EXPECT_NEAR (toDecibels (gain), expectedDecibels, probe.toleranceDecibels);

            destroyInstance (instance);
        }
    }
}
