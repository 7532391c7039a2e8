#include "engine/splitter/BandSplitter.h"
#include "engine/splitter/SharedRuns.h"
#include "support/DspTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace zenvar::test
{

namespace
{
/** One block of a track: stereo frames and, now and then, new crossover targets before it. */
struct Block
{
    std::array<std::vector<float>, 2> channels;
    std::optional<std::array<float, 3>> targets;
};

/** Blocks of every length from one sample to several runs, with the crossovers retargeted every
    few blocks, so that runs start and end inside ramps as well as at rest. */
std::vector<Block> makeTrack (int numBlocks, unsigned seed)
{
    std::vector<Block> track;
    std::mt19937 random (seed);
    std::uniform_int_distribution<int> length (1, 1100);
    std::uniform_real_distribution<float> hz (20.0f, 20000.0f);

    for (int b = 0; b < numBlocks; ++b)
    {
        Block block;
        const auto n = b % 7 == 3 ? 1 : length (random);
        block.channels = { makeNoise (n, seed + 100 + static_cast<unsigned> (b)), makeNoise (n, seed + 10000 + static_cast<unsigned> (b)) };

        if (b % 4 == 1)
            block.targets = std::array<float, 3> { hz (random), hz (random), hz (random) };

        track.push_back (std::move (block));
    }

    return track;
}

/** What `splitter` makes of `block` with only band `band` (0..3) on. */
std::array<std::vector<float>, 2> process (BandSplitter& splitter, const Block& block, int band)
{
    if (block.targets)
        for (int i = 0; i < 3; ++i)
            splitter.setCrossoverTarget (i, (*block.targets)[static_cast<size_t> (i)]);

    auto output = block.channels;
    std::array<float*, 2> pointers { output[0].data(), output[1].data() };
    splitter.process (pointers.data(), 2, static_cast<int> (output[0].size()), [band] (int b) { return b == band; });
    return output;
}

bool identical (const std::array<std::vector<float>, 2>& a, const std::array<std::vector<float>, 2>& b)
{
    for (size_t channel = 0; channel < 2; ++channel)
        if (a[channel].size() != b[channel].size()
            || std::memcmp (a[channel].data(), b[channel].data(), a[channel].size() * sizeof (float)) != 0)
            return false;

    return true;
}

/** Each band's output of the whole track from a splitter that shares nothing. */
std::array<std::vector<std::array<std::vector<float>, 2>>, 4> soundAlone (const std::vector<Block>& track, double sampleRate)
{
    std::array<std::vector<std::array<std::vector<float>, 2>>, 4> outputs;

    for (int band = 0; band < 4; ++band)
    {
        BandSplitter alone;
        alone.prepare (sampleRate);

        for (const auto& block : track)
            outputs[static_cast<size_t> (band)].push_back (process (alone, block, band));
    }

    return outputs;
}
} // namespace

TEST (SharedRuns, FourSplittersOnOneTrackComputeOnceAndSoundAsAlone)
{
    const auto track = makeTrack (60, 1);
    const auto expected = soundAlone (track, 48000.0);
    const auto runs = std::make_unique<SharedRuns>();
    std::array<BandSplitter, 4> splitters;

    for (auto& splitter : splitters)
    {
        splitter.prepare (48000.0);
        splitter.shareRunsWith (runs.get());
    }

    for (size_t b = 0; b < track.size(); ++b)
        for (int band = 0; band < 4; ++band)
            ASSERT_TRUE (identical (process (splitters[static_cast<size_t> (band)], track[b], band), expected[static_cast<size_t> (band)][b]))
                << "block " << b << ", band " << band + 1;

    // The first computes every run and the others take every one of them.
    EXPECT_EQ (splitters[0].getNumRunsTaken(), 0u);
    EXPECT_GT (splitters[1].getNumRunsTaken(), track.size());

    for (size_t i = 2; i < splitters.size(); ++i)
        EXPECT_EQ (splitters[i].getNumRunsTaken(), splitters[1].getNumRunsTaken());
}

TEST (SharedRuns, ARunIsTakenOnlyFromTheSameStateAndFrames)
{
    // Four blocks of 1024 frames at rest, and a second splitter that differs from the first in one
    // respect. The blocks take four runs each, and the first one more: a one-sample run that
    // designs the crossovers before the first sample.
    auto track = makeTrack (4, 2);

    for (auto& block : track)
    {
        block.channels = { makeNoise (1024, 7), makeNoise (1024, 8) };
        block.targets.reset();
    }

    struct Case
    {
        const char* difference;
        std::function<void (BandSplitter&)> setUp;
        std::function<void (std::vector<Block>&)> changeTrack;
        int runsTaken;
    };

    const auto nothing = [] (auto&) {};
    const std::vector<Case> cases {
        { "none", nothing, nothing, 17 },
        { "the last sample of the third block", nothing,
          [] (std::vector<Block>& t) { t[2].channels[1].back() += 0.25f; }, 12 },
        { "the sample rate", [] (BandSplitter& s) { s.prepare (44100.0); }, nothing, 0 },
        { "a crossover, ramping", [] (BandSplitter& s) { s.setCrossoverTarget (1, 1001.0f); }, nothing, 0 },
        { "the filters' state, after a first sample", [] (BandSplitter& s)
          {
              std::array<float, 2> frame { 0.5f, 0.0f };
              std::array<float*, 2> pointers { &frame[0], &frame[1] };
              s.process (pointers.data(), 2, 1, [] (int) { return true; });
              s.prepare (48000.0);
              s.process (pointers.data(), 2, 1, [] (int) { return true; });
          }, nothing, 0 },
        { "the lanes", [] (BandSplitter& s)
          {
              s = BandSplitter (getWidestLaneWidth() == LaneWidth::four ? LaneWidth::eight : LaneWidth::four);
              s.prepare (48000.0);
          }, nothing, getWidestLaneWidth() == LaneWidth::four ? 17 : 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.difference);
        const auto runs = std::make_unique<SharedRuns>();
        BandSplitter first;
        first.prepare (48000.0);
        first.shareRunsWith (runs.get());

        for (const auto& block : track)
            process (first, block, 0);

        auto otherTrack = track;
        c.changeTrack (otherTrack);
        BandSplitter second, alone;
        second.prepare (48000.0);
        alone.prepare (48000.0);
        c.setUp (second);
        c.setUp (alone);
        second.shareRunsWith (runs.get());

        for (const auto& block : otherTrack)
            ASSERT_TRUE (identical (process (second, block, 1), process (alone, block, 1)));

        EXPECT_EQ (second.getNumRunsTaken(), static_cast<std::uint64_t> (c.runsTaken));
    }
}

TEST (SharedRuns, SplittersThatSharedNothingForLongStartSharingAgainAtOnce)
{
    // Two linked splitters on different tracks share nothing, and after a while look up and offer
    // only a sample of their runs. A third that takes over the first's state (as an instance on a
    // copy of its track would hold it) must still find the first's runs within a few blocks, and
    // from then on every one.
    const auto trackOfFirst = makeTrack (120, 4);
    const auto trackOfSecond = makeTrack (60, 5);
    const auto runs = std::make_unique<SharedRuns>();
    BandSplitter first, second;

    for (auto* splitter : { &first, &second })
    {
        splitter->prepare (48000.0);
        splitter->shareRunsWith (runs.get());
    }

    for (size_t b = 0; b < 60; ++b)
    {
        process (first, trackOfFirst[b], 0);
        process (second, trackOfSecond[b], 1);
    }

    EXPECT_EQ (first.getNumRunsTaken() + second.getNumRunsTaken(), 0u);

    auto copy = first;
    auto alone = first;
    alone.shareRunsWith (nullptr);
    std::vector<std::uint64_t> takenByBlock;

    for (size_t b = 60; b < trackOfFirst.size(); ++b)
    {
        process (first, trackOfFirst[b], 0);
        ASSERT_TRUE (identical (process (copy, trackOfFirst[b], 2), process (alone, trackOfFirst[b], 2))) << "block " << b;
        takenByBlock.push_back (copy.getNumRunsTaken());
    }

    // Sharing resumed within the first ten blocks, and from the block after, when the first
    // offers every run again, the copy takes at least as many runs as each block holds.
    EXPECT_EQ (first.getNumRunsTaken(), 0u);
    const auto firstTake = std::find_if (takenByBlock.begin(), takenByBlock.end(), [] (auto n) { return n > 0; }) - takenByBlock.begin();
    ASSERT_LT (firstTake, 10);

    for (auto i = static_cast<size_t> (firstTake) + 2; i < takenByBlock.size(); ++i)
    {
        const auto length = trackOfFirst[60 + i].channels[0].size();
        EXPECT_GE (takenByBlock[i] - takenByBlock[i - 1], (length + BandSplitter::maxRunLength - 1) / BandSplitter::maxRunLength) << "block " << 60 + i;
    }
}

TEST (SharedRuns, SplittersOnSeveralThreadsTakeOnlyWholeRuns)
{
    // Four audio threads, each with one splitter on the same track, sharing runs while they race
    // each other through it: whatever they take must sound as if computed alone. Built with
    // ThreadSanitizer, this also checks the slots' protocol.
    const auto track = makeTrack (400, 3);
    const auto expected = soundAlone (track, 44100.0);
    const auto runs = std::make_unique<SharedRuns>();
    std::array<bool, 4> allIdentical {};
    std::array<std::uint64_t, 4> taken {};
    std::vector<std::thread> threads;

    for (int band = 0; band < 4; ++band)
    {
        threads.emplace_back ([&, band]
        {
            BandSplitter splitter;
            splitter.prepare (44100.0);
            splitter.shareRunsWith (runs.get());
            auto same = true;

            for (size_t b = 0; b < track.size(); ++b)
                same = identical (process (splitter, track[b], band), expected[static_cast<size_t> (band)][b]) && same;

            allIdentical[static_cast<size_t> (band)] = same;
            taken[static_cast<size_t> (band)] = splitter.getNumRunsTaken();
        });
    }

    for (auto& thread : threads)
        thread.join();

    for (int band = 0; band < 4; ++band)
        EXPECT_TRUE (allIdentical[static_cast<size_t> (band)]) << "band " << band + 1;

    std::cout << "[ shared ] runs taken by the four threads: " << taken[0] << ", " << taken[1] << ", " << taken[2] << ", " << taken[3] << "\n";
}

} // namespace zenvar::test
