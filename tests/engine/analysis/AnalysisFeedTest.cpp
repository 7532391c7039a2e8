/*
 * These tests check AnalysisFeed, which gathers one or two channels pushed in blocks of any length
 * into frames of frameLength samples. The audio side calls pushBlock; the editor side calls
 * takeLatestFrame or takeLatestSpectrum, which hand over the newest finished frame or its
 * magnitudes and return null when nothing new has finished. The tests check where a constant and a
 * sine land and at what level, that mono matches stereo with equal channels, and that exactly one
 * frame is handed over per frameLength samples whatever the block length. They also cover a feed
 * whose allocation failed, and a two-thread run checking that frames are never torn, reordered or
 * overwritten while held.
 */
#include "engine/analysis/AnalysisFeed.h"
#include "engine/vector/ExactlyEqual.h"
#include "support/DspTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace zenvar::test
{

namespace
{
// The test names take this to be 1024 samples.
constexpr int frameLength = AnalysisFeed::frameLength;

/** Pushes `left` (and `right`, when given) in blocks of `blockLength`. */
void pushInBlocks (AnalysisFeed& feed, const std::vector<float>& left, const std::vector<float>* right, int blockLength)
{
    for (size_t start = 0; start < left.size(); start += static_cast<size_t> (blockLength))
    {
        // The last block may be short; 3072 samples in blocks of 1000 go in as 1000, 1000, 1000
        // and 72.
        const auto length = static_cast<int> (std::min (left.size() - start, static_cast<size_t> (blockLength)));
        // With no right channel, a null second pointer is passed and the channel count is 1.
        const float* channels[] = { left.data() + start, right != nullptr ? right->data() + start : nullptr };
        feed.pushBlock (channels, right != nullptr ? 2 : 1, length);
    }
}

std::vector<float> makeSine (double bin, int length, double amplitude = 1.0)
{
    std::vector<float> sine (static_cast<size_t> (length));

    for (int n = 0; n < length; ++n)
        sine[static_cast<size_t> (n)] = static_cast<float> (amplitude * std::sin (2.0 * M_PI * bin * n / frameLength));

    return sine;
}

// Only the .r field of each of the numMagnitudes bins is read, which is where the spectrum keeps
// its magnitudes.
float largestMagnitudeExcept (const kiss_fft_cpx* frame, int skippedBin)
{
    float largest = 0.0f;

    for (int bin = 0; bin < AnalysisFeed::numMagnitudes; ++bin)
        if (bin != skippedBin)
            largest = std::max (largest, std::fabs (frame[bin].r));

    return largest;
}
} // namespace

TEST (AnalysisFeed, ConstantInputLandsInBinZero)
{
    AnalysisFeed feed;
    const std::vector<float> ones (frameLength, 1.0f);
    pushInBlocks (feed, ones, &ones, 256);

    const auto* frame = feed.takeLatestSpectrum();
    ASSERT_NE (frame, nullptr);
    EXPECT_NEAR (frame[0].r, 2.0f * AnalysisFeed::getInputScale() * frameLength, 1.0e-5f);
    EXPECT_NEAR (frame[0].r, 3.14159f, 1.0e-5f);
    EXPECT_LT (largestMagnitudeExcept (frame, 0), 1.0e-5f);
}

TEST (AnalysisFeed, SineAtBin64LandsInBin64)
{
    AnalysisFeed feed;
    const auto sine = makeSine (64.0, frameLength);
    pushInBlocks (feed, sine, &sine, 100);

    const auto* frame = feed.takeLatestSpectrum();
    ASSERT_NE (frame, nullptr);
    // A full-scale sine gives half the level that a constant 1 gives in bin 0.
    EXPECT_NEAR (frame[64].r, 1.5708f, 1.0e-4f);
    EXPECT_LT (largestMagnitudeExcept (frame, 64), 1.0e-4f);
}

TEST (AnalysisFeed, SilenceGivesZeroMagnitudes)
{
    AnalysisFeed feed;
    const std::vector<float> silence (frameLength, 0.0f);
    pushInBlocks (feed, silence, nullptr, 512);

    const auto* frame = feed.takeLatestSpectrum();
    ASSERT_NE (frame, nullptr);
    // Passing -1 skips no bin, so every bin, bin 0 included, must be exactly zero.
    EXPECT_EQ (largestMagnitudeExcept (frame, -1), 0.0f);
}

TEST (AnalysisFeed, MonoGivesTheSameFramesAsStereoWithEqualChannels)
{
    AnalysisFeed mono, stereo;
    const auto signal = makeNoise (3 * frameLength, 12);
    // Blocks of 333 end frames in mid-block, and the spectra are compared bit for bit.
    pushInBlocks (mono, signal, nullptr, 333);
    pushInBlocks (stereo, signal, &signal, 333);

    const auto* a = mono.takeLatestSpectrum();
    const auto* b = stereo.takeLatestSpectrum();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    for (int bin = 0; bin < AnalysisFeed::numMagnitudes; ++bin)
        ASSERT_EQ (bitsOf (a[bin].r), bitsOf (b[bin].r)) << "bin " << bin;
}

TEST (AnalysisFeed, OneFramePer1024SamplesWhateverTheBlockLength)
{
    for (const auto blockLength : { 1, 7, 441, 1000, 1024, 1500, 2048 })
    {
        SCOPED_TRACE (blockLength);
        AnalysisFeed feed;
        const std::vector<float> signal (static_cast<size_t> (blockLength), 0.5f);
        int frames = 0;

        // Blocks are pushed one at a time, stopping before one would go past 8 frames; a spectrum
        // is taken after each block.
        for (int pushed = 0; pushed + blockLength <= 8 * frameLength; pushed += blockLength)
        {
            pushInBlocks (feed, signal, nullptr, blockLength);

            if (feed.takeLatestSpectrum() != nullptr)
                ++frames;

            // A block that finishes two frames still only hands over one, the newer.
            if (blockLength == 2048)
            {
                EXPECT_EQ (feed.takeLatestSpectrum(), nullptr);
            }
        }

        const auto samples = (8 * frameLength / blockLength) * blockLength;
        // Up to 1024, each block finishes at most one frame, so frames equal samples / 1024 (441
        // gives 18 blocks, 7938 samples, 7 frames); above it, each take gets one frame per block
        // (1500 gives 5 blocks and 5 frames).
        EXPECT_EQ (frames, blockLength > frameLength ? samples / blockLength : samples / frameLength);
    }
}

TEST (AnalysisFeed, A2048SampleBlockLeavesTheSecondFrame)
{
    AnalysisFeed feed;
    auto signal = std::vector<float> (frameLength, 1.0f);
    const auto sine = makeSine (64.0, frameLength);
    signal.insert (signal.end(), sine.begin(), sine.end());
    // One 2048-sample block finishes a frame of ones and then a frame of sine; only the sine frame
    // is handed over, and a second take finds nothing.
    pushInBlocks (feed, signal, nullptr, 2048);

    const auto* frame = feed.takeLatestSpectrum();
    ASSERT_NE (frame, nullptr);
    EXPECT_NEAR (frame[64].r, 1.5708f, 1.0e-4f);
    EXPECT_LT (frame[0].r, 1.0e-4f);
    EXPECT_EQ (feed.takeLatestSpectrum(), nullptr);
}

TEST (AnalysisFeed, AFeedWhoseAllocationFailedDoesNothing)
{
    // The allocator always fails, and the release callback fails the test if it is ever called.
    AnalysisFeed feed ([] (std::size_t) -> void*
                       { return nullptr; },
                       [] (void*)
                       { FAIL() << "nothing to release"; });
    EXPECT_FALSE (feed.hasStorage());

    const auto signal = makeNoise (4 * frameLength, 2);
    pushInBlocks (feed, signal, &signal, 512);
    EXPECT_EQ (feed.takeLatestSpectrum(), nullptr);
}

TEST (AnalysisFeed, TheEditorNeverSeesATornStaleOrOverwrittenFrame)
{
    // Every sample of frame k is (k + 1) / numFrames, so a frame mixed from two is uneven and a
    // frame handed over out of order goes backwards. The editor takes frames and spectra in
    // turn, and now and then holds on to a frame while the audio side finishes three more,
    // then checks that nobody wrote into it. The audio side runs unpaced, far faster than real
    // time, but is kept from running more than eight frames ahead of the editor's progress so
    // that both see many hand-overs.
    constexpr int numFrames = 4000;
    // Handed-over samples and bin 0 are both scaled by this factor, so frame k holds scale × (k +
    // 1) / numFrames; for example k = 9 holds scale × 0.0025.
    const auto scale = 2.0f * AnalysisFeed::getInputScale();

    AnalysisFeed feed;
    // framesPushed counts whole frames pushed; editorProgress grows by one per take and by four
    // per hold, and the audio side waits while it is more than 8 frames ahead.
    std::atomic<int> framesPushed { 0 }, editorProgress { 0 };
    std::atomic<bool> finished { false };

    std::thread audio ([&]
                       {
                           std::vector<float> block (frameLength);

                           for (int k = 0; k < numFrames; ++k)
                           {
                               std::fill (block.begin(), block.end(), static_cast<float> (k + 1) / numFrames);

                               // Blocks of 300, so that frames finish mid-block.
                               for (int start = 0; start < frameLength; start += 300)
                               {
                                   const float* channels[] = { block.data() + start };
                                   feed.pushBlock (channels, 1, std::min (300, frameLength - start));
                               }

                               framesPushed.fetch_add (1);

                               while (framesPushed.load() > editorProgress.load() + 8)
                                   std::this_thread::yield();
                           }

                           finished.store (true); });

    int lastFrame = -1, framesSeen = 0, spectraSeen = 0, failures = 0;
    std::vector<float> copy (frameLength);

    const auto report = [&] (const std::string& problem)
    {
        // Every failure is counted, but only the first five are reported.
        if (failures++ < 5)
            ADD_FAILURE() << problem;
    };

    const auto checkOrder = [&] (int k)
    {
        // Frames and spectra share a single sequence, because both hand over the newest frame and
        // each number may be seen only once.
        if (k <= lastFrame)
            report ("frame " + std::to_string (k) + " handed over after frame " + std::to_string (lastFrame));

        lastFrame = k;
    };

    for (bool takeFrame = true;; takeFrame = ! takeFrame)
    {
        // `finished` is read before the take, so a null result after the flag was set means
        // nothing more can arrive.
        const auto done = finished.load();

        if (takeFrame)
        {
            const auto* frame = feed.takeLatestFrame();

            if (frame == nullptr)
            {
                if (done)
                    break;

                continue;
            }

            // Progress is counted before the copy so the audio side can go on while the frame is
            // checked.
            editorProgress.fetch_add (1);
            std::copy (frame, frame + frameLength, copy.begin());
            const auto k = static_cast<int> (std::lround (copy[0] / scale * numFrames)) - 1;

            if (std::any_of (copy.begin(), copy.end(), [&] (float s)
                             { return ! zenvar::exactlyEqual (s, copy[0]); }))
                report ("frame " + std::to_string (k) + " is torn");

            checkOrder (k);

            if (++framesSeen % 8 == 0)
            {
                // Adding 4 to progress lets the audio side finish three more frames within its
                // 8-frame lead; the editor waits for those three, or for the end, before comparing
                // the held frame with its copy.
                const auto target = framesPushed.load() + 3;
                editorProgress.fetch_add (4);

                while (framesPushed.load() < target && ! finished.load())
                    std::this_thread::yield();

                if (! std::equal (copy.begin(), copy.end(), frame))
                    report ("frame " + std::to_string (k) + " was written while the editor held it");
            }
        }
        else if (const auto* spectrum = feed.takeLatestSpectrum())
        {
            editorProgress.fetch_add (1);
            const auto k = static_cast<int> (std::lround (spectrum[0].r / (scale * frameLength) * numFrames)) - 1;

            // A frame of one value has all its energy in bin 0; a frame mixed from two values
            // would spread energy into other bins.
            if (largestMagnitudeExcept (spectrum, 0) > 1.0e-3f * spectrum[0].r)
                report ("spectrum of frame " + std::to_string (k) + " comes from a torn frame");

            checkOrder (k);
            ++spectraSeen;
        }
    }

    audio.join();
    EXPECT_EQ (failures, 0);
    // The last frame is always left for the editor, so the final frame seen must be number
    // numFrames - 1.
    EXPECT_EQ (lastFrame, numFrames - 1);
    EXPECT_GT (framesSeen, numFrames / 20);
    EXPECT_GT (spectraSeen, numFrames / 20);
}

} // namespace zenvar::test
