// zenvar-split end to end: the built program runs as a child process and splits generated and
// kept files; its band files are read back and checked against the input and the kept ones.

#include "tools/split/SplitEngine.h"
#include "tools/split/SumCheck.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>

using namespace zenvar::split;

namespace
{
// Band files are numbered 1 to numBands, and the arrays of band contents are sized by it.
constexpr int numBands = 4;

// exitCode stays -1 when the program could not be started; output holds whichever streams were
// requested.
struct ProgramRun
{
    int exitCode = -1;
    juce::String output;
};

// readAudioFile leaves every field empty or zero when it cannot read the file, so a missing file
// shows up as zero samples.
struct AudioFileContents
{
    juce::String formatName;
    int numChannels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    juce::AudioBuffer<float> samples;
};

class ZenvarSplitProgramTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Each test gets a fresh, empty folder under the temporary directory; TearDown deletes it
        // with everything the program wrote.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zenvar-split-test", "");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    /** Runs zenvar-split and collects the streams asked for (stdout by default). */
    static ProgramRun runProgram (const juce::StringArray& arguments, int streams = juce::ChildProcess::wantStdOut)
    {
        juce::StringArray command { ZENVAR_SPLIT_EXECUTABLE };
        command.addArray (arguments);

        juce::ChildProcess process;
        ProgramRun run;

        // A failed start returns exitCode -1, which fails every test that expects 0, 1 or 2.
        if (! process.start (command, streams))
            return run;

        // All output is read before the wait, so a program that writes more than a pipe holds does
        // not block while the test waits for it.
        run.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (120000);
        run.exitCode = (int) process.getExitCode();
        return run;
    }

    /** Writes `numSamples` of seeded noise (and a slow sine, so the low bands carry signal too). */
    juce::File writeSignal (const juce::String& name, juce::AudioFormat&& format, int numChannels, double sampleRate, int bits, int numSamples)
    {
        juce::AudioBuffer<float> signal (numChannels, numSamples);
        // The seed depends only on the channel count and bit depth, so the same case writes the
        // same samples on every run.
        juce::Random random (numChannels * 1000 + bits);

        // Noise in ±0.15 plus a sine of amplitude 0.4 keeps every sample within ±0.55, so nothing
        // clips. The sine is at 70 Hz on channel 0 and 100 Hz on channel 1.
        for (int channel = 0; channel < numChannels; ++channel)
            for (int n = 0; n < numSamples; ++n)
                signal.setSample (channel, n, 0.3f * (random.nextFloat() - 0.5f) + 0.4f * (float) std::sin (n * 2.0 * juce::MathConstants<double>::pi * (70.0 + 30.0 * channel) / sampleRate));

        // The rvalue parameter lets callers pass a temporary format such as
        // juce::WavAudioFormat(); it is used only as a reference here.
        return writeBuffer (name, format, signal, sampleRate, bits);
    }

    juce::File writeBuffer (const juce::String& name, juce::AudioFormat& format, const juce::AudioBuffer<float>& signal, double sampleRate, int bits)
    {
        const auto file = folder.getChildFile (name);
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        // The writer uses empty metadata and quality option 0, at the buffer's channel count.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, (unsigned int) signal.getNumChannels(), bits, {}, 0));
        // A format that refuses the rate, channel count or bit depth fails the test, but the path
        // is still returned, and the file may then be missing or empty.
        EXPECT_NE (writer, nullptr) << name;

        if (writer != nullptr)
        {
            // The writer owns the stream only once it exists, so ownership is released only then;
            // if there is no writer, the unique_ptr deletes the stream. The file is complete once
            // the writer is destroyed at the end of this scope.
            stream.release();
            writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
        }

        return file;
    }

    static AudioFileContents readAudioFile (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // AudioFormatManager picks the reader from the registered basic formats, so formatName
        // reports what the file really is, not what its extension says.
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        AudioFileContents contents;

        if (reader == nullptr)
            return contents;

        contents.formatName = reader->getFormatName();
        contents.numChannels = (int) reader->numChannels;
        contents.sampleRate = reader->sampleRate;
        contents.bitsPerSample = (int) reader->bitsPerSample;
        // The length is cast to int, which holds for the few seconds of audio these tests use.
        contents.samples.setSize (contents.numChannels, (int) reader->lengthInSamples);
        // The whole file is read into the buffer from its start, using both the left and the right
        // channel.
        reader->read (&contents.samples, 0, (int) reader->lengthInSamples, 0, true, true);
        return contents;
    }

