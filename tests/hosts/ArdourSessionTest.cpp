// The built bundles in a real DAW: Ardour 7 on its Dummy backend, driven through ardour7-lua. Per
// format, one session is made and played once (about twenty Ardour processes); the cases below
// then check what a user would hear in it.
//
//   1. a fresh 48 kHz session with four stereo tracks, each holding the same generated file;
//   2. one Zenvar per track, created in track order, and the session saved;
//   3. each track exported alone (soloed), from the saved session;
//   4. the session opened and saved again, and the four tracks exported again;
//   5. the saved states of the instances on tracks 3 and 4 moved to link group 1 (what a click on
//      their editors' selectors does), the session opened, the crossovers of track 4's instance
//      changed through Ardour's parameter controls, the session saved, the four tracks exported.

#include "hosts/ArdourSession.h"
#include "hosts/ArdourSessionFile.h"
#include "hosts/FrequencyPowerMeter.h"
#include "hosts/HostedBands.h"
#include "engine/parameters/CrossoverParameters.h"
#include "support/NoiseBuffer.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

using zenvar::test::ArdourSession;
using zenvar::test::ArdourSessionFile;
using zenvar::test::PluginFormat;
using zenvar::test::FrequencyPowerMeter;
using zenvar::test::splitBand;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int inputLength = 6 * 48000;
constexpr int numTracks = 4;
const auto defaultCrossoversHz = zenvar::getDefaultCrossoversHz();
constexpr std::array<float, 3> changedCrossoversHz { 300.0f, 2000.0f, 8000.0f };

using TrackExports = std::array<juce::AudioBuffer<float>, numTracks>;

/** Everything one format's session produced. */
struct FormatRun
{
    juce::String failure;              // why the run stopped early, if it did
    juce::AudioBuffer<float> input;    // the generated file on every track
    juce::StringArray sessionFindings; // what Ardour reported about the new session
    juce::StringArray pluginFindings;  // what Ardour reported about the four instances
    TrackExports saved, reopened, linked;
};

juce::String toCrossoverArgument (const std::array<float, 3>& crossoversHz)
{
    juce::StringArray values;

    for (int i = 0; i < 3; ++i)
        values.add (juce::String (zenvar::frequencyToNormalised (crossoversHz[(size_t) i], i), 9));

    return values.joinIntoString (",");
}

juce::String exportAllTracks (ArdourSession& session, const juce::String& round, TrackExports& exports)
{
    for (int track = 1; track <= numTracks; ++track)
    {
        juce::String failure;
        const auto file = session.exportTrack (track, round + "-track" + juce::String (track), failure);

        if (! file.existsAsFile())
            return failure;

        exports[(size_t) track - 1] = zenvar::test::readWav (file);

        if (exports[(size_t) track - 1].getNumSamples() != inputLength || exports[(size_t) track - 1].getNumChannels() != 2)
            return file.getFullPathName() + " is not a stereo export of the session's length";
    }

    return {};
}

juce::String checkStep (const ArdourSession::StepResult& result, const juce::String& step)
{
    if (result.completed && result.exitStatus == 0)
        return {};

    return "step " + step + " ended with status " + juce::String (result.exitStatus) + ":\n" + result.log.getLastCharacters (3000);
}

/** The fields of the first finding that starts with `start`, or nothing. */
juce::StringArray findFinding (const juce::StringArray& findings, const juce::String& start)
{
    for (auto& finding : findings)
        if (finding.startsWith (start))
            return juce::StringArray::fromTokens (finding, "|", "");

    return {};
}

