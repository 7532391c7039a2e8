#pragma once

#include "engine/tree/BandTree.h"
#include "engine/design/DesignBatch.h"
#include "engine/splitter/LinearRamp.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace zenvar
{

/** Splits one or two channels into four bands at three crossover frequencies and writes back the
    sum of the bands that are switched on.

    The bands come from a tree of nine Linkwitz-Riley filters (BandTree): band 1 below crossover 1,
    band 2 between crossovers 1 and 2, band 3 between 2 and 3, band 4 above 3, each carrying the
    all-pass phase of the splits it does not pass through, so the four bands add up to an all-pass.
    Crossover changes ramp linearly over 10 ms; the frequencies are used as they are, neither sorted
    nor forced apart.

    The output is, bit for bit, what redesigning all nine filters from the ramped frequencies before
    every sample gives, but the work is shared: filters at one crossover share one design (low-pass
    and high-pass differ only in gain and middle tap); while ramps run, the designs of the three
    crossovers for up to DesignBatch::maxLength samples ahead go through four-, eight- or sixteen-lane
    evaluations with no lane idle; while no ramp runs, nothing is designed at all. A block goes
    through the tree in runs of up to maxRunLength samples, then through the band switches.

    Everything here runs on the audio thread, or while processing is stopped.
*/
class BandSplitter
{
public:
    using Node = BandTree::Node;
    static constexpr int numNodes = BandTree::numNodes;

    /** The most samples the tree runs in one go, DesignBatch::maxLength at most while ramps run.
        Each run fills and drains the tree's wavefront once, so longer runs waste less. */
    static constexpr int maxRunLength = 256;

    /** Crossover targets are held within this range, the range the crossover parameters span. */
    static constexpr float lowestCrossoverHz = 20.0f;
    static constexpr float highestCrossoverHz = 20000.0f;

    /** Starts with the crossovers at their parameter defaults (160, 1000, 5000 Hz), no ramp length
        (targets are taken at once until prepare()), silent filter state and a sample rate of
        44100 Hz. The tree uses the widest lanes the processor has unless told otherwise. */
    explicit BandSplitter (LaneWidth laneWidth = getWidestLaneWidth()) noexcept;

    //==============================================================================
    /** Clears every filter, takes the new rate (Hz) for the next designs, sets the ramp length to
        floor(0.01 × rate) samples and snaps the crossovers to their targets. A rate that is not
        finite and positive is ignored. Whether a prepare with an unchanged rate should reset is
        the caller's decision: this always does. */
    void prepare (double sampleRateHz) noexcept;

    /** Ramps crossover `index` (0..2) to `frequencyHz` over the ramp length, from wherever it is
        now. A target approximately equal to the current one changes nothing. NaN is ignored (the
        last good target stays); other values are held within lowestCrossoverHz..
        highestCrossoverHz. */
    void setCrossoverTarget (int index, float frequencyHz) noexcept;

    /** Replaces `numSamples` samples of `numChannels` channels (only the first two are used;
        with none, the filters still run on silence) by the sum of the bands switched on.
        `isBandOn (int band)` (band 0..3) is asked for every band of every channel of every
        sample, in order, so a switch acts at the next sample. */
    template <typename BandSwitches>
    void process (float* const* channels, int numChannels, int numSamples, BandSwitches&& isBandOn) noexcept
    {
        for (int start = 0; start < numSamples;)
        {
            const auto length = splitIntoBands (channels, numChannels, start, numSamples - start);

            if (numChannels >= 2)
                writeSumOfBands<2> (channels, start, length, isBandOn);
            else if (numChannels == 1)
                writeSumOfBands<1> (channels, start, length, isBandOn);

            start += length;
        }
    }

    /** Where writeBands() puts the bands: outputs[band][channel] receives the samples of band
        `band` (0..3) of channel `channel`. */
    using BandOutputs = std::array<float* const*, numBands>;

    /** Splits `numSamples` samples of `numChannels` input channels (one or two) into the four
        bands, each written to `outputs` with as many channels as the input; the input is left
        as it is and may not overlap the outputs. These are the bands process() sums: a band
        switched on alone comes out of process() as the same samples (a -0 as +0). */
    void writeBands (const float* const* input, int numChannels, int numSamples, const BandOutputs& outputs) noexcept
    {
        const auto usedChannels = std::min (numChannels, 2);

        for (int start = 0; start < numSamples;)
        {
            const auto length = splitIntoBands (input, numChannels, start, numSamples - start);

            for (int band = 0; band < numBands; ++band)
                for (int channel = 0; channel < usedChannels; ++channel)
                    for (int n = 0; n < length; ++n)
                        outputs[static_cast<std::size_t> (band)][channel][start + n] = bandFrames[static_cast<std::size_t> (n)].get (band, channel);

            start += length;
        }
    }

    //==============================================================================
    /** The crossover's ramped frequency (Hz) as of the last sample processed. */
    float getCrossoverFrequency (int index) const noexcept { return ramps[static_cast<std::size_t> (index)].getCurrentValue(); }
    float getCrossoverTarget (int index) const noexcept { return ramps[static_cast<std::size_t> (index)].getTargetValue(); }
    bool isRamping() const noexcept;
    int getRampLengthInSamples() const noexcept { return ramps[0].getRampLengthInSamples(); }
    LaneWidth getLaneWidth() const noexcept { return tree.getLaneWidth(); }

    /** False when a NaN or an infinity has reached the filters' state. */
    bool hasFiniteState() const noexcept { return tree.hasFiniteState(); }

    /** The filter `node` as ReferenceBandSplitter holds it after the last sample processed: its kind,
        the design of that sample and its state. (Before the first sample the designs are zero.) */
    CrossoverFilter getFilter (Node node) const noexcept;

private:
    //==============================================================================
    /** Runs the next samples from `start` (up to maxRunLength, or a batch's length while ramps
        run) through the tree and returns how many; their bands are then in bandFrames. */
    int splitIntoBands (const float* const* channels, int numChannels, int start, int numSamplesLeft) noexcept;

    /** Runs the frames gathered in inputFrames (up to `maxLength` of them) through the tree into
        bandFrames and returns how many. */
    int runTree (int maxLength) noexcept;

    template <int numChannels, typename BandSwitches>
    void writeSumOfBands (float* const* channels, int start, int length, BandSwitches& isBandOn) noexcept
    {
        for (int n = 0; n < length; ++n)
        {
            const auto& bands = bandFrames[static_cast<std::size_t> (n)];

            for (int channel = 0; channel < numChannels; ++channel)
            {
                // Starting from +0 and adding keeps a -0 band from turning into a -0 output.
                auto sum = 0.0f;

#pragma GCC unroll 4
                for (int band = 0; band < numBands; ++band)
                    if (isBandOn (band))
                        sum += bands.get (band, channel);

                channels[channel][start + n] = sum;
            }
        }
    }

    bool needsDesign() const noexcept { return ! designsAreCurrent || isRamping(); }

    /** Advances the ramps by up to `maxLength` samples (as far as the longest ramp runs, at
        least one) and designs the crossovers for each of those samples into `batch`. */
    void designBatch (int maxLength) noexcept;

    BandTree tree;
    DesignLanes designLanes;
    std::array<LinearRamp, numCrossovers> ramps;
    float sampleRate = 44100.0f;

    /** The designs of the last sample processed, one per crossover. */
    std::array<ButterworthDesign, numCrossovers> designs {};

    /** False until `designs` are those of the ramps' current values. */
    bool designsAreCurrent = false;

    DesignBatch batch;
    std::array<StereoFrame, maxRunLength> inputFrames {};
    std::array<BandFrame, maxRunLength> bandFrames {};
};

} // namespace zenvar
