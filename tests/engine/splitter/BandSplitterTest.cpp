/*
 * Drives the band splitter and the reference splitter with identical noise, automation,
 * re-prepares and flickering band switches, and requires every output sample and every filter
 * field to match bit for bit. This runs for each of sixteen rate, channel and lane-width
 * scenarios. The other tests use the splitter alone. They check that mono leaves the second lane's
 * delay state at zero and that the bands from writeBands sum exactly to process()'s output. They
 * also cover the all-pass sum of all bands, each band's range, clamping of bad targets, stability
 * above Nyquist, the 441-step crossover ramp and what prepare() resets.
 */
#include "engine/splitter/BandSplitter.h"
#include "engine/parameters/CrossoverParameters.h"
#include "engine/vector/ExactlyEqual.h"
#include "support/DspTestSupport.h"
#include "engine/splitter/ReferenceBandSplitter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

namespace zenvar::test
{

namespace
{
/** Band switches that flip now and then as they are read. Engine and reference read them in
    the same order, so two copies with the same seed answer both alike. */
class FlickeringSwitches
{
public:
    // The flip distribution spans 0..meanReadsBetweenFlips, so each read flips its band with
    // probability 1/(mean+1). With 3000 that is one read in 3001.
    FlickeringSwitches (unsigned seed, int meanReadsBetweenFlips)
        : random (seed)
        , flip (0, meanReadsBetweenFlips)
    {
    }