/** Steps 1 to 5 above for one format; the first failure ends the run and is kept. */
FormatRun runSession (PluginFormat format)
{
    FormatRun run;
    const auto work = juce::File (ZENVAR_ARDOUR_WORK_FOLDER).getChildFile (zenvar::test::getFormatName (format));
    work.deleteRecursively();

    ArdourSession session (work, format);
    auto fail = [&run] (const juce::String& why)
    { run.failure = why; return run; };

    if (session.getSetupError().isNotEmpty())
        return fail (session.getSetupError());

    const auto create = session.runSessionStep ("create");
    run.sessionFindings = create.findings;

    if (auto error = checkStep (create, "create"); error.isNotEmpty())
        return fail (error);

    // The generated file: independent white noise on both channels, at half full scale.
    run.input = zenvar::test::makeNoise (2, inputLength, 20240612);
    run.input.applyGain (0.5f);
    const auto inputFile = session.getAudioFilesFolder().getChildFile ("generated-noise.wav");

    if (! session.getAudioFilesFolder().createDirectory() || ! zenvar::test::writeFloatWav (inputFile, run.input, sampleRate))
        return fail ("cannot write " + inputFile.getFullPathName());

    {
        ArdourSessionFile file (session.getSessionFile(), format);

        if (auto result = file.addRegionToEveryTrack (inputFile, inputLength); result.failed())
            return fail (result.getErrorMessage());

        if (auto result = file.save(); result.failed())
            return fail (result.getErrorMessage());
    }

    const auto addPlugins = session.runSessionStep ("add-plugins");
    run.pluginFindings = addPlugins.findings;

    if (auto error = checkStep (addPlugins, "add-plugins"); error.isNotEmpty())
        return fail (error);

    if (auto error = exportAllTracks (session, "saved", run.saved); error.isNotEmpty())
        return fail (error);

    if (auto error = checkStep (session.runSessionStep ("resave"), "resave"); error.isNotEmpty())
        return fail (error);

    if (auto error = exportAllTracks (session, "reopened", run.reopened); error.isNotEmpty())
        return fail (error);

    {
        ArdourSessionFile file (session.getSessionFile(), format);

        for (int track : { 3, 4 })
            if (auto result = file.setSavedLinkGroup (ArdourSession::getTrackName (track), 1); result.failed())
                return fail (result.getErrorMessage());

        if (auto result = file.save(); result.failed())
            return fail (result.getErrorMessage());
    }

    juce::StringPairArray change;
    change.set ("ZENVAR_TRACK", "4");
    change.set ("ZENVAR_CROSSOVERS", toCrossoverArgument (changedCrossoversHz));

    if (auto error = checkStep (session.runSessionStep ("set-crossovers", change), "set-crossovers"); error.isNotEmpty())
        return fail (error);

    if (auto error = exportAllTracks (session, "linked", run.linked); error.isNotEmpty())
        return fail (error);

    return run;
}

const FormatRun& getRun (PluginFormat format)
{
    // One session per format and process, however many cases ask for it.
    static std::map<PluginFormat, FormatRun> runs;

    if (runs.find (format) == runs.end())
        runs.emplace (format, runSession (format));

    return runs.at (format);
}

class ArdourSessionTest : public ::testing::TestWithParam<PluginFormat>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (getRun (GetParam()).failure.isEmpty()) << getRun (GetParam()).failure;
    }

    const FormatRun& run() const { return getRun (GetParam()); }
};
} // namespace

TEST_P (ArdourSessionTest, ArdourListsOneZenvarPerTrackWithTheSevenParameters)
{
    EXPECT_TRUE (run().sessionFindings.contains ("rate|48000|Dummy")) << run().sessionFindings.joinIntoString ("\n");

    for (int track = 1; track <= numTracks; ++track)
    {
        SCOPED_TRACE ("track " + std::to_string (track));
        const auto prefix = juce::String (track) + "|";
        EXPECT_TRUE (run().pluginFindings.contains ("plugin|" + prefix + "Zenvar|Vantorell"));
        EXPECT_TRUE (run().pluginFindings.contains ("track|" + prefix + ArdourSession::getTrackName (track) + "|1|" + juce::String (inputLength)))
            << "the track does not hold the generated file as one region of its length";

        for (int index = 0; index < zenvar::numParameters; ++index)
        {
            const auto& row = zenvar::parameterTable[(size_t) index];
            SCOPED_TRACE (row.name);
            const auto fields = findFinding (run().pluginFindings, "parameter|" + prefix + row.name + "|");
            ASSERT_FALSE (fields.isEmpty()) << run().pluginFindings.joinIntoString ("\n");

            // The line continues with the range Ardour shows and the default it resets to.
            ASSERT_EQ (fields.size(), 6);
            EXPECT_EQ (fields[3].getDoubleValue(), 0.0);
            EXPECT_EQ (fields[4].getDoubleValue(), 1.0);

            // A VST3 host asks each instance for its defaults, and each switches on its own band.
            // LV2 defaults are written once into the bundle's Turtle, by an instance that found
            // link group 0 empty: band 1 (the instance tells the host its real values when it runs).
            const auto defaultBand = GetParam() == PluginFormat::vst3 ? track : 1;
            const auto isOwnBand = index == zenvar::firstBandSwitchIndex + defaultBand - 1;
            const auto expectedDefault = index < zenvar::numCrossovers ? zenvar::frequencyToNormalised (row.defaultValue, index)
                                                                       : (isOwnBand ? 1.0f : 0.0f);
            EXPECT_EQ ((float) fields[5].getDoubleValue(), expectedDefault);
        }
    }
}

