/*
 * Times the band splitter engine beside simpler and outside versions of the same three-crossover,
 * four-band filter tree, and beside the crossover design step on its own. Each benchmark builds
 * its fixtures once and then, in every iteration, refills the noise block, runs one block and
 * clobbers memory so that the work cannot be optimised away. The engine variants differ only in
 * lane width, channel count, an added analysis feed or per-block crossover targets, and they share
 * helpers for this. main passes the run to FrameCostReporter so that every result is shown as a
 * ratio.
 */
#include "benchmarks/FrameCostReporter.h"
#include "engine/analysis/AnalysisFeed.h"
#include "engine/design/DesignBatch.h"
#include "engine/splitter/BandSplitter.h"
#include "engine/splitter/LinearRamp.h"
#include "engine/parameters/CrossoverParameters.h"
#include "engine/splitter/ReferenceBandSplitter.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <random>
#include <vector>

// Every benchmark processes stereo blocks of 256 frames at 44100 Hz (mono where it says so) and
// reports the time per frame ("frame" counter); the summary at the end gives each as a ratio to
// arithmeticFloor, the fixed yardstick: the 24 sections of the nine-filter tree computed one
// filter at a time, two of every four lanes idle. Inputs come from fixed seeds, so every run sees
// the same data.

namespace
{
// Also the frame count per iteration in reportPerFrame, so the "frame" counter divides each
// iteration's time by 256.
constexpr int blockLength = 256;
constexpr double sampleRate = 44100.0;

/** A stereo block of noise, copied fresh into the working buffers before every block so that
    no benchmark feeds its own output back in. */
class StereoBlock
{
public:
    StereoBlock()
    {
        // Seed 1 for the noise; makeAutomation uses seed 2, so the samples and the crossover
        // targets are separate streams.
        std::mt19937 random (1);
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f);

        for (auto& channel : source)
            for (auto& s : channel)
                s = sample (random);
    }

    float* const* refill() noexcept
    {
        // Copying source over working undoes whatever the last benchmark wrote in place through
        // the returned pointers.
        working = source;
        return pointers.data();
    }

private:
    std::array<std::array<float, blockLength>, 2> source {}, working {};
    // Members are initialised in declaration order, and working comes before pointers, so these
    // data() calls see constructed arrays.
    std::array<float*, 2> pointers { working[0].data(), working[1].data() };
};

/** Band switches as the processor reads them: relaxed atomics (the parameters' values), decoded
    once per block into plain values that the engine asks per band and sample. */
struct BandSwitches
{
    // The first switch starts at 1 and the other three at 0; isBandSwitchOn decides which of these
    // values count as on.
    std::array<std::atomic<float>, 4> values { 1.0f, 0.0f, 0.0f, 0.0f };

    /** The switches for the next block. */
    auto read() const noexcept
    {
        // Each load happens once per read() call. Because read() is called inside the timed loops,
        // that decoding is part of each block's cost.
        std::array<bool, 4> isOn {};

        for (size_t band = 0; band < isOn.size(); ++band)
            isOn[band] = zenvar::isBandSwitchOn (values[band].load (std::memory_order_relaxed));

        // The lambda captures isOn by value, so the engine's per-band, per-sample questions touch
        // plain bools and no atomics.
        return [isOn] (int band) { return isOn[static_cast<size_t> (band)]; };
    }
};