    bool operator() (int band)
    {
        // The band flips before it is read, so the returned state already includes this read's
        // flip. Two copies stay in step only while they are asked for the same bands in the same
        // order.
        if (flip (random) == 0)
            on[static_cast<size_t> (band)] = ! on[static_cast<size_t> (band)];

        return on[static_cast<size_t> (band)];
    }

private:
    std::mt19937 random;
    std::uniform_int_distribution<int> flip;
    // Starts with bands 0 and 2 on and 1 and 3 off. The band passed in must be 0..3.
    std::array<bool, 4> on { true, false, true, false };
};

// sameBits compares every node's kind, state and coefficients, so values that are equal but have
// different bit patterns, such as +0 and -0, count as a difference.
void expectFiltersIdentical (const BandSplitter& engine, const ReferenceBandSplitter& reference)
{
    for (int node = 0; node < BandSplitter::numNodes; ++node)
    {
        SCOPED_TRACE (::testing::Message() << "filter " << node);
        const auto& a = engine.getFilter (static_cast<BandSplitter::Node> (node));
        const auto& b = reference.getFilter (static_cast<BandSplitter::Node> (node));
        EXPECT_EQ (a.getKind(), b.getKind());

        // i 0 and 1 pick low sections 0 and 1; i 2 and 3 pick high sections 0 and 1.
        for (int i = 0; i < 4; ++i)
        {
            const auto& x = i < 2 ? a.getLowSection (i) : a.getHighSection (i - 2);
            const auto& y = i < 2 ? b.getLowSection (i) : b.getHighSection (i - 2);
            EXPECT_TRUE (sameBits (x.getIntermediate(), y.getIntermediate()));
            EXPECT_TRUE (sameBits (x.getDelay1(), y.getDelay1()));
            EXPECT_TRUE (sameBits (x.getDelay2(), y.getDelay2()));
            EXPECT_TRUE (sameBits (x.getFeedback1(), y.getFeedback1()));
            EXPECT_TRUE (sameBits (x.getFeedback2(), y.getFeedback2()));
            EXPECT_TRUE (sameBits (x.getGain(), y.getGain()));
            EXPECT_TRUE (sameBits (x.getMiddleTap(), y.getMiddleTap()));
            EXPECT_TRUE (sameBits (x.getSampleRate(), y.getSampleRate()));
            EXPECT_TRUE (sameBits (x.getCutoff(), y.getCutoff()));
        }
    }
}

/** A stream of blocks, automation and prepares, driven from one seed. */
struct Scenario
{
    double sampleRate;
    int numChannels;
    LaneWidth laneWidth;
};

// gtest calls this to print the parameter in failure messages, for example "48000 Hz, 2 channels,
// " followed by the lane width as an int.
void PrintTo (const Scenario& scenario, std::ostream* stream)
{
    *stream << scenario.sampleRate << " Hz, " << scenario.numChannels << " channels, " << static_cast<int> (scenario.laneWidth) << " lanes";
}

class BandSplitterMatchesTheReference : public ::testing::TestWithParam<Scenario>
{
};
} // namespace

TEST_P (BandSplitterMatchesTheReference, BitForBitUnderRandomAutomation)
{
    const auto [sampleRate, numChannels, laneWidth] = GetParam();

    // Eight-lane scenarios are listed on every machine. Where getWidestLaneWidth reports fewer
    // lanes they skip instead of failing.
    if (laneWidth == LaneWidth::eight && getWidestLaneWidth() != LaneWidth::eight)
        GTEST_SKIP() << "this processor has no eight-lane vectors";

    // The seed is the rate plus the channel count, so 44100 Hz stereo seeds 44102 and mono seeds
    // 44101. Both lane widths of one scenario share a seed and so see the same automation and
    // blocks.
    std::mt19937 random (static_cast<unsigned> (sampleRate) + static_cast<unsigned> (numChannels));
    std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
    // Lengths include 0, so empty blocks go through process() too.
    std::uniform_int_distribution<int> blockLength (0, 700);
    std::uniform_int_distribution<int> percent (0, 99);
    // Chooses which of the three crossovers a change touches.
    std::uniform_int_distribution<int> crossover (0, 2);

    BandSplitter engine (laneWidth);
    ASSERT_EQ (engine.getLaneWidth(), laneWidth);
    ReferenceBandSplitter reference;
    engine.prepare (sampleRate);
    reference.prepare (sampleRate);
    FlickeringSwitches engineSwitches (99, 3000), referenceSwitches (99, 3000);

    const auto noise = makeNoise (1 << 16, 5);
    size_t noisePosition = 0;
    std::vector<std::vector<float>> engineBlock (static_cast<size_t> (numChannels)), referenceBlock (static_cast<size_t> (numChannels));
    int samplesRun = 0;

    while (samplesRun < 300000)
    {
        // Automation between blocks: new targets, repeated targets, the range ends, and
        // targets a float step away from the current one.
        for (int change = percent (random) % 4; change > 0; --change)
        {
            const auto index = crossover (random);
            const auto kind = percent (random);
            auto hz = normalisedToFrequency (normalised (random));

            // kind 0..9 repeats the current target and 10..14 moves it one float step toward zero.
            // 15..17 gives 20 Hz and 18..19 gives 20000 Hz. 20..99, 80% of changes, keep the
            // random value from the square-law mapping.
            if (kind < 10)
                hz = engine.getCrossoverTarget (index);
            else if (kind < 15)
                hz = std::nextafter (engine.getCrossoverTarget (index), 0.0f);
            else if (kind < 20)
                hz = kind < 18 ? 20.0f : 20000.0f;

            // Both receive the same hz, so their clamping and their choice of whether to restart a
            // ramp must agree.
            engine.setCrossoverTarget (index, hz);
            reference.setCrossoverTarget (index, hz);
        }

        // About one block in a hundred re-prepares at the same rate, which can land in the middle
        // of a ramp.
        if (percent (random) == 0)
        {
            engine.prepare (sampleRate);
            reference.prepare (sampleRate);
        }

        const auto length = blockLength (random);
        std::vector<float*> enginePointers, referencePointers;

        for (int c = 0; c < numChannels; ++c)
        {
            auto& e = engineBlock[static_cast<size_t> (c)];
            auto& r = referenceBlock[static_cast<size_t> (c)];
            e.resize (static_cast<size_t> (length));

            for (auto& s : e)
                s = noise[noisePosition++ % noise.size()] * (c == 0 ? 1.0f : -0.5f);

            // The reference gets an exact copy because both splitters overwrite their buffers in
            // place.
            r = e;
            enginePointers.push_back (e.data());
            referencePointers.push_back (r.data());
        }

        // Each splitter reads its own switch object. Both objects advance alike only if both
        // splitters read the same bands equally often.
        engine.process (enginePointers.data(), numChannels, length, engineSwitches);
        reference.process (referencePointers.data(), numChannels, length, referenceSwitches);

        // ASSERT stops at the first differing sample, and the message gives its absolute position
        // in the run. With 0 channels nothing is compared here and only the final state checks
        // apply.
        for (int c = 0; c < numChannels; ++c)
            for (int n = 0; n < length; ++n)
                ASSERT_EQ (bitsOf (engineBlock[static_cast<size_t> (c)][static_cast<size_t> (n)]),
                           bitsOf (referenceBlock[static_cast<size_t> (c)][static_cast<size_t> (n)]))
                    << "channel " << c << ", sample " << samplesRun + n;

        samplesRun += length;
    }

    // After 300000 samples the current crossover frequencies and every filter's internal state
    // must agree as well.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (bitsOf (engine.getCrossoverFrequency (i)), bitsOf (reference.getCrossoverFrequency (i)));

    expectFiltersIdentical (engine, reference);
}

namespace
{
// Two lane widths times eight rate and channel pairs give 16 scenarios. They include 22050 Hz,
// where crossovers can pass Nyquist, and a layout with no channels.
std::vector<Scenario> allScenarios()
{
    std::vector<Scenario> scenarios;

    for (const auto laneWidth : { LaneWidth::four, LaneWidth::eight })
        for (const auto& [rate, channels] : { std::pair { 44100.0, 2 }, { 44100.0, 1 }, { 48000.0, 2 }, { 96000.0, 2 }, { 192000.0, 1 }, { 22050.0, 2 }, { 32000.0, 1 }, { 44100.0, 0 } })
            scenarios.push_back ({ rate, channels, laneWidth });

    return scenarios;
}
} // namespace

// Names are the rate, the channel count and the lane width as ints, for example "44100Hz_2ch_"
// plus the lanes part. Each rate and channel pair appears once per lane width, so the names stay
// unique.
INSTANTIATE_TEST_SUITE_P (SampleRatesLayoutsAndLaneWidths,
                          BandSplitterMatchesTheReference,
                          ::testing::ValuesIn (allScenarios()),
                          [] (const auto& testCase)
                          {
                              return std::to_string (static_cast<int> (testCase.param.sampleRate)) + "Hz_"
                                     + std::to_string (testCase.param.numChannels) + "ch_"
                                     + std::to_string (static_cast<int> (testCase.param.laneWidth)) + "lanes";
                          });

// For both lane widths, 5000 mono samples with all bands on and crossover 1 ramping toward 3000 Hz
// must leave lane 1 of both delays of every section at bit pattern 0.
TEST (BandSplitter, MonoLeavesTheSecondChannelOfEveryFilterAtZero)
{
    for (const auto laneWidth : { LaneWidth::four, LaneWidth::eight })
    {
        SCOPED_TRACE (static_cast<int> (laneWidth));
        BandSplitter engine (laneWidth);
        engine.prepare (44100.0);
        engine.setCrossoverTarget (1, 3000.0f);
        auto signal = makeNoise (5000, 8);
        auto* channel = signal.data();
        engine.process (&channel, 1, 5000, [] (int)
                        { return true; });

        for (int node = 0; node < BandSplitter::numNodes; ++node)
        {
            const auto filter = engine.getFilter (static_cast<BandSplitter::Node> (node));

            for (int i = 0; i < 2; ++i)
                for (const auto* section : { &filter.getLowSection (i), &filter.getHighSection (i) })
                {
                    // Bit pattern 0 is only +0.0, so -0.0 or a denormal left in the unused lane
                    // would fail.
                    ASSERT_EQ (bitsOf (section->getDelay1().getLane (1)), 0u) << "filter " << node;
                    ASSERT_EQ (bitsOf (section->getDelay2().getLane (1)), 0u) << "filter " << node;
                }
        }
    }
}

// The four bands handed out are what process() sums: for every choice of switches, adding the
// chosen bands from +0 in band order gives process()'s output bit for bit, mono and stereo, with
// crossovers ramping across blocks of odd lengths.
TEST (BandSplitter, TheFourBandsAreWhatProcessSums)
{
    constexpr int numSamples = 3000;

    for (const auto numChannels : { 1, 2 })
    {
        std::mt19937 random (7);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        // Both input channels are filled even for the mono run, so the channel 1 pointers handed
        // to writeBands stay valid.
        std::vector<std::vector<float>> input (2, std::vector<float> (numSamples));

        for (auto& channel : input)
            for (auto& sample : channel)
                sample = noise (random);

        std::array<std::vector<std::vector<float>>, numBands> bands;

        // Band buffers start at 123.0f, so a sample that writeBands never wrote stays visible.
        for (auto& band : bands)
            band.assign (2, std::vector<float> (numSamples, 123.0f));

        BandSplitter splitter;
        splitter.prepare (48000.0);
        std::array<const float*, 2> in {};
        std::array<std::array<float*, 2>, numBands> out {};

        for (int start = 0, block = 0; start < numSamples; ++block)
        {
            // Blocks cycle through 37, 248 and 459 samples, clipped to what remains. The second
            // loop below repeats exactly this pattern so both splitters ramp alike.
            const auto length = std::min (numSamples - start, 37 + 211 * (block % 3));

            // The retarget comes at the third block, so the ramp toward 2500 Hz crosses later
            // block boundaries.
            if (block == 2)
                splitter.setCrossoverTarget (1, 2500.0f);

            for (int channel = 0; channel < 2; ++channel)
            {
                in[(size_t) channel] = input[(size_t) channel].data() + start;

                for (size_t band = 0; band < numBands; ++band)
                    out[band][(size_t) channel] = bands[band][(size_t) channel].data() + start;
            }

            // One pass writes all four bands, and only the first numChannels pointers of each band
            // are used.
            splitter.writeBands (in.data(), numChannels, length, { out[0].data(), out[1].data(), out[2].data(), out[3].data() });
            start += length;
        }

        // Every mask of four switches: switches 5 is binary 0101, which turns bands 0 and 2 on.
        for (int switches = 0; switches < 16; ++switches)
        {
            SCOPED_TRACE (::testing::Message() << numChannels << " channel(s), switches " << switches);
            const auto isOn = [switches] (int band) { return (switches >> band & 1) != 0; };
            // A fresh splitter per mask, given the same prepare, block lengths and retarget,
            // processes a copy of the input in place.
            auto summed = input;
            BandSplitter reference;
            reference.prepare (48000.0);

            for (int start = 0, block = 0; start < numSamples; ++block)
            {
                const auto length = std::min (numSamples - start, 37 + 211 * (block % 3));

                if (block == 2)
                    reference.setCrossoverTarget (1, 2500.0f);

                std::array<float*, 2> channels { summed[0].data() + start, summed[1].data() + start };
                reference.process (channels.data(), numChannels, length, isOn);
                start += length;
            }

            for (int channel = 0; channel < numChannels; ++channel)
            {
                for (int n = 0; n < numSamples; ++n)
                {
                    auto sum = 0.0f;

                    // The sum runs in band order because float addition does not associate; any
                    // other order could differ in the last bit.
                    for (int band = 0; band < numBands; ++band)
                        if (isOn (band))
                            sum += bands[(size_t) band][(size_t) channel][(size_t) n];

                    ASSERT_TRUE (exactlyEqual (sum, summed[(size_t) channel][(size_t) n])) << "channel " << channel << ", sample " << n;
                }
            }

        }

        // Only the first sample of band 0's second channel is checked.
        if (numChannels == 1)
        {
            EXPECT_EQ (bands[0][1][0], 123.0f) << "a channel the input does not have is left alone";
        }
    }
}

TEST (BandSplitter, AllBandsTogetherAreAnAllPassOfTheInput)
{
    // With every band on, the output is the input through the three crossover all-passes.
    for (const auto& crossovers : { std::array<float, 3> { 160.0f, 1000.0f, 5000.0f }, std::array<float, 3> { 3000.0f, 400.0f, 12000.0f } })
    {
        // Runs 20, 40, … 10240 Hz, ten octaves. The second crossover set gives its targets out of
        // ascending order.
        for (double frequency = 20.0; frequency <= 20000.0; frequency *= 2.0)
        {
            SCOPED_TRACE (::testing::Message() << frequency << " Hz, crossovers " << crossovers[0] << " " << crossovers[1] << " " << crossovers[2]);
            BandSplitter engine;
            engine.prepare (44100.0);

            for (int i = 0; i < 3; ++i)
                engine.setCrossoverTarget (i, crossovers[static_cast<size_t> (i)]);

            const auto gain = measureSineGain ([&] (float x)
                                               {
                                                   auto* channel = &x;
                                                   // One sample per call with every band on; the
                                                   // measured gain must stay within 2e-4 of unity.
                                                   engine.process (&channel, 1, 1, [] (int) { return true; });
                                                   return x; },
                                               frequency,
                                               44100.0);
            EXPECT_NEAR (gain, 1.0, 2.0e-4);
        }
    }
}

TEST (BandSplitter, EachBandCoversItsOwnRange)
{
    // Band 1 is probed at 400 Hz, the geometric mean of 160 and 1000. Band 2 is probed at 2236 Hz,
    // the geometric mean of 1000 and 5000 (√5,000,000 ≈ 2236). No target is set, so the engine's
    // own starting crossovers are used.
    struct Case
    {
        // Bands are 0-based here; the trace prints them 1-based.
        int band;
        double frequency;
        double minimumDb, maximumDb;
    };

    // Crossovers at 160, 1000 and 5000 Hz: in-band near 0 dB, at a neighbouring crossover -6 dB,
    // far outside strongly attenuated.
    for (const auto c : { Case { 0, 40.0, -0.1, 0.1 }, Case { 0, 160.0, -6.1, -5.9 }, Case { 0, 2000.0, -200.0, -60.0 }, Case { 1, 400.0, -0.6, 0.1 }, Case { 1, 1000.0, -6.4, -5.6 }, Case { 1, 20.0, -200.0, -60.0 }, Case { 2, 2236.0, -0.8, -0.5 }, Case { 2, 5000.0, -6.4, -5.6 }, Case { 3, 15000.0, -0.2, 0.1 }, Case { 3, 500.0, -200.0, -60.0 } })
    {
        SCOPED_TRACE (::testing::Message() << "band " << c.band + 1 << " at " << c.frequency << " Hz");
        BandSplitter engine;
        engine.prepare (44100.0);
        const auto gain = measureSineGain ([&] (float x)
                                           {
                                               auto* channel = &x;
                                               // Only c.band is on, so the gain is that band alone.
                                               engine.process (&channel, 1, 1, [&] (int band) { return band == c.band; });
                                               return x; },
                                           c.frequency,
                                           44100.0);
        EXPECT_GE (toDecibels (gain), c.minimumDb);
        EXPECT_LE (toDecibels (gain), c.maximumDb);
    }
}

TEST (BandSplitter, BadTargetsNeverReachTheFilters)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();

