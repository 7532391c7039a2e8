// libFuzzer target: arbitrary bytes as the audio file handed to zenvar-split. Each input is written
// to a file and goes through the program's whole input path, InputFile: format detection, the
// framework's WAV, AIFF and FLAC readers (in their mended copies), the program's own checks of the
// header and of where the audio lies, and reading to the end in the program's block size.
// A refusal (a thrown Failure) is an answer. Crashes, sanitizer reports, allocations beyond the
// fuzzer's limit and inputs that take longer than its time limit are findings, and so is a broken
// promise:
//   - an accepted file is mono or stereo, at a sample rate some crossover fits below half of and
//     no higher than any audio file's;
//   - reading hands over exactly the samples the file is said to hold, in blocks of the program's
//     block size;
//   - a WAV or AIFF file never holds more frames than its bytes can.

#include "tools/split/CommandLine.h"
#include "tools/split/Failure.h"
#include "tools/split/InputFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace zenvar::split;

namespace
{
juce::File* inputFile = nullptr;

/** A broken promise is a crash as far as the fuzzer is concerned: it keeps the input. */
void require (bool condition, const char* promise)
{
    if (! condition)
    {
        std::fprintf (stderr, "broken promise of the input path: %s\n", promise);
        std::abort();
    }
}

/** A private folder for the input file, in memory where the system offers one, removed at exit. */
juce::File makeWorkFolder()
{
    const juce::File shared ("/dev/shm");
    const auto parent = shared.isDirectory() ? shared : juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto folder = parent.getChildFile ("zenvar-input-fuzzer-" + juce::String ((int) getpid()));
    folder.createDirectory();
    return folder;
}

void removeWorkFolder()
{
    if (inputFile != nullptr)
        inputFile->getParentDirectory().deleteRecursively();
}

void checkWhatWasRead (InputFile& input, juce::int64 fileBytes)
{
    require (input.getNumChannels() == 1 || input.getNumChannels() == 2, "an accepted file is mono or stereo");
    require (input.getSampleRate() > InputFile::minimumSampleRateHz && input.getSampleRate() <= InputFile::maximumSampleRateHz,
             "an accepted file's sample rate lies within the accepted range");

    const auto isFlac = dynamic_cast<juce::FlacAudioFormat*> (&input.getFormat()) != nullptr;
    const auto bytesPerFrame = input.getNumChannels() * input.getBitsPerSample() / 8;
    require (isFlac || input.getLengthInSamples() * bytesPerFrame <= fileBytes, "a WAV or AIFF file holds no more frames than its bytes can");

    juce::int64 handedOver = 0;

    input.readInBlocks (Options::defaultBlockSize, [&] (const juce::AudioBuffer<float>& block, int numSamples, juce::int64 done)
    {
        require (block.getNumChannels() == input.getNumChannels(), "every block has the file's channel count");
        require (numSamples > 0 && numSamples <= Options::defaultBlockSize, "every block holds 1 to the block size's samples");
        handedOver += numSamples;
        require (done == handedOver, "the count of samples read adds up");
    });

    require (handedOver == input.getLengthInSamples(), "reading hands over exactly the samples the file holds");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Named .ogg: a file none of the three readers takes then also meets the probe that names the
    // format of a file zenvar-split does not split, as a downloaded .ogg file would.
    inputFile = new juce::File (makeWorkFolder().getChildFile ("input.ogg"));
    std::atexit (removeWorkFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (! inputFile->replaceWithData (data, size))
    {
        std::fprintf (stderr, "cannot write %s\n", inputFile->getFullPathName().toRawUTF8());
        std::exit (1);
    }

    try
    {
        InputFile input (*inputFile);
        checkWhatWasRead (input, (juce::int64) size);
    }
    catch (const Failure& failure)
    {
        require (failure.getExitStatus() == Failure::failed, "a file's trouble is reported with exit status 1");
    }

    return 0;
}
