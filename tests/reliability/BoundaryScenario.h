#pragma once

// The session every format's boundary trap plays, so the formats are held to the same test: four
// instances linked in group 0, every parameter automated on every block (crossovers ramped across
// the block, band switches stepped), blocks of every size, and now and then a state load that moves
// one instance to another link group and back, made between blocks on another thread.

#include "engine/parameters/CrossoverParameters.h"
#include "engine/parameters/SavedState.h"
#include "support/NoiseBuffer.h"

#include <random>

namespace zenvar::test
{

/** The scenario's fixed figures and its seeded choices. [the test's threads, one at a time] */
class BoundaryScenario
{
public:
    static constexpr int numInstances = 4;
    static constexpr int numBlocks = 240;
    static constexpr int maximumBlockSize = 1024;
    static constexpr double sampleRateHz = 48000.0;
    static constexpr int blocksBetweenStateLoads = 29; // eight loads in the run, the last after block 231
    static constexpr int otherLinkGroup = 5;
    static constexpr size_t numParameters = (size_t) zenvar::numParameters;
    static constexpr size_t numCrossovers = (size_t) zenvar::numCrossovers;
    static_assert (numBlocks / blocksBetweenStateLoads == 2 * numInstances);

    BoundaryScenario() : noise (makeNoise (2, maximumBlockSize, 25)), output (2, maximumBlockSize) {}

    /** The next automated value, normalised, of parameter `index` in host order: anywhere for a
        crossover (now and then an end of its range), off or on for a band switch. */
    double nextValue (int index)
    {
        if (index >= firstBandSwitchIndex)
            return coin (random) ? 1.0 : 0.0;

        return oneInTen (random) == 0 ? (double) coin (random) : unit (random);
    }

    /** The next block's length: anything from one sample to the maximum, and, where the format has
        one, now and then a call without audio (0), which only carries parameter changes. */
    int nextBlockSize (bool allowCallWithoutAudio)
    {
        if (allowCallWithoutAudio && oneInTen (random) == 0)
            return 0;

        return std::uniform_int_distribution<int> (1, maximumBlockSize) (random);
    }

    /** Whether the host bypasses the plug-in in `block`: one stretch of eight blocks in five, the
        last of them ending well before the run does. */
    static bool isBypassed (int block) noexcept { return block / 8 % 5 == 2; }

    /** Whether a state is loaded between `block` and the next one, and which instance takes it:
        each instance in turn, eight loads in all. */
    static bool loadsStateAfter (int block) noexcept { return block % blocksBetweenStateLoads == blocksBetweenStateLoads - 1; }
    static int getInstanceLoadedAfter (int block) noexcept { return block / blocksBetweenStateLoads % numInstances; }

    /** The link group the state loaded after `block` puts its instance in: the first four loads
        move the instances to the other group one by one, the next four bring them back, so that
        the four end the run linked again. */
    static int getLinkGroupLoadedAfter (int block) noexcept
    {
        return block / blocksBetweenStateLoads / numInstances % 2 == 0 ? otherLinkGroup : 0;
    }

    /** The processor's saved state `bytes` with its link group replaced. */
    static SavedState::Bytes withLinkGroup (const SavedState::Bytes& bytes, int linkGroup) noexcept
    {
        auto state = SavedState::fromBytes (bytes.data(), bytes.size());
        state.linkGroup = linkGroup;
        return state.toBytes();
    }

    /** The host's audio: noise in, anything out; the same memory for every block, as a host's
        buffers are. */
    float* getInput (int channel) noexcept { return noise.getWritePointer (channel); }
    float* getOutput (int channel) noexcept { return output.getWritePointer (channel); }

private:
    std::mt19937 random { 25 };
    std::uniform_real_distribution<double> unit { 0.0, 1.0 };
    std::uniform_int_distribution<int> oneInTen { 0, 9 };
    std::bernoulli_distribution coin;
    juce::AudioBuffer<float> noise, output;
};

} // namespace zenvar::test