    // NaN must give a 1000 Hz target. Infinities, 0, negatives and 1e6 land on the 20 or 20000 Hz
    // ends, and the ends themselves pass through unchanged.
    struct Case
    {
        float requested, expectedTarget;
    };

    for (const auto c : { Case { nan, 1000.0f }, Case { infinity, 20000.0f }, Case { -infinity, 20.0f }, Case { 0.0f, 20.0f }, Case { 1.0e6f, 20000.0f }, Case { -5.0f, 20.0f }, Case { 20.0f, 20.0f }, Case { 20000.0f, 20000.0f } })
    {
        SCOPED_TRACE (c.requested);
        BandSplitter engine;
        engine.prepare (22050.0);
        engine.setCrossoverTarget (1, c.requested);
        EXPECT_EQ (engine.getCrossoverTarget (1), c.expectedTarget);

        auto signal = makeNoise (100000, 4);
        std::vector<float> right (signal.size(), 0.25f);
        float* channels[] = { signal.data(), right.data() };
        // Band 2 is switched off and the right channel is a constant 0.25.
        engine.process (channels, 2, static_cast<int> (signal.size()), [] (int band)
                        { return band != 2; });

        // Only the left channel is checked: every sample must be finite and below 10 in magnitude.
        for (const auto s : signal)
            ASSERT_TRUE (std::isfinite (s) && std::fabs (s) < 10.0f);
    }
}