    /** Everything below the test folder, hidden files included, with sizes. */
    juce::StringArray listFolder() const
    {
        juce::StringArray listing;

        // Symbolic links are not followed, so a link is listed as its own entry with size -1, and
        // the size of its target does not count.
        for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            listing.add (entry.getRelativePathFrom (folder) + " " + juce::String (entry.isSymbolicLink() ? -1 : entry.getSize()));

        // Sorting makes the listing independent of the order findChildFiles returns; entries carry
        // sizes, so a rewritten file with a new size shows up as a difference.
        listing.sort (false);
        return listing;
    }

    juce::File folder;
};

/** Compares the sum of the band files with the exact all-pass response of the input. The bound
    is the one zenvar-split --check applies to the plug-in's own output (3 dB above the floor that
    single precision reaches with these filters) plus the rounding of the band files to their bit
    depth. */
void expectBandsAddUpToTheAllPass (const AudioFileContents& input,
                                   const std::array<AudioFileContents, numBands>& bands,
                                   const std::array<float, 3>& crossoversHz)
{
    // The band files' samples are copied into the engine's own band buffer type, which SumCheck
    // takes.
    SplitEngine::BandBuffers bandSamples;

    for (size_t band = 0; band < bandSamples.size(); ++band)
        bandSamples[band] = bands[band].samples;

    // The whole input goes into SumCheck as a single block, after which it holds both the error
    // and the floor in dB; both are dereferenced below, so addBlock must set them.
    SumCheck check;
    check.prepare (input.numChannels, input.sampleRate, crossoversHz);
    check.addBlock (input.samples, bandSamples, input.samples.getNumSamples());

    // Of the formats tested, only 32-bit WAV is read as float, and it gets no rounding step. For
    // integer files the step is 2^(1 - bits), the spacing of values in [-1, 1): 2^-15 ≈ 3.05e-5 at
    // 16 bits.
    const auto isFloat = input.formatName.contains ("WAV") && input.bitsPerSample == 32;
    const auto step = isFloat ? 0.0 : std::ldexp (1.0, 1 - input.bitsPerSample);
    auto signalEnergy = 0.0;

    for (int channel = 0; channel < input.numChannels; ++channel)
        for (int n = 0; n < input.samples.getNumSamples(); ++n)
            signalEnergy += juce::square ((double) input.samples.getSample (channel, n));

    const auto numValues = (double) input.numChannels * input.samples.getNumSamples();
    // Rounding to the step adds noise of variance step²/12 per value, and each of the four band
    // files adds its own. Summed over all values and divided by the signal's energy, this gives a
    // power ratio comparable to the floor.
    const auto roundingRatio = numValues * numBands * step * step / 12.0 / signalEnergy;
    const auto floorRatio = std::pow (10.0, (*check.getFloorDb() + SumCheck::marginAboveFloorDb) / 10.0);
    // The floor plus its margin, turned into a power ratio, is added to twice the rounding ratio
    // and converted back to dB as the allowed error.
    const auto allowedDb = 10.0 * std::log10 (floorRatio + 2.0 * roundingRatio);

    EXPECT_LE (*check.getErrorDb(), allowedDb) << "floor " << *check.getFloorDb() << " dB";
}
} // namespace

