#pragma once

#include "tools/split/SplitEngine.h"
#include "tools/split/OutputFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <memory>
#include <vector>

namespace zenvar::split
{

/** The four band files of one split, written in the input's format and committed together: they
    appear under their names only when all four are complete, and not at all when the run fails.
    [main thread] */
class BandFiles
{
public:
    using Targets = std::array<juce::File, SplitEngine::numBands>;

    /** The band files of `input`: NAME.band1.EXT to NAME.band4.EXT, in `outputDirectory`, or
        beside the input when that is a default-constructed File. */
    static Targets planTargets (const juce::File& input, const juce::File& outputDirectory);

    /** An upper bound on the size in bytes of one band file of `numSamples` per channel in
        `format`: the samples at full size plus room for the header. It holds for FLAC too, whose
        encoder stores a block it cannot compress verbatim. */
    static juce::int64 estimateFileBytes (const juce::AudioFormat& format, int numChannels, int bitsPerSample, juce::int64 numSamples);

    /** Opens the four temporary files and their writers. Throws Failure when a file
        cannot be created or `format` cannot store this sample rate, channel count or bit depth. */
    BandFiles (const Targets& targets, juce::AudioFormat& format, double sampleRate, int numChannels, int bitsPerSample);
    ~BandFiles();

    /** Appends the first `numSamples` of each band; throws Failure when writing fails
        (a full disk, for example). */
    void write (const SplitEngine::BandBuffers& bands, int numSamples);

    /** Appends the first `numSamples` of `signal` to the file of `band` alone, as write() does.
        Each band's file may be written from a thread of its own, one thread per band at a time;
        commit() comes after every such thread has finished. */
    void writeBand (int band, const juce::AudioBuffer<float>& signal, int numSamples);

    /** Finishes the four files, reads each back to make sure it is whole, and renames them onto
        their targets. If a rename fails, the band files already moved are removed again before
        the failure is thrown. */
    void commit();

    const Targets& getTargets() const noexcept { return targets; }

private:
    void verifyFinishedFile (size_t band) const;
    const int** convertToIntegers (int band, const juce::AudioBuffer<float>& signal, int numSamples);

    juce::AudioFormat& format;
    double sampleRate;
    int numChannels;
    std::array<juce::int64, SplitEngine::numBands> samplesWritten {}; // each counted by its band's writer
    Targets targets;
    std::array<std::unique_ptr<OutputFile>, SplitEngine::numBands> files;
    std::array<std::unique_ptr<juce::AudioFormatWriter>, SplitEngine::numBands> writers;

    /** A band's block as the integers its writer takes, when the format stores integers. */
    struct IntegerBlock
    {
        std::vector<int> samples;
        std::vector<const int*> channels;
    };

    std::array<IntegerBlock, SplitEngine::numBands> integerSamples; // each used by its band's writer only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandFiles)
};

} // namespace zenvar::split