TEST (BandSplitter, CrossoversAboveHalfTheSampleRateStayStable)
{
    // At 22050 Hz the crossover range reaches past Nyquist; every band stays finite and bounded.
    for (const auto rate : { 22050.0, 32000.0, 40000.0 })
    {
        SCOPED_TRACE (rate);
        BandSplitter engine;
        engine.prepare (rate);
        // Nyquist is 11025, 16000 and 20000 Hz for these rates, so the 15000 and 20000 Hz targets
        // sit above or on it.
        engine.setCrossoverTarget (0, 9000.0f);
        engine.setCrossoverTarget (1, 15000.0f);
        engine.setCrossoverTarget (2, 20000.0f);

        // The bands are soloed one after another on the same engine, so each later band starts
        // from the state the earlier ones left. Each band gets its own noise seed.
        for (int band = 0; band < 4; ++band)
        {
            auto signal = makeNoise (50000, static_cast<unsigned> (band));
            auto* channel = signal.data();
            engine.process (&channel, 1, static_cast<int> (signal.size()), [&] (int b)
                            { return b == band; });

            for (const auto s : signal)
                ASSERT_TRUE (std::isfinite (s) && std::fabs (s) < 10.0f) << "band " << band + 1;
        }
    }
}

TEST (BandSplitter, ACrossoverMovesFrom1000To2000HzIn441EqualStepsAt44100Hz)
{
    BandSplitter engine;
    engine.prepare (44100.0);
    engine.setCrossoverTarget (1, 2000.0f);
    float sample = 0.0f;
    auto* channel = &sample;
    auto previous = engine.getCrossoverFrequency (1);

    // 441 samples is 1% of 44100 Hz. Each step should be 1000/441 ≈ 2.2676 Hz, and only the 441st
    // lands exactly on 2000.
    for (int n = 1; n <= 441; ++n)
    {
        // One sample per call with every band off, so the frequency can be read after each single
        // step.
        engine.process (&channel, 1, 1, [] (int)
                        { return false; });
        const auto current = engine.getCrossoverFrequency (1);
        ASSERT_NEAR (current - previous, 1000.0f / 441.0f, 4.0e-3f) << "step " << n;
        ASSERT_EQ (zenvar::exactlyEqual (current, 2000.0f), n == 441) << "step " << n;
        previous = current;
    }

    EXPECT_FALSE (engine.isRamping());
}