//==============================================================================
TEST_F (ZenvarSplitProgramTest, FilesSplitIntoFourBandsOfTheirOwnFormatThatAddUpToTheAllPass)
{
    struct Case
    {
        const char* name;
        std::function<juce::AudioFormat*()> makeFormat;
        int numChannels;
        double sampleRate;
        int bits;
        int numSamples;
        const char* blockSize;
        std::array<double, 3> crossoversHz;
    };

    // The last case's top crossover lies just below half its rate, where the engine holds the
    // design's warped angle within its limits; --check still finds it at the floor.
    // clang-format off
    const Case cases[] = {
        { "stereo.wav", [] { return new juce::WavAudioFormat(); }, 2, 44100.0, 32, 30001, "1024", { 250.0, 2000.0, 8000.0 } },
        { "mono.aiff", [] { return new juce::AiffAudioFormat(); }, 1, 48000.0, 24, 23456, "333", { 250.0, 2000.0, 8000.0 } },
        { "stereo.flac", [] { return new juce::FlacAudioFormat(); }, 2, 96000.0, 16, 20000, "4096", { 250.0, 2000.0, 8000.0 } },
        { "top.wav", [] { return new juce::WavAudioFormat(); }, 1, 32000.0, 24, 20000, "1024", { 160.0, 1000.0, 15990.0 } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // juce::String formats each double, so the first cases pass "250,2000,8000" to
        // --crossovers.
        const auto crossovers = juce::String (c.crossoversHz[0]) + "," + juce::String (c.crossoversHz[1]) + "," + juce::String (c.crossoversHz[2]);
        const std::unique_ptr<juce::AudioFormat> format (c.makeFormat());
        // std::move only binds the owned format to writeSignal's rvalue parameter; no new format
        // object is made, and the unique_ptr still deletes it.
        const auto inputFile = writeSignal (c.name, std::move (*format), c.numChannels, c.sampleRate, c.bits, c.numSamples);
        // For example, "stereo.flac" gets its band files in "stereo-bands".
        const auto bandFolder = folder.getChildFile (juce::File (c.name).getFileNameWithoutExtension() + "-bands");

        // --check makes the program compare its own band sum, and its report is expected on
        // stdout.
        const auto run = runProgram ({ inputFile.getFullPathName(), "--out", bandFolder.getFullPathName(), "--crossovers", crossovers, "--check", "--block-size", c.blockSize });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("at the floor of single precision")) << run.output;

        const auto input = readAudioFile (inputFile);
        std::array<AudioFileContents, numBands> bands;

        for (int band = 0; band < numBands; ++band)
        {
            // A band file's name is the input's name, ".band" and the band number from 1, then the
            // input's extension: stereo.flac gives stereo.band1.flac.
            const auto bandFile = bandFolder.getChildFile (inputFile.getFileNameWithoutExtension() + ".band" + juce::String (band + 1) + inputFile.getFileExtension());
            SCOPED_TRACE (bandFile.getFileName());
            ASSERT_TRUE (bandFile.existsAsFile());

            bands[(size_t) band] = readAudioFile (bandFile);
            const auto& contents = bands[(size_t) band];
            EXPECT_EQ (contents.formatName, input.formatName);
            EXPECT_EQ (contents.numChannels, c.numChannels);
            EXPECT_EQ (contents.sampleRate, c.sampleRate);
            EXPECT_EQ (contents.bitsPerSample, c.bits);
            // This is an ASSERT, so the RMS comparison below never measures c.numSamples in a
            // shorter buffer.
            ASSERT_EQ (contents.samples.getNumSamples(), c.numSamples);
        }

        // The bands really are four different parts of the signal, not four copies of it.
        for (int band = 1; band < numBands; ++band)
            EXPECT_GT (std::abs (bands[0].samples.getRMSLevel (0, 0, c.numSamples) - bands[(size_t) band].samples.getRMSLevel (0, 0, c.numSamples)), 0.001f);

        // The crossovers as the plug-in's parameters hold them: through the square-law mapping and back.
        std::array<float, 3> heldHz {};

        // frequencyToNormalised takes the crossover's index as its second argument, here 0 to 2 in
        // order.
        for (size_t i = 0; i < heldHz.size(); ++i)
            heldHz[i] = zenvar::normalisedToFrequency (zenvar::frequencyToNormalised ((float) c.crossoversHz[i], (int) i));

        // The reference is built from the round-tripped frequencies, not from the values passed on
        // the command line.
        expectBandsAddUpToTheAllPass (input, bands, heldHz);
    }
}

