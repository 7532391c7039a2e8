/*
 * Gathers summed, scaled input samples into fixed-length frames on the audio thread and transforms
 * the newest one on demand on the reader's thread. The constructor carves three sample frames, the
 * transform input, the spectrum and the kiss_fft plan out of one allocation. `pushBlock` fills the
 * collecting frame and, when it is full, swaps it with the published slot through one atomic
 * exchange. `takeLatestFrame` swaps the reader's frame with the published slot when that slot
 * carries the fresh flag. `takeLatestSpectrum` builds on it, turning that frame into magnitudes.
 */
#include "AnalysisFeed.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zenvar
{

AnalysisFeed::AnalysisFeed (AllocateFunction allocate, ReleaseFunction release) noexcept
    : releaseStorage (release)
{
    std::size_t configBytes = 0;
    // With null memory, kiss_fft_alloc only writes the plan's required size into `configBytes` and
    // returns null.
    kiss_fft_alloc (frameLength, 0, nullptr, &configBytes);

    // Sample frames, transform input and spectrum first (float alignment), the plan at the end.
    constexpr auto sampleFramesBytes = sizeof (float) * frameLength * numSampleFrames;
    constexpr auto complexFrameBytes = sizeof (kiss_fft_cpx) * frameLength;
    constexpr auto framesBytes = sampleFramesBytes + 2 * complexFrameBytes;
    // Frames need 4·1024·3 = 12288 bytes, plus 2·8192 for the transform input and spectrum, giving
    // 28672 bytes before the plan.
    storage = allocate (framesBytes + configBytes);

    if (storage == nullptr)
        return;

    // Only the frames are zeroed. kiss_fft_alloc fills the plan's bytes itself.
    std::memset (storage, 0, framesBytes);
    auto* bytes = static_cast<char*> (storage);

    for (int i = 0; i < numSampleFrames; ++i)
        sampleFrames[static_cast<std::size_t> (i)] = reinterpret_cast<float*> (bytes) + frameLength * i;

    transformInput = reinterpret_cast<kiss_fft_cpx*> (bytes + sampleFramesBytes);
    spectrum = transformInput + frameLength;
    // `configBytes` still holds the size it needs, so the plan is built in place at the end of the
    // block.
    fftConfig = kiss_fft_alloc (frameLength, 0, bytes + framesBytes, &configBytes);
}

AnalysisFeed::~AnalysisFeed()
{
    // The release function runs only if the allocation succeeded.
    if (storage != nullptr)
        releaseStorage (storage);
}

float AnalysisFeed::getInputScale() noexcept
{
    return std::sin (static_cast<float> (3.141592653589793 / frameLength * 0.5));
}

void AnalysisFeed::pushBlock (const float* const* channels, int numChannels, int numSamples) noexcept
{
    // A feed whose plan was never built, or a call with no channels, collects nothing.
    if (fftConfig == nullptr || numChannels <= 0)
        return;

    // With one channel the sum is that channel twice, so mono and stereo read alike.
    const auto* left = channels[0];
    const auto* right = numChannels >= 2 ? channels[1] : channels[0];

    for (int done = 0; done < numSamples;)
    {
        // A block may straddle frames. With 1000 samples written and a 512-sample block, 24
        // samples finish the frame and it is published. The remaining 488 start the next frame.
        const auto length = std::min (numSamples - done, frameLength - analysisWriteIndex);
        auto* destination = sampleFrames[static_cast<std::size_t> (collectingFrame)] + analysisWriteIndex;

        for (int i = 0; i < length; ++i)
            destination[i] = (left[done + i] + right[done + i]) * inputScale;

        done += length;
        analysisWriteIndex += length;

        if (analysisWriteIndex == frameLength)
        {
            analysisWriteIndex = 0;
            // The full frame becomes the published one with the fresh flag set. The previous
            // published index, masked of its flag, becomes the next collecting frame, so an unread
            // frame is dropped.
            collectingFrame = publishedFrame.exchange (collectingFrame | freshFrameFlag, std::memory_order_acq_rel) & frameIndexMask;
        }
    }
}

const float* AnalysisFeed::takeLatestFrame() noexcept
{
    // Only the audio thread sets the flag and only this thread clears it, so a flag seen here is
    // still set at the exchange below.
    if ((publishedFrame.load (std::memory_order_relaxed) & freshFrameFlag) == 0)
        return nullptr;

    // The reader's old frame goes back into the published slot without the flag, and the newest
    // frame becomes the reader's.
    readerFrame = publishedFrame.exchange (readerFrame, std::memory_order_acq_rel) & frameIndexMask;
    return sampleFrames[static_cast<std::size_t> (readerFrame)];
}

const kiss_fft_cpx* AnalysisFeed::takeLatestSpectrum() noexcept
{
    const auto* samples = takeLatestFrame();

    if (samples == nullptr)
        return nullptr;

    // Real input: each imaginary part is zero.
    for (int i = 0; i < frameLength; ++i)
        transformInput[i] = { samples[i], 0.0f };

    // The forward transform, from the plan made with inverse = 0, writes its output into
    // `spectrum`.
    kiss_fft (fftConfig, transformInput, spectrum);

    for (int bin = 0; bin < numMagnitudes; ++bin)
    {
        const auto re = spectrum[bin].r;
        const auto im = spectrum[bin].i;
        // Only bins 0..511 get their magnitude, written into the real part. The imaginary parts
        // and bins 512 and above keep the raw transform output.
        spectrum[bin].r = std::sqrt (re * re + im * im);
    }

    return spectrum;
}

} // namespace zenvar