TEST (BandSplitter, PrepareClearsTheFiltersSnapsTheRampsAndIgnoresBadRates)
{
    BandSplitter engine;
    engine.prepare (44100.0);
    // 44100 × 0.01 = 441.
    EXPECT_EQ (engine.getRampLengthInSamples(), 441);

    engine.setCrossoverTarget (0, 800.0f);
    auto signal = makeNoise (100, 1);
    auto* channel = signal.data();
    engine.process (&channel, 1, 100, [] (int)
                    { return false; });
    // After 100 of 441 steps the ramp toward 800 Hz is still running.
    EXPECT_TRUE (engine.isRamping());

    // Zero, negative, NaN and infinite rates are ignored: the ramp keeps running and keeps its
    // 441-step length.
    for (const auto bad : { 0.0, -48000.0, std::nan (""), std::numeric_limits<double>::infinity() })
    {
        engine.prepare (bad);
        EXPECT_TRUE (engine.isRamping());
        EXPECT_EQ (engine.getRampLengthInSamples(), 441);
    }

    // A valid prepare snaps crossover 0 onto its 800 Hz target and makes the ramp 480 steps. It
    // also zeroes filter state and writes 48000 into every lane of the sections' sample rate,
    // which one delay and one section check here.
    engine.prepare (48000.0);
    EXPECT_FALSE (engine.isRamping());
    EXPECT_EQ (engine.getCrossoverFrequency (0), 800.0f);
    EXPECT_EQ (engine.getRampLengthInSamples(), 480);
    EXPECT_TRUE (sameBits (engine.getFilter (BandSplitter::Node::band1AllPass3).getHighSection (1).getDelay1(), Float4 {}));
    EXPECT_TRUE (sameBits (engine.getFilter (BandSplitter::Node::highPass1).getLowSection (0).getSampleRate(), Float4::broadcast (48000.0f)));
}

} // namespace zenvar::test
