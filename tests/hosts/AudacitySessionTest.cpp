// The built LV2 bundle in Audacity 3, the audio editor most Linux users already have, started as a
// user starts it and driven through its scripting pipe:
//
//   1. Audacity scans its plug-ins (in a process of its own, instantiating each) and registers
//      them; Zenvar must be valid and enabled, not among the "incompatible" ones it disables;
//   2. a generated file is imported, Zenvar applied to all of it as a user applies an effect, and
//      the result exported;
//   3. the file is imported again as a second track and Zenvar applied to that track alone.

#include "hosts/AudacitySession.h"
#include "engine/parameters/CrossoverParameters.h"
#include "hosts/FrequencyPowerMeter.h"
#include "hosts/HostedBands.h"
#include "support/NoiseBuffer.h"

#include <gtest/gtest.h>

#include <cmath>

using zenvar::test::AudacitySession;
using zenvar::test::FrequencyPowerMeter;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int inputLength = 4 * 48000;

/** Everything the session produced. */
struct AudacityRun
{
    juce::String failure;                 // why the run stopped early, if it did
    juce::StringPairArray registryEntry;  // Audacity's record of Zenvar
    juce::AudioBuffer<float> input;       // the generated file
    juce::AudioBuffer<float> firstApply;  // the file with Zenvar applied
    juce::AudioBuffer<float> secondApply; // the second track with Zenvar applied again
};

juce::String runCommands (AudacitySession& session, const juce::StringArray& commands)
{
    for (auto& command : commands)
        if (const auto reply = session.runCommand (command); ! reply.finished)
            return command + ": " + reply.text;

    return {};
}

juce::String readExport (const juce::File& file, juce::AudioBuffer<float>& destination)
{
    destination = zenvar::test::readWav (file);

    if (destination.getNumChannels() != 2 || destination.getNumSamples() != inputLength)
        return file.getFullPathName() + " is not a stereo export of the input's length";

    return {};
}

AudacityRun runSession()
{
    AudacityRun run;
    const juce::File work (ZENVAR_AUDACITY_WORK_FOLDER);
    work.deleteRecursively();

    AudacitySession session (work);
    auto fail = [&run] (const juce::String& why)
    { run.failure = why; return run; };

    // Audacity's answer to the first command comes after its scan, so the registry is written.
    const auto startError = session.start();
    run.registryEntry = session.getRegistryEntry (ZENVAR_LV2_URI);

    if (startError.isNotEmpty())
        return fail (startError);

    // Independent white noise on both channels, at half full scale.
    run.input = zenvar::test::makeNoise (2, inputLength, 20261213);
    run.input.applyGain (0.5f);
    const auto inputFile = work.getChildFile ("generated-noise.wav");
    const auto firstExport = work.getChildFile ("first-apply.wav"), secondExport = work.getChildFile ("second-apply.wav");
    const auto seconds = juce::String (inputLength / sampleRate);

    if (! zenvar::test::writeFloatWav (inputFile, run.input, sampleRate))
        return fail ("cannot write " + inputFile.getFullPathName());

    if (auto error = runCommands (session, { "Import2: Filename=" + inputFile.getFullPathName(),
                                             "SelectAll:",
                                             "Zenvar:",
                                             "Export2: Filename=" + firstExport.getFullPathName() + " NumChannels=2",
                                             "Import2: Filename=" + inputFile.getFullPathName(),
                                             "SelectTracks: Track=1 TrackCount=1 Mode=Set",
                                             "SelectTime: Start=0 End=" + seconds,
                                             "Zenvar:",
                                             "Export2: Filename=" + secondExport.getFullPathName() + " NumChannels=2" });
        error.isNotEmpty())
        return fail (error);

    if (auto error = readExport (firstExport, run.firstApply); error.isNotEmpty())
        return fail (error);

    if (auto error = readExport (secondExport, run.secondApply); error.isNotEmpty())
        return fail (error);

    return run;
}

const AudacityRun& getRun()
{
    static const auto run = runSession();
    return run;
}

class AudacitySessionTest : public ::testing::Test
{
protected:
    const AudacityRun& run() const { return getRun(); }
};
} // namespace

TEST_F (AudacitySessionTest, AudacityRegistersZenvarAsAValidEnabledEffect)
{
    const auto& entry = run().registryEntry;
    ASSERT_FALSE (entry.getAllKeys().isEmpty()) << "Audacity's plug-in registry has no entry for " ZENVAR_LV2_URI "; " << run().failure;

    EXPECT_EQ (entry["Valid"], "1") << "Audacity found Zenvar incompatible";
    EXPECT_EQ (entry["Enabled"], "1");
    EXPECT_EQ (entry["Name"], "Zenvar");
    EXPECT_EQ (entry["Vendor"], "Vantorell");
    EXPECT_EQ (entry["EffectFamily"], "LV2");
}

TEST_F (AudacitySessionTest, ZenvarAppliedToAFileGivesTheBandAFreshInstanceStartsOn)
{
    ASSERT_TRUE (run().failure.isEmpty()) << run().failure;

    // A fresh instance, alone in its link group, starts on band 1 at the default crossovers.
    const auto crossoversHz = zenvar::getDefaultCrossoversHz();
    EXPECT_LT (zenvar::test::getResidualDecibels (run().firstApply, zenvar::test::splitBand (run().input, crossoversHz, 1, sampleRate), run().input), -120.0);

    const FrequencyPowerMeter input (run().input, sampleRate), output (run().firstApply, sampleRate);

    for (int band = 1; band <= 4; ++band)
    {
        SCOPED_TRACE ("centre of band " + std::to_string (band));
        // A sixth of an octave around the centre.
        const auto centre = zenvar::test::getDefaultBandCentreHz (band, sampleRate);
        const auto level = output.getLevelRelativeTo (input, centre * std::pow (2.0, -1.0 / 12.0), centre * std::pow (2.0, 1.0 / 12.0));

        if (band == 1)
            EXPECT_NEAR (level, 0.0, 1.0);
        else
            EXPECT_LE (level, -25.0);
    }
}

TEST_F (AudacitySessionTest, ZenvarAppliedAgainToAnotherTrackGivesTheSameBand)
{
    ASSERT_TRUE (run().failure.isEmpty()) << run().failure;

    // The first instance is gone by then: the second starts on band 1 as well, not on band 2.
    EXPECT_LT (zenvar::test::getResidualDecibels (run().secondApply, run().firstApply, run().input), -120.0);
}
