/*
 * Tests how the processor answers a host's questions: which bus layouts it accepts, its name,
 * MIDI, program and bus facts, how its parameters present themselves, and the AAX plug-in IDs its
 * client extensions give. A fixture holds the JUCE GUI initialiser and an Instances collection,
 * and each test creates one processor from it and questions it directly.
 */
#include "support/ZenvarTestSupport.h"

using namespace zenvar::test;

namespace
{
struct PluginIdentityTest : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    Instances instances;
};

using Set = juce::AudioChannelSet;

// withInputBus false leaves inputBuses empty, which is a layout with no input bus at all, unlike
// one whose input is disabled.
juce::AudioProcessor::BusesLayout makeLayout (const Set& input, const Set& output, bool withInputBus = true)
{
    juce::AudioProcessor::BusesLayout layout;

    if (withInputBus)
        layout.inputBuses.add (input);

    layout.outputBuses.add (output);
    return layout;
}
} // namespace

TEST_F (PluginIdentityTest, AcceptsOnlyEqualMonoOrStereoLayouts)
{
    struct Case
    {
        const char* name;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };

    // Only equal mono or stereo pairs pass. Two discrete channels fail even though the count is
    // two, because the set is not the stereo set.
    const Case cases[] = {
        { "mono to mono", makeLayout (Set::mono(), Set::mono()), true },
        { "stereo to stereo", makeLayout (Set::stereo(), Set::stereo()), true },
        { "mono to stereo", makeLayout (Set::mono(), Set::stereo()), false },
        { "stereo to mono", makeLayout (Set::stereo(), Set::mono()), false },
        { "LCR to LCR", makeLayout (Set::createLCR(), Set::createLCR()), false },
        { "5.1 to 5.1", makeLayout (Set::create5point1(), Set::create5point1()), false },
        { "two discrete channels, not stereo, to stereo", makeLayout (Set::discreteChannels (2), Set::stereo()), false },
        { "disabled input to stereo", makeLayout (Set::disabled(), Set::stereo()), false },
        { "disabled input and output", makeLayout (Set::disabled(), Set::disabled()), false },
        { "no input bus", makeLayout (Set::stereo(), Set::stereo(), false), false },
    };

    auto& processor = instances.create();

    for (const auto& c : cases)
    {
        // Names the failing case in the test output.
        SCOPED_TRACE (c.name);
        EXPECT_EQ (processor.checkBusesLayoutSupported (c.layout), c.accepted);
    }
}

TEST_F (PluginIdentityTest, AnswersTheHostsQuestions)
{
    auto& processor = instances.create();

    EXPECT_EQ (processor.getName(), "Zenvar");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);

    // An out-of-range program index is accepted and ignored: the current program stays 0, and
    // names are empty for any index asked.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String());
    EXPECT_EQ (processor.getProgramName (7), juce::String());

    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

TEST_F (PluginIdentityTest, ParametersArePresentedAsNormalisedNumbers)
{
    auto& processor = instances.create();
    const auto& parameters = processor.getParameters();
    // ASSERT stops the test here so the loop never indexes past a shorter list.
    ASSERT_EQ (parameters.size(), zenvar::numParameters);

    for (int index = 0; index < zenvar::numParameters; ++index)
    {
        SCOPED_TRACE (index);
        // Every parameter must be an AudioParameterFloat, and the checks below use that type.
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);

        const auto& row = zenvar::parameterTable[(size_t) index];
        EXPECT_EQ (parameter->getParameterID(), row.name);
        EXPECT_EQ (parameter->getName (100), row.name);
        // Only the first numCrossovers parameters carry version hint 1; all the rest carry 0.
        EXPECT_EQ (parameter->getVersionHint(), index < zenvar::numCrossovers ? 1 : 0);
        EXPECT_EQ (parameter->getLabel(), juce::String());
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        // The cast calls the base class's getNumSteps, so the expected value is the processor-wide
        // default step count.
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (parameter)->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
    }

    auto& crossover1 = *parameters[0];
    // The text is the normalised value written with seven decimals, not a converted unit.
    // Parameters 3 and 4 read 1 and 0 by default, and text parses back to the same normalised
    // number.
    EXPECT_EQ (crossover1.getCurrentValueAsText(), "0.0837079");
    EXPECT_EQ (parameters[3]->getCurrentValueAsText(), "1.0000000");
    EXPECT_EQ (parameters[4]->getCurrentValueAsText(), "0.0000000");
    EXPECT_FLOAT_EQ (crossover1.getValueForText ("0.25"), 0.25f);
}

