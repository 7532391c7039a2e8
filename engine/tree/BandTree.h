#pragma once

#include "engine/design/CrossoverFilter.h"
#include "engine/parameters/CrossoverParameters.h"
#include "engine/design/DesignBatch.h"
#include "engine/vector/LaneWidth.h"

#include <array>

namespace zenvar
{

/** One sample into the band tree: channels 0 and 1, zero where the block has fewer channels. */
struct StereoFrame
{
    alignas (8) std::array<float, 2> channels;
};

/** One sample out of the band tree: the four bands, channels 0 and 1 of each. */
struct BandFrame
{
    float get (int band, int channel) const noexcept { return samples[static_cast<std::size_t> (2 * band + channel)]; }

    alignas (16) std::array<float, 2 * numBands> samples;
};

//==============================================================================
/** The nine Linkwitz-Riley filters that split the input into four bands, computed as eighteen
    packed second-order recursions.

    The nine filters hold 24 sections, but a low-pass and a high-pass at one crossover fed the same
    input run the same recursion in their first sections (only the output taps differ), and so do
    the two cascades inside each all-pass. The tree keeps each such recursion once and takes both
    taps from it. The recursions are packed two stereo pairs to a four-lane vector, and on
    processors with AVX two such vectors to an eight-lane one; BandTreeLayout.h holds the layout
    and says why no packing can change a result. The output is bit for bit that of the nine
    filters redesigned before every sample, as ReferenceBandSplitter computes them.

    The tree runs the samples of a run as a wavefront (Wavefront.h): the six levels of the tree
    each work on a sample of their own, the deepest on the oldest, so the vector instructions of one
    step do not wait for each other. Every run ends with all levels on its last sample, so between
    runs the state is that of the nine filters after that sample.

    Everything here runs on the audio thread, or while processing is stopped.
*/
class BandTree
{
public:
    /** The nine filters of the tree (BandTreeShape.h holds its shape). */
    enum Node
    {
        band1LowPass1,
        band1AllPass2,
        band1AllPass3,
        highPass1,
        band2LowPass2,
        band2AllPass3,
        highPass2,
        band3LowPass3,
        band4HighPass3,
        numNodes
    };

    /** Uses the requested lanes, or four where the processor has no wider ones. */
    explicit BandTree (LaneWidth requestedLaneWidth = getWidestLaneWidth()) noexcept;

    LaneWidth getLaneWidth() const noexcept { return laneWidth; }

    //==============================================================================
    /** Runs `numSamples` frames through the tree, each filter designed with the design of its
        crossover in `designs` (index 0..2) for every sample. */
    void process (const StereoFrame* input, BandFrame* output, int numSamples, const std::array<ButterworthDesign, numCrossovers>& designs) noexcept;

    /** Runs `batch.length` frames through the tree, sample n with the batch's designs for sample n. */
    void process (const StereoFrame* input, BandFrame* output, const DesignBatch& batch) noexcept;

    /** Silences every section. */
    void reset() noexcept;
    //==============================================================================
    /** False when a NaN or an infinity has reached a section's state. */
    bool hasFiniteState() const noexcept;

    /** The crossover (0..2) at which `node` is designed. */
    static int getCrossoverOf (Node node) noexcept;

    /** Filter `node` as ReferenceBandSplitter holds it: its kind, `design` in the sections that kind uses
        (at `sampleRateHz`, like every section) and the state of those sections, read from the
        packed recursions. Sections the kind does not use are as new. For tests and checks, not
        for the audio path. */
    CrossoverFilter getFilter (Node node, const ButterworthDesign& design, float sampleRateHz) const noexcept;

    //==============================================================================
    /** The state of the packed recursions: nine quads, each two stereo sections side by side. */
    struct PackedSections
    {
        static constexpr int numQuads = 9;

        std::array<Float4, numQuads> delay1 {};
        std::array<Float4, numQuads> delay2 {};
    };

    /** One design in the lanes of a quad: each coefficient broadcast, and the split gain (the
        low-pass gain in the first stereo pair, the high-pass gain in the second). */
    struct QuadDesign
    {
        Float4 feedback1, feedback2, lowPassGain, highPassGain, splitGain;
    };

    /** What one sample s of a ramp batch gives the wavefront's steps (RampStepDesigns in
        LaneDesigns.h): designs of two crossovers side by side, each coefficient as the two quads
        of a pair (QuadPair::load reads them). The split gain is the low-pass gain in stereo pair
        0 and the high-pass gain in pair 1 of each quad. */
    struct RampStepDesign
    {
        // [crossover 2 at sample s | crossover 3 at s - 2]
        std::array<Float4, 2> feedback1Of2And3, feedback2Of2And3, splitGainOf2And3;
        // [crossover 1 at sample s | crossover 3 at s - 4]
        std::array<Float4, 2> feedback1Of1And3, feedback2Of1And3, splitGainOf1And3;
    };

    /** Room for the entries of the longest batch: its samples, and a few either side that the
        steps filling and draining the tree read. */
    static constexpr int maxRampSteps = DesignBatch::maxLength + 16;

private:
    //==============================================================================
    PackedSections sections;
    LaneWidth laneWidth;

    /** Scratch for process() with a batch: its designs as the steps take them. */
    std::array<RampStepDesign, maxRampSteps> rampStepDesigns;
};

} // namespace zenvar