TEST_P (ArdourSessionTest, EachTrackHoldsItsOwnBand)
{
    const FrequencyPowerMeter input (run().input, sampleRate);

    for (int track = 1; track <= numTracks; ++track)
    {
        // Through Ardour's faders, panner and master bus, the export is the plug-in's band exactly
        // as the reference splitter computes it.
        EXPECT_LT (zenvar::test::getResidualDecibels (run().saved[(size_t) track - 1], splitBand (run().input, defaultCrossoversHz, track, sampleRate), run().input), -120.0)
            << "track " << track;

        const FrequencyPowerMeter output (run().saved[(size_t) track - 1], sampleRate);

        for (int band = 1; band <= 4; ++band)
        {
            SCOPED_TRACE ("track " + std::to_string (track) + ", centre of band " + std::to_string (band));
            // A sixth of an octave around the centre.
            const auto centre = zenvar::test::getDefaultBandCentreHz (band, sampleRate);
            const auto level = output.getLevelRelativeTo (input, centre * std::pow (2.0, -1.0 / 12.0), centre * std::pow (2.0, 1.0 / 12.0));

            if (band == track)
                EXPECT_NEAR (level, 0.0, 1.0);
            else
                EXPECT_LE (level, -25.0);
        }
    }
}

TEST_P (ArdourSessionTest, TheFourExportsSumBackToTheInputInEveryThirdOctave)
{
    juce::AudioBuffer<float> sum (2, inputLength);
    sum.clear();

    for (auto& exported : run().saved)
        for (int channel = 0; channel < 2; ++channel)
            sum.addFrom (channel, 0, exported, channel, 0, inputLength);

    const FrequencyPowerMeter input (run().input, sampleRate), output (sum, sampleRate);

    // Third octaves from 50 Hz to 16 kHz: centres 1000 * 2^(n/3), n = -13 to 12.
    for (int n = -13; n <= 12; ++n)
    {
        const auto centre = 1000.0 * std::pow (2.0, n / 3.0);
        SCOPED_TRACE ("third octave at " + std::to_string (centre) + " Hz");
        EXPECT_NEAR (output.getLevelRelativeTo (input, centre * std::pow (2.0, -1.0 / 6.0), centre * std::pow (2.0, 1.0 / 6.0)), 0.0, 0.05);
    }
}

TEST_P (ArdourSessionTest, TheSessionSavedAndReopenedGivesTheSameFourOutputs)
{
    for (int track = 1; track <= numTracks; ++track)
    {
        SCOPED_TRACE ("track " + std::to_string (track));
        EXPECT_LT (zenvar::test::getResidualDecibels (run().reopened[(size_t) track - 1], run().saved[(size_t) track - 1], run().input), -120.0);
    }
}

TEST_P (ArdourSessionTest, CrossoversChangedInArdourMoveTheLinkGroupAndNoOther)
{
    // Tracks 1 and 2 stayed in link group 0 at the default crossovers; tracks 3 and 4 were moved
    // to group 1, where the change made on track 4 reached track 3 too.
    for (int track = 1; track <= numTracks; ++track)
    {
        SCOPED_TRACE ("track " + std::to_string (track));
        const auto& expected = track <= 2 ? defaultCrossoversHz : changedCrossoversHz;
        const auto& other = track <= 2 ? changedCrossoversHz : defaultCrossoversHz;
        const auto& exported = run().linked[(size_t) track - 1];

        EXPECT_LT (zenvar::test::getResidualDecibels (exported, splitBand (run().input, expected, track, sampleRate), run().input), -120.0);
        EXPECT_GT (zenvar::test::getResidualDecibels (exported, splitBand (run().input, other, track, sampleRate), run().input), -40.0);
    }
}

INSTANTIATE_TEST_SUITE_P (Ardour7, ArdourSessionTest, ::testing::Values (PluginFormat::vst3, PluginFormat::lv2), [] (const ::testing::TestParamInfo<PluginFormat>& format)
                          { return zenvar::test::getFormatName (format.param).toStdString(); });