TEST_F (PluginIdentityTest, AAXClientGivesLegacyIDsForMonoAndStereoOnly)
{
    auto& processor = instances.create();
    auto& client = processor.getAAXClientExtensions();
    auto& asFramework = static_cast<juce::AudioProcessor&> (processor);

    // The framework's own ID for a layout pair, which the client falls back to, and the question
    // as the framework's AAX wrapper asks it.
   #if ZENVAR_FRAMEWORK_HAS_AAX_CLIENT_EXTENSIONS
    const juce::AAXClientExtensions frameworkDefaults {};

    // Two branches, chosen by the framework feature macro, reach the framework's default ID and
    // the wrapper's question through different APIs.
    auto frameworkID = [&] (const Set& in, const Set& out, bool audioSuite)
    {
        return frameworkDefaults.getPluginIDForMainBusConfig (in, out, audioSuite);
    };

    auto askedByTheWrapper = [&] (const Set& in, const Set& out, bool audioSuite)
    {
        return asFramework.getAAXClientExtensions().getPluginIDForMainBusConfig (in, out, audioSuite);
    };
   #else
    auto frameworkID = [&] (const Set& in, const Set& out, bool audioSuite)
    {
        return processor.juce::AudioProcessor::getAAXPluginIDForMainBusConfig (in, out, audioSuite);
    };

    auto askedByTheWrapper = [&] (const Set& in, const Set& out, bool audioSuite)
    {
        return asFramework.getAAXPluginIDForMainBusConfig (in, out, audioSuite);
    };
   #endif

    struct Case
    {
        const char* name;
        Set input, output;
        bool audioSuite;
        juce::int32 expected;
    };

    // Only mono-to-mono and stereo-to-stereo outside AudioSuite give fixed IDs; every other pair
    // must equal the framework's own ID.
    const Case cases[] = {
        { "mono to mono", Set::mono(), Set::mono(), false, 0x6a636161 },
        { "stereo to stereo", Set::stereo(), Set::stereo(), false, 0x6a636162 },
        { "mono to stereo", Set::mono(), Set::stereo(), false, frameworkID (Set::mono(), Set::stereo(), false) },
        { "mono to mono, AudioSuite", Set::mono(), Set::mono(), true, frameworkID (Set::mono(), Set::mono(), true) },
        { "stereo to stereo, AudioSuite", Set::stereo(), Set::stereo(), true, frameworkID (Set::stereo(), Set::stereo(), true) },
        { "LCR to LCR", Set::createLCR(), Set::createLCR(), false, frameworkID (Set::createLCR(), Set::createLCR(), false) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (client.getPluginIDForMainBusConfig (c.input, c.output, c.audioSuite), c.expected);
        // The wrapper's question goes through a base-class reference, so this proves the
        // processor's answer is reached through virtual dispatch.
        EXPECT_EQ (askedByTheWrapper (c.input, c.output, c.audioSuite), c.expected);
    }

    // The fallback is a real answer of its own, not one of the legacy IDs.
    EXPECT_NE (frameworkID (Set::mono(), Set::stereo(), false), 0x6a636161);
    // Together with the line above, this keeps the fallback cases from passing by accident.
    EXPECT_NE (frameworkID (Set::mono(), Set::stereo(), false), 0x6a636162);
}