void reportPerFrame (benchmark::State& state)
{
    // The rate flag gives 256 × iterations / seconds, which is frames per second, and kInvert
    // turns this into seconds per frame. For example, 1000 iterations in 0.01 s give 2.56e7
    // frames/s, which is 39 ns per frame once the reporter scales it by 1e9.
    state.counters["frame"] = benchmark::Counter (blockLength, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** Crossover triples (Hz) for the ramping benchmark, fresh every block. */
std::vector<std::array<float, 3>> makeAutomation()
{
    std::mt19937 random (2);
    std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
    // Holds 1024 triples; the benchmarks step through them modulo 1024, so the targets repeat
    // after 1024 blocks.
    std::vector<std::array<float, 3>> automation (1024);

    for (auto& triple : automation)
        for (auto& hz : triple)
            hz = zenvar::normalisedToFrequency (normalised (random));

    return automation;
}

//==============================================================================
void runEngineStatic (benchmark::State& state, zenvar::LaneWidth laneWidth, int numChannels)
{
    const juce::ScopedNoDenormals noDenormals;
    StereoBlock block;
    BandSwitches switches;
    zenvar::BandSplitter engine (laneWidth);
    engine.prepare (sampleRate);

    for (auto _ : state)
    {
        // The switches are read afresh for every block, just as a processor would read them.
        engine.process (block.refill(), numChannels, blockLength, switches.read());
        benchmark::ClobberMemory();
    }

    reportPerFrame (state);
}

void engineStaticCrossoversOneBandOn (benchmark::State& state)
{
    runEngineStatic (state, zenvar::getWidestLaneWidth(), 2);
}

void engineStaticMono (benchmark::State& state)
{
    runEngineStatic (state, zenvar::getWidestLaneWidth(), 1);
}

void engineStaticFourLanes (benchmark::State& state)
{
    runEngineStatic (state, zenvar::LaneWidth::four, 2);
}

void engineStaticWithAnalysisFeed (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    StereoBlock block;
    BandSwitches switches;
    zenvar::BandSplitter engine;
    zenvar::AnalysisFeed feed;
    engine.prepare (sampleRate);

    for (auto _ : state)
    {
        auto* channels = block.refill();
        // The feed gets the block before process writes the split back into the same channels, so
        // it sees the unsplit noise.
        feed.pushBlock (channels, 2, blockLength);
        engine.process (channels, 2, blockLength, switches.read());
        benchmark::ClobberMemory();
    }

    // Runs after the timed loop and keeps the feed's work observable without adding to the
    // measured time.
    benchmark::DoNotOptimize (feed.takeLatestSpectrum());
    reportPerFrame (state);
}

void runEngineRamping (benchmark::State& state, zenvar::LaneWidth laneWidth)
{
    const juce::ScopedNoDenormals noDenormals;
    StereoBlock block;
    BandSwitches switches;
    zenvar::BandSplitter engine (laneWidth);
    engine.prepare (sampleRate);
    const auto automation = makeAutomation();
    size_t next = 0;

    for (auto _ : state)
    {
        // Each block gets a different triple, so the engine gets a new target for all three
        // crossovers every 256 frames.
        const auto& targets = automation[next++ % automation.size()];

        for (int i = 0; i < 3; ++i)
            engine.setCrossoverTarget (i, targets[static_cast<size_t> (i)]);

        engine.process (block.refill(), 2, blockLength, switches.read());
        benchmark::ClobberMemory();
    }

    reportPerFrame (state);
}

void engineRampingAllTheTime (benchmark::State& state)
{
    runEngineRamping (state, zenvar::getWidestLaneWidth());
}

void engineRampingFourLanes (benchmark::State& state)
{
    runEngineRamping (state, zenvar::LaneWidth::four);
}

/** The crossover designs of ramp batches alone, with each kind of design instructions: the three
    crossovers ramping over a 256-sample batch towards the automation's targets, as the engine
    ramps them. A kind the processor lacks is skipped. */
void runDesignBatch (benchmark::State& state, zenvar::DesignLanes lanes)
{
    // Each kind needs what the one before it needs (AVX, then AVX2, then AVX-512), so a kind is
    // usable up to the widest this processor has.
    if (static_cast<int> (lanes) > static_cast<int> (zenvar::getDesignLanes (zenvar::LaneWidth::eight)))
    {
        // The reporter skips errored runs, so a skipped kind leaves no row in the summary.
        state.SkipWithError ("this processor lacks these design instructions");
        return;
    }

    const juce::ScopedNoDenormals noDenormals;
    const auto automation = makeAutomation();
    // The ramps start at 160, 1000 and 5000 Hz, the same static crossovers the other benchmarks
    // use.
    std::array<zenvar::LinearRamp, 3> ramps { zenvar::LinearRamp (160.0f), zenvar::LinearRamp (1000.0f), zenvar::LinearRamp (5000.0f) };
    // All 64 batches are filled before timing starts, so the timed loop holds only design(); the
    // batches are cycled modulo 64.
    std::vector<zenvar::DesignBatch> batches (64);

    for (size_t b = 0; b < batches.size(); ++b)
    {
        auto& batch = batches[b];
        batch.length = zenvar::DesignBatch::maxLength;

        for (size_t crossover = 0; crossover < ramps.size(); ++crossover)
        {
            // 0.01 s at 44100 Hz is 441 samples.
            ramps[crossover].reset (static_cast<int> (sampleRate * 0.01));
            ramps[crossover].setTargetValue (automation[b][crossover]);
            ramps[crossover].fillNextValues (batch.getCutoffs (static_cast<int> (crossover)), batch.length);
        }
    }

    size_t next = 0;

    for (auto _ : state)
    {
        batches[next++ % batches.size()].design (static_cast<float> (sampleRate), lanes);
        benchmark::ClobberMemory();
    }

    // Counts maxLength designed samples per iteration, so "frame" here is the design time per
    // sample of a batch.
    state.counters["frame"] = benchmark::Counter (zenvar::DesignBatch::maxLength, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void designBatchFourLanes (benchmark::State& state) { runDesignBatch (state, zenvar::DesignLanes::four); }
void designBatchEightLanes (benchmark::State& state) { runDesignBatch (state, zenvar::DesignLanes::eightWithIntegers); }
void designBatchSixteenLanes (benchmark::State& state) { runDesignBatch (state, zenvar::DesignLanes::sixteen); }

void arithmeticFloor (benchmark::State& state)
{
    // The 24 sections of the band graph with fixed coefficients, band 1 out, nothing else.
    const juce::ScopedNoDenormals noDenormals;
    StereoBlock block;
    // The tree runs as follows: f[0] low-passes at 160 Hz, then f[1] and f[2] all-pass at 1000 and
    // 5000 Hz to give band 1. f[3] high-passes at 160 Hz, and f[4] and f[5] turn that into band 2.
    // f[6] high-passes again at 1000 Hz and feeds f[7] and f[8] for bands 3 and 4.
    std::array<zenvar::CrossoverFilter, 9> f;
    const auto c1 = zenvar::Float4::broadcast (160.0f), c2 = zenvar::Float4::broadcast (1000.0f), c3 = zenvar::Float4::broadcast (5000.0f);
    f[0].setLowPass (c1);
    f[1].setAllPass (c2);
    f[2].setAllPass (c3);
    f[3].setHighPass (c1);
    f[4].setLowPass (c2);
    f[5].setAllPass (c3);
    f[6].setHighPass (c2);
    f[7].setLowPass (c3);
    f[8].setHighPass (c3);

    for (auto _ : state)
    {
        auto* const* channels = block.refill();

        for (int n = 0; n < blockLength; ++n)
        {
            // Lanes 0 and 1 carry left and right. Lanes 2 and 3 are fed zeros, and only lanes 0
            // and 1 of band 1 are written back.
            const auto x = zenvar::Float4::fromLanes (channels[0][n], channels[1][n], 0.0f, 0.0f);
            const auto band1 = f[2].processAllPass (f[1].processAllPass (f[0].processLowPass (x)));
            const auto h1 = f[3].processHighPass (x);
            const auto band2 = f[5].processAllPass (f[4].processLowPass (h1));
            const auto h2 = f[6].processHighPass (h1);
            const auto band3 = f[7].processLowPass (h2);
            const auto band4 = f[8].processHighPass (h2);
            // Bands 2 to 4 are never stored, so these calls keep their sections from being
            // optimised out; band 1 stays live through the buffer writes.
            benchmark::DoNotOptimize (band2);
            benchmark::DoNotOptimize (band3);
            benchmark::DoNotOptimize (band4);
            channels[0][n] = band1.getLane (0);
            channels[1][n] = band1.getLane (1);
        }

        benchmark::ClobberMemory();
    }

    reportPerFrame (state);
}

void runPackedFloor (benchmark::State& state, zenvar::LaneWidth laneWidth)
{
    // The packed band tree alone with fixed designs: the same sections as arithmeticFloor, shared
    // recursions once, every lane busy; no band switches, no input or output channels.
    const juce::ScopedNoDenormals noDenormals;
    StereoBlock block;
    zenvar::BandTree tree (laneWidth);
    std::array<zenvar::ButterworthDesign, 3> designs;
    const std::array<float, 3> crossovers { 160.0f, 1000.0f, 5000.0f };

    for (size_t i = 0; i < designs.size(); ++i)
        designs[i] = zenvar::ButterworthDesign::compute (zenvar::Float4::broadcast (crossovers[i]), zenvar::Float4::broadcast (static_cast<float> (sampleRate)));

    // The input frames are built once, outside the timed loop, so each iteration feeds the same
    // 256 frames while the tree's filter state carries over.
    std::array<zenvar::StereoFrame, blockLength> input;
    std::array<zenvar::BandFrame, blockLength> output;
    auto* const* channels = block.refill();

    for (int n = 0; n < blockLength; ++n)
        input[static_cast<size_t> (n)].channels = { channels[0][n], channels[1][n] };

    for (auto _ : state)
    {
        // Splits the block into runs of at most maxRunLength, and std::min shortens the last one.
        // With a run length of 100, for instance, the runs would be 100, 100 and 56.
        for (int start = 0; start < blockLength; start += zenvar::BandSplitter::maxRunLength)
            tree.process (input.data() + start, output.data() + start, std::min (zenvar::BandSplitter::maxRunLength, blockLength - start), designs);

        benchmark::DoNotOptimize (output);
        benchmark::ClobberMemory();
    }

    reportPerFrame (state);
}

void packedArithmeticFloor (benchmark::State& state)
{
    runPackedFloor (state, zenvar::getWidestLaneWidth());
}

void packedArithmeticFloorFourLanes (benchmark::State& state)
{
    runPackedFloor (state, zenvar::LaneWidth::four);
}

void referenceBandSplitter (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    StereoBlock block;
    BandSwitches switches;
    zenvar::ReferenceBandSplitter reference;
    reference.prepare (sampleRate);

    for (auto _ : state)
    {
        reference.process (block.refill(), 2, blockLength, switches.read());
        benchmark::ClobberMemory();
    }

    reportPerFrame (state);
}

void juceLinkwitzRileySplit (benchmark::State& state)
{
    // The same tree from juce::dsp::LinkwitzRileyFilter, static crossovers, band 1 out.
    using Filter = juce::dsp::LinkwitzRileyFilter<float>;
    using Type = juce::dsp::LinkwitzRileyFilterType;
    const juce::ScopedNoDenormals noDenormals;
    StereoBlock block;
    std::array<Filter, 9> f;
    // These are the same types and cutoffs, in the same order, as f[0]..f[8] in arithmeticFloor,
    // so the two loops compute the same graph.
    const std::array<std::pair<Type, float>, 9> designs { { { Type::lowpass, 160.0f },
                                                            { Type::allpass, 1000.0f },
                                                            { Type::allpass, 5000.0f },
                                                            { Type::highpass, 160.0f },
                                                            { Type::lowpass, 1000.0f },
                                                            { Type::allpass, 5000.0f },
                                                            { Type::highpass, 1000.0f },
                                                            { Type::lowpass, 5000.0f },
                                                            { Type::highpass, 5000.0f } } };

    for (size_t i = 0; i < f.size(); ++i)
    {
        // Prepared for two channels so that processSample (c, …) keeps separate state for left and
        // right.
        f[i].prepare ({ sampleRate, static_cast<juce::uint32> (blockLength), 2 });
        f[i].setType (designs[i].first);
        f[i].setCutoffFrequency (designs[i].second);
    }

    for (auto _ : state)
    {
        auto* const* channels = block.refill();

        for (int n = 0; n < blockLength; ++n)
        {
            // Scalar processing: each filter call handles one sample of one channel, with the
            // channel loop inside the frame loop.
            for (int c = 0; c < 2; ++c)
            {
                const auto x = channels[c][n];
                const auto band1 = f[2].processSample (c, f[1].processSample (c, f[0].processSample (c, x)));
                const auto h1 = f[3].processSample (c, x);
                const auto band2 = f[5].processSample (c, f[4].processSample (c, h1));
                const auto h2 = f[6].processSample (c, h1);
                const auto band3 = f[7].processSample (c, h2);
                const auto band4 = f[8].processSample (c, h2);
                benchmark::DoNotOptimize (band2);
                benchmark::DoNotOptimize (band3);
                benchmark::DoNotOptimize (band4);
                channels[c][n] = band1;
            }
        }

        benchmark::ClobberMemory();
    }

    reportPerFrame (state);
}
} // namespace

// The reporter lists names in the order they first report, so this registration order is the order
// of the summary rows.
BENCHMARK (arithmeticFloor);
BENCHMARK (packedArithmeticFloor);
BENCHMARK (packedArithmeticFloorFourLanes);
BENCHMARK (engineStaticCrossoversOneBandOn);
BENCHMARK (engineStaticMono);
BENCHMARK (engineStaticFourLanes);
BENCHMARK (engineStaticWithAnalysisFeed);
BENCHMARK (engineRampingAllTheTime);
BENCHMARK (engineRampingFourLanes);
BENCHMARK (designBatchFourLanes);
BENCHMARK (designBatchEightLanes);
BENCHMARK (designBatchSixteenLanes);
BENCHMARK (referenceBandSplitter);
BENCHMARK (juceLinkwitzRileySplit);

int main (int argc, char** argv)
{
    // Must match a registered function name exactly. Otherwise Finalize finds no baseline and
    // prints only the console report.
    return zenvar::bench::runBenchmarksWithSummary (argc, argv, "arithmeticFloor");
}