// The band files of two kept inputs, as zenvar-split 1.0.7 wrote them through four instances of
// the plug-in bundle,
// are the program's promise: the same format, rate, channel count and bit depth, and the same
// samples (for float files, a zero may differ in its sign only).
TEST_F (ZenvarSplitProgramTest, BandFilesAreSampleForSampleTheKeptOnes)
{
    struct Case
    {
        const char* input;
        const char* crossovers;
    };

    // The fixtures folder holds each input as <name>.wav and its kept band files as
    // <name>.bandN.wav.
    const juce::File fixtures (ZENVAR_SPLIT_FIXTURES);

    for (const auto& c : { Case { "noise-stereo-24bit-48k", "95.5,1234,12500" }, Case { "noise-mono-float-44k1", "160,1000,5000" } })
    {
        SCOPED_TRACE (c.input);
        const auto input = fixtures.getChildFile (juce::String (c.input) + ".wav");
        const auto out = folder.getChildFile (c.input);
        const auto run = runProgram ({ input.getFullPathName(), "--crossovers", c.crossovers, "--out", out.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        for (int band = 1; band <= numBands; ++band)
        {
            SCOPED_TRACE ("band " + std::to_string (band));
            const auto name = juce::String (c.input) + ".band" + juce::String (band) + ".wav";
            const auto written = readAudioFile (out.getChildFile (name));
            const auto kept = readAudioFile (fixtures.getChildFile (name));
            // A missing kept file reads as zero samples and stops the band here, instead of being
            // compared as an empty file.
            ASSERT_GT (kept.samples.getNumSamples(), 0) << "no kept file " << name;
            EXPECT_EQ (written.formatName, kept.formatName);
            EXPECT_EQ (written.numChannels, kept.numChannels);
            EXPECT_EQ (written.sampleRate, kept.sampleRate);
            EXPECT_EQ (written.bitsPerSample, kept.bitsPerSample);
            ASSERT_EQ (written.samples.getNumSamples(), kept.samples.getNumSamples());

            // Floats compare with ==, so 0.0 and -0.0 count as equal, which covers the one
            // difference allowed for float files. The ASSERT stops at the first differing sample
            // and reports its channel and index.
            for (int channel = 0; channel < kept.numChannels; ++channel)
                for (int n = 0; n < kept.samples.getNumSamples(); ++n)
                    ASSERT_EQ (written.samples.getSample (channel, n), kept.samples.getSample (channel, n)) << "channel " << channel << ", sample " << n;
        }
    }
}

// Command lines written for earlier versions, which ran the bands through four instances of a
// plug-in bundle, still work: --plugin and --report are ignored, each with a one-line note.
TEST_F (ZenvarSplitProgramTest, OptionsOfEarlierVersionsAreAcceptedWithANote)
{
    // Two thousand mono 16-bit samples are enough to check the options without a long split.
    const auto input = writeSignal ("short.wav", juce::WavAudioFormat(), 1, 44100.0, 16, 2000);
    // The --plugin path lies in a folder that does not exist, yet the run must still succeed. Both
    // streams are collected, so the notes are found on whichever one the program uses.
    const auto run = runProgram ({ input.getFullPathName(), "--plugin", folder.getChildFile ("nowhere/Zenvar.vst3").getFullPathName(),
                                   "--report", "--out", folder.getChildFile ("bands").getFullPathName() },
                                 juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    for (const auto* option : { "--plugin", "--report" })
        EXPECT_TRUE (run.output.contains ("zenvar-split: note: " + juce::String (option) + " is no longer used")) << run.output;

    // The last band file existing shows that the whole split ran despite the old options.
    EXPECT_TRUE (folder.getChildFile ("bands/short.band4.wav").existsAsFile());
}

TEST_F (ZenvarSplitProgramTest, BadRequestsExitWithTheirMessageAndLeaveNothingBehind)
{
    // setUp makes the files a case needs and returns the arguments. In this table, bad crossover
    // values exit with 2 and every other request with 1.
    struct Case
    {
        const char* what;
        std::function<juce::StringArray (ZenvarSplitProgramTest&)> setUp;
        int exitCode;
        const char* messageFragment;
    };

    auto inputPath = [] (ZenvarSplitProgramTest& test)
    {
        return test.folder.getChildFile ("mix.wav").getFullPathName();
    };
    auto outPath = [] (ZenvarSplitProgramTest& test)
    {
        return test.folder.getChildFile ("bands").getFullPathName();
    };
    auto writeMix = [] (ZenvarSplitProgramTest& test, int channels, double rate)
    {
        test.writeSignal ("mix.wav", juce::WavAudioFormat(), channels, rate, 16, 4000);
    };

    // clang-format off
    const Case cases[] = {
        { "missing input", [&] (auto& t) { return juce::StringArray { inputPath (t), "--out", outPath (t) }; }, 1, "cannot find the input file" },
        { "folder without audio files as input", [&] (auto& t)
          {
              // mix.wav is made a folder, so the input path names a directory holding no audio
              // file.
              t.folder.getChildFile ("mix.wav").createDirectory();
              return juce::StringArray { inputPath (t), "--out", outPath (t) };
          },
          1, "holds no WAV, AIFF or FLAC file to split" },
        { "damaged input", [&] (auto& t)
          {
              // Seed 7 makes the junk bytes the same on every run.
              juce::MemoryBlock junk (3000);
              juce::Random (7).fillBitsRandomly (junk.getData(), junk.getSize());
              t.folder.getChildFile ("mix.wav").replaceWithData (junk.getData(), junk.getSize());
              return juce::StringArray { inputPath (t), "--out", outPath (t) };
          },
          1, "it is not a WAV, AIFF or FLAC file, or it is damaged" },
        { "unsupported format", [&] (auto& t)
          {
              // The Ogg file is a real audio file, which the program must refuse for its format
              // alone.
              t.writeSignal ("mix.ogg", juce::OggVorbisAudioFormat(), 2, 44100.0, 16, 4000);
              return juce::StringArray { t.folder.getChildFile ("mix.ogg").getFullPathName(), "--out", outPath (t) };
          },
          1, "format, which zenvar-split does not split" },
        { "three channels", [&] (auto& t)
          {
              writeMix (t, 3, 44100.0);
              return juce::StringArray { inputPath (t), "--out", outPath (t) };
          },
          1, "has 3 channels; the plug-in splits mono and stereo signals only" },
        { "crossover below 20 Hz", [&] (auto& t)
          {
              writeMix (t, 2, 44100.0);
              return juce::StringArray { inputPath (t), "--out", outPath (t), "--crossovers", "10,1000,5000" };
          },
          2, "outside the plug-in's range of 20 to 20000 Hz" },
        { "crossover above 20 kHz", [&] (auto& t)
          {
              writeMix (t, 2, 96000.0);
              return juce::StringArray { inputPath (t), "--out", outPath (t), "--crossovers", "160,1000,21000" };
          },
          2, "outside the plug-in's range of 20 to 20000 Hz" },
        { "crossovers not ascending", [&] (auto& t)
          {
              writeMix (t, 2, 44100.0);
              return juce::StringArray { inputPath (t), "--out", outPath (t), "--crossovers", "160,5000,1000" };
          },
          2, "the frequencies must ascend" },
        { "crossover above half the sample rate", [&] (auto& t)
          {
              // No --crossovers are given here, so the message shows that the program's own
              // defaults include a crossover at or above 4000 Hz.
              writeMix (t, 1, 8000.0);
              return juce::StringArray { inputPath (t), "--out", outPath (t) };
          },
          2, "lies at or above half the sample rate of 8000 Hz" },
        { "output linked to the input", [&] (auto& t)
          {
              writeMix (t, 2, 44100.0);
              t.folder.getChildFile ("bands").createDirectory();
              // The link is created at bands/mix.band2.wav and points at mix.wav, so writing band
              // 2 would write into the input.
              t.folder.getChildFile ("mix.wav").createSymbolicLink (t.folder.getChildFile ("bands/mix.band2.wav"), false);
              return juce::StringArray { inputPath (t), "--out", outPath (t) };
          },
          1, "would overwrite the input" },
        { "plot into a missing folder", [&] (auto& t)
          {
              writeMix (t, 2, 44100.0);
              // The folder named for the plot does not exist.
              return juce::StringArray { inputPath (t), "--out", outPath (t), "--plot", t.folder.getChildFile ("nowhere/response.png").getFullPathName() };
          },
          1, "its folder does not exist" },
        { "--out names a file", [&] (auto& t)
          {
              writeMix (t, 2, 44100.0);
              // bands is made a plain file, where the output folder should be.
              t.folder.getChildFile ("bands").replaceWithText ("not a folder");
              return juce::StringArray { inputPath (t), "--out", outPath (t) };
          },
          1, "is a file, not a folder" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from an empty folder, because earlier cases leave things behind, such
        // as mix.wav as a folder.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());

        const auto arguments = c.setUp (*this);
        // The listing is taken after setUp, so only changes the program makes count.
        const auto before = listFolder();
        // Only stderr is collected, so output holds just the error message the case checks.
        const auto run = runProgram (arguments, juce::ChildProcess::wantStdErr);

        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.startsWith ("zenvar-split: ")) << run.output;
        EXPECT_TRUE (run.output.contains (c.messageFragment)) << run.output;
        // Because the listing carries sizes, a file that is changed in place fails the check as
        // well as one that appears.
        EXPECT_EQ (listFolder(), before) << "files appeared or changed";
    }
}

TEST_F (ZenvarSplitProgramTest, PipedOutputCarriesOnlyTheSummary)
{
    // Twenty seconds of mono at 44100 Hz make a split long enough for the program to report more
    // than its summary if it did.
    const auto input = writeSignal ("long.wav", juce::WavAudioFormat(), 1, 44100.0, 16, 44100 * 20);
    // runProgram reads the program's output through a pipe, which is the case this test covers.
    const auto run = runProgram ({ input.getFullPathName() }, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // trimEnd drops the final newline, so a single summary line counts as one line.
    const auto lines = juce::StringArray::fromLines (run.output.trimEnd());
    ASSERT_EQ (lines.size(), 1) << run.output;
    EXPECT_TRUE (lines[0].startsWith ("long.wav: 20.00 s of mono, 44100 Hz, 16-bit WAV split into 4 bands in ")) << lines[0];
    EXPECT_TRUE (lines[0].contains ("x real time")) << lines[0];
    // No carriage return may appear, because rewriting a line in place would need one.
    EXPECT_FALSE (run.output.containsChar ('\r'));
    EXPECT_TRUE (folder.getChildFile ("long.band4.wav").existsAsFile());
}

TEST_F (ZenvarSplitProgramTest, ResponsePlotShowsTheFourBandColours)
{
    const auto plot = folder.getChildFile ("response.png");
    // With --plot and no input, the program only draws the response.
    const auto run = runProgram ({ "--plot", plot.getFullPathName(), "--crossovers", "100,1000,10000" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto image = juce::ImageFileFormat::loadFrom (plot);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1800);
    EXPECT_EQ (image.getHeight(), 1000);

    // These are the exact ARGB values that each band's curve must use.
    const juce::Colour bandColours[] = { juce::Colour (0xffd0011b), juce::Colour (0xff7ed321), juce::Colour (0xff4990e2), juce::Colour (0xfffe8712) };

    for (const auto colour : bandColours)
    {
        SCOPED_TRACE (colour.toDisplayString (false));
        int matching = 0;

        // Only exact matches count, so antialiased edge pixels in blended shades are not included;
        // each colour needs more than 1000 pixels.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) == colour)
                    ++matching;

        // Each band's curve runs across a good part of the picture in its exact colour.
        EXPECT_GT (matching, 1000);
    }
}

TEST_F (ZenvarSplitProgramTest, DemonstrationSignalReachesEveryBand)
{
    // --make-demo writes the demonstration signal to the given path.
    const auto demo = folder.getChildFile ("demo.wav");
    ASSERT_EQ (runProgram ({ "--make-demo", demo.getFullPathName() }).exitCode, 0);

    const auto contents = readAudioFile (demo);
    EXPECT_EQ (contents.numChannels, 2);
    EXPECT_EQ (contents.sampleRate, 44100.0);
    EXPECT_EQ (contents.bitsPerSample, 24);
    // Eight seconds at 44100 Hz.
    EXPECT_EQ (contents.samples.getNumSamples(), 8 * 44100);
    // The peak over all channels and samples must be -1 dBFS, within 0.01 dB.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (contents.samples.getMagnitude (0, contents.samples.getNumSamples())), -1.0, 0.01);

    // Without --out the band files are written next to the input, which is where the loop below
    // reads them.
    ASSERT_EQ (runProgram ({ demo.getFullPathName() }).exitCode, 0);

    for (int band = 1; band <= numBands; ++band)
    {
        SCOPED_TRACE (band);
        const auto bandContents = readAudioFile (folder.getChildFile ("demo.band" + juce::String (band) + ".wav"));
        const auto level = juce::Decibels::gainToDecibels (bandContents.samples.getRMSLevel (0, 0, bandContents.samples.getNumSamples()));
        // Each band's RMS on channel 0 must be above -40 dB, so that every band carries part of
        // the demonstration.
        EXPECT_GT (level, -40.0);
    }
}
