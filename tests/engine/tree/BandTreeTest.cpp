/*
 * Checks BandTree against the reference band splitter, bit for bit, however a stereo stream is cut
 * into runs, and checks that a non-finite input poisons the tree's state until reset. Each test
 * builds one crossover design per crossover from a Setting and drives a tree once per available
 * lane width. The reference is run once per band with only that band on, and held at fixed
 * crossovers so that its ramps cannot differ from the tree's designs.
 */
#include "engine/tree/BandTree.h"
#include "support/DspTestSupport.h"
#include "engine/splitter/ReferenceBandSplitter.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

namespace zenvar::test
{

namespace
{
// Three crossover frequencies in hertz and the sample rate they are designed for.
struct Setting
{
    std::array<float, numCrossovers> crossoversHz;
    double sampleRate;
};

// Four lanes are always tested, and eight only where the widest lane width is eight.
std::vector<LaneWidth> availableLaneWidths()
{
    if (getWidestLaneWidth() == LaneWidth::eight)
        return { LaneWidth::four, LaneWidth::eight };

    return { LaneWidth::four };
}

// Each crossover is designed with its frequency and the sample rate broadcast into all four lanes,
// which is the form BandTree::process takes the designs in.
std::array<ButterworthDesign, numCrossovers> designsFor (const Setting& setting)
{
    std::array<ButterworthDesign, numCrossovers> designs;

    for (size_t c = 0; c < designs.size(); ++c)
        designs[c] = ButterworthDesign::compute (Float4::broadcast (setting.crossoversHz[c]), Float4::broadcast (static_cast<float> (setting.sampleRate)));

    return designs;
}

/** Each band of a stereo signal alone, from the reference band splitter with the crossovers held still. */
std::array<std::array<std::vector<float>, 2>, numBands> referenceBands (const Setting& setting, const std::vector<float>& left, const std::vector<float>& right)
{
    std::array<std::array<std::vector<float>, 2>, numBands> bands;

    // One reference splitter per band, since the reference outputs only the bands its predicate
    // lets on, and here that is just `band`.
    for (int band = 0; band < numBands; ++band)
    {
        ReferenceBandSplitter reference;

        // Before prepare() the ramps have no length, so the targets are taken at once.
        for (int c = 0; c < numCrossovers; ++c)
            reference.setCrossoverTarget (c, setting.crossoversHz[static_cast<size_t> (c)]);

        reference.prepare (setting.sampleRate);
        auto& channels = bands[static_cast<size_t> (band)];
        // The reference processes in place, so each band gets its own copy of both channels.
        channels = { left, right };
        float* pointers[] = { channels[0].data(), channels[1].data() };
        reference.process (pointers, 2, static_cast<int> (left.size()), [band] (int b)
                           { return b == band; });
    }

    return bands;
}
} // namespace

TEST (BandTree, AnyCutOfAStreamIntoRunsGivesTheReferenceBandsBitForBit)
{
    // Runs from one sample (shorter than the tree is deep) to longer than the band splitter
    // ever asks for, at default and at crossed-over crossovers.
    constexpr int length = 4000;
    const auto left = makeNoise (length, 21);
    auto right = makeNoise (length, 22);

    for (const auto& setting : { Setting { { 160.0f, 1000.0f, 5000.0f }, 44100.0 }, Setting { { 3000.0f, 400.0f, 12000.0f }, 96000.0 } })
    {
        const auto expected = referenceBands (setting, left, right);
        const auto designs = designsFor (setting);
        std::vector<StereoFrame> input (length);

        for (int n = 0; n < length; ++n)
            input[static_cast<size_t> (n)].channels = { left[static_cast<size_t> (n)], right[static_cast<size_t> (n)] };

        for (const auto laneWidth : availableLaneWidths())
        {
            SCOPED_TRACE (::testing::Message() << static_cast<int> (laneWidth) << " lanes, crossovers " << setting.crossoversHz[0] << " " << setting.crossoversHz[1] << " " << setting.crossoversHz[2]);
            BandTree tree (laneWidth);
            std::vector<BandFrame> output (length);

            // Run lengths rise by one from 1 and would wrap to 1 after 300, but 1 to 88 already
            // sums to 3916, so the last run, clipped by min, is 4000 − 3916 = 84 samples long.
            for (int start = 0, runLength = 1; start < length; start += runLength, runLength = runLength % 300 + 1)
                tree.process (input.data() + start, output.data() + start, std::min (runLength, length - start), designs);

            // Comparing bit patterns means a sign-of-zero or NaN-payload difference fails too, not
            // just a numerical one.
            for (int n = 0; n < length; ++n)
                for (int band = 0; band < numBands; ++band)
                    for (int channel = 0; channel < 2; ++channel)
                        ASSERT_EQ (bitsOf (output[static_cast<size_t> (n)].get (band, channel)),
                                   bitsOf (expected[static_cast<size_t> (band)][static_cast<size_t> (channel)][static_cast<size_t> (n)]))
                            << "sample " << n << ", band " << band + 1 << ", channel " << channel;
        }
    }
}

TEST (BandTree, ANonFiniteInputShowsInTheStateUntilReset)
{
    const auto designs = designsFor ({ { 160.0f, 1000.0f, 5000.0f }, 48000.0 });

    for (const auto laneWidth : availableLaneWidths())
    {
        for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            SCOPED_TRACE (::testing::Message() << static_cast<int> (laneWidth) << " lanes, input " << bad);
            BandTree tree (laneWidth);
            std::vector<StereoFrame> input (64, StereoFrame { { 0.25f, -0.25f } });
            std::vector<BandFrame> output (input.size());
            // The bad value sits in frame 10 of the right channel, so the first call over frames 0
            // to 9 never sees it and the state must still be finite.
            input[10].channels[1] = bad;

            tree.process (input.data(), output.data(), 10, designs);
            EXPECT_TRUE (tree.hasFiniteState());
            // This call covers frames 10 to 63, so the bad sample enters the filters.
            tree.process (input.data() + 10, output.data() + 10, 54, designs);
            EXPECT_FALSE (tree.hasFiniteState());

            // After a reset silence gives silence, exactly.
            tree.reset();
            // A reset must clear the non-finite state entirely.
            EXPECT_TRUE (tree.hasFiniteState());
            std::vector<StereoFrame> silence (64, StereoFrame { { 0.0f, 0.0f } });
            tree.process (silence.data(), output.data(), 64, designs);

            // Zero bits means +0.0 exactly, so a −0.0 or a tiny leftover from the old state fails.
            for (const auto& frame : output)
                for (const auto sample : frame.samples)
                    ASSERT_EQ (bitsOf (sample), 0u);
        }
    }
}

} // namespace zenvar::test
