// The whole four-band split as a host runs it: the built VST3 bundle loaded through JUCE's VST3
// hosting, four instances in link group 0 (one band each) on copies of one stereo source, 512-frame
// blocks at 48 kHz. Each benchmark iteration runs 16 blocks whose copies of the source
// were made beforehand, so that only the instances' process calls are timed. The time is the processor time
// of the calling thread where the system has such a clock (other programs on the machine do not
// count; reading it costs a system call, hence the 16 blocks per reading). The "frame" counter is
// the time per stereo frame of the whole split (all four instances), and the summary at the end
// gives the automated split as a ratio to the static one.

#include "benchmarks/FrameCostReporter.h"
#include "tests/support/BuiltBundle.h"
#include "tests/support/NoiseBuffer.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockLength = 512;
constexpr int numBands = 4;
constexpr int blocksPerIteration = 16;

/** Blocks of each source before it repeats. */
constexpr int sourceBlocks = 97;

/** Seconds of processor time this thread has used, or of wall-clock time where the system has no
    thread clock. */
double getThreadSeconds()
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
#else
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
#endif
}

/** Four hosted instances, instance i with only band i + 1 on, prepared for stereo blocks. */
class HostedSplit
{
public:
    HostedSplit()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, zenvar::test::getBuiltBundle().getFullPathName());

        if (found.size() != 1)
            return;

        for (int band = 0; band < numBands; ++band)
        {
            juce::String error;
            auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockLength, error);

            if (instance == nullptr)
                return;

            for (int other = 0; other < numBands; ++other)
                instance->getParameters()[3 + other]->setValueNotifyingHost (other == band ? 1.0f : 0.0f);

            instance->prepareToPlay (sampleRate, blockLength);
            instances.push_back (std::move (instance));
        }
    }

    ~HostedSplit()
    {
        for (auto& instance : instances)
            instance->releaseResources();
    }

    bool isReady() const { return instances.size() == static_cast<size_t> (numBands); }

    juce::AudioPluginInstance& getInstance (int index) { return *instances[static_cast<size_t> (index)]; }

    /** Runs blocksPerIteration blocks through every instance, instance i on a copy of
        `sources[i % sources.size()]` from block `firstBlock` on, calling `automate (block number)`
        before each block, and returns the time this took, in seconds, leaving out the copying. */
    template <typename Automation>
    double processBlocks (const std::vector<juce::AudioBuffer<float>>& sources, int firstBlock, Automation& automate)
    {
        for (size_t i = 0; i < buffers.size(); ++i)
        {
            const auto& source = sources[i % instances.size() % sources.size()];
            const auto block = (firstBlock + static_cast<int> (i / instances.size())) % sourceBlocks;

            for (int channel = 0; channel < 2; ++channel)
                buffers[i].copyFrom (channel, 0, source, channel, block * blockLength, blockLength);
        }

        const auto start = getThreadSeconds();

        for (int block = 0; block < blocksPerIteration; ++block)
        {
            automate (*this, firstBlock + block);

            for (size_t i = 0; i < instances.size(); ++i)
                instances[i]->processBlock (buffers[static_cast<size_t> (block) * instances.size() + i], midi);
        }

        return getThreadSeconds() - start;
    }

private:
    juce::VST3PluginFormat format;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    std::vector<juce::AudioBuffer<float>> buffers = std::vector<juce::AudioBuffer<float>> (blocksPerIteration * numBands, juce::AudioBuffer<float> (2, blockLength));
    juce::MidiBuffer midi;
};

void reportPerFrame (benchmark::State& state)
{
    state.counters["frame"] = benchmark::Counter (blocksPerIteration * blockLength, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** Times the split; `automate` (given the block number) may move parameters before each block. */
template <typename Automation>
void runHostedSplit (benchmark::State& state, Automation&& automate)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    HostedSplit split;

    if (! split.isReady())
    {
        state.SkipWithError ("the built bundle could not be loaded four times");
        return;
    }

    const std::vector<juce::AudioBuffer<float>> sources { zenvar::test::makeNoise (2, sourceBlocks * blockLength, 3) };

    int block = 0;

    for (auto _ : state)
    {
        state.SetIterationTime (split.processBlocks (sources, block, automate));
        block += blocksPerIteration;
    }

    reportPerFrame (state);
}

/** Crossover 2 swept up and down by the host on the first instance, a new value every block; the
    instance passes it to the other three, and all four ramp all the time. */
void sweepCrossover2 (HostedSplit& split, int block)
{
    const auto value = 0.3f + 0.15f * std::sin (static_cast<float> (block) * 0.05f);
    split.getInstance (0).getParameters()[1]->setValue (value);
}

void holdCrossovers (HostedSplit&, int) {}

void hostedFourInstanceSplitStatic (benchmark::State& state) { runHostedSplit (state, holdCrossovers); }
void hostedFourInstanceSplitAutomated (benchmark::State& state) { runHostedSplit (state, sweepCrossover2); }
} // namespace

BENCHMARK (hostedFourInstanceSplitStatic)->UseManualTime();
BENCHMARK (hostedFourInstanceSplitAutomated)->UseManualTime();

int main (int argc, char** argv)
{
    return zenvar::bench::runBenchmarksWithSummary (argc, argv, "hostedFourInstanceSplitStatic");
}
