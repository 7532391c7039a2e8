// What an LV2 host reads from the built Zenvar.lv2 before it runs anything: its Turtle files, as
// the LV2 project's own validator and lilv's lv2info read them, and the parameters it publishes.

#include "Lv2Instance.h"
#include "engine/parameters/CrossoverParameters.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>

namespace
{
/** Runs a command with `environment` added, returning its exit status and everything it printed. */
std::pair<int, juce::String> runTool (juce::StringArray command, const juce::StringPairArray& environment = {})
{
    juce::StringArray arguments { "env" };

    for (auto& key : environment.getAllKeys())
        arguments.add (key + "=" + environment[key]);

    arguments.addArray (command);
    juce::ChildProcess process;

    if (! process.start (arguments))
        return { -1, "cannot start " + command[0] };

    const auto output = process.readAllProcessOutput();
    return { (int) process.getExitCode(), output };
}

juce::File getBundle()
{
    return juce::File (ZENVAR_LV2_BUNDLE_PATH);
}

/** The value lv2info prints after "<label>:" on its first line with that label. */
juce::String lv2InfoField (const juce::String& output, const juce::String& label)
{
    for (auto& line : juce::StringArray::fromLines (output))
        if (line.trim().startsWith (label + ":"))
            return line.fromFirstOccurrenceOf (":", false, false).trim();

    return {};
}
} // namespace

TEST (Lv2Bundle, TurtleFilesPassTheLv2Validator)
{
    const auto files = getBundle().findChildFiles (juce::File::findFiles, false, "*.ttl");
    ASSERT_EQ (files.size(), 3) << "manifest.ttl, dsp.ttl and ui.ttl";

    juce::StringArray command { "lv2_validate" };

    for (auto& file : files)
        command.add (file.getFullPathName());

    const auto [status, output] = runTool (command);
    EXPECT_EQ (status, 0) << output;
    EXPECT_TRUE (output.contains ("Found 0 errors")) << output;
    EXPECT_FALSE (output.contains ("warning:")) << output;
}

TEST (Lv2Bundle, Lv2InfoDescribesThePlugin)
{
    juce::StringPairArray environment;
    environment.set ("LV2_PATH", getBundle().getParentDirectory().getFullPathName() + ":/usr/lib/lv2");
    const auto [status, output] = runTool ({ "lv2info", ZENVAR_LV2_URI }, environment);
    ASSERT_EQ (status, 0) << output;

    EXPECT_EQ (lv2InfoField (output, "Name"), "Zenvar");
    EXPECT_EQ (lv2InfoField (output, "Class"), "Filter Plugin");
    EXPECT_EQ (lv2InfoField (output, "Author"), "Vantorell");
    EXPECT_EQ (lv2InfoField (output, "Author Email"), "mailto:support@vantorell.com");
    EXPECT_EQ (lv2InfoField (output, "Author Homepage"), "https://www.vantorell.com");
    EXPECT_TRUE (output.contains ("http://lv2plug.in/ns/extensions/ui#X11UI")) << output;
    EXPECT_TRUE (output.contains ("Presets: \n\n")) << "no presets: " << output;

    // Ports in index order: stereo audio in and out, the control atom ports, then the ports the
    // client adds for latency, free-wheeling and the host's bypass.
    struct Port
    {
        const char* symbol;
        const char* type;
        const char* direction;
    };
    const Port ports[] { { "audio_in_1", "AudioPort", "InputPort" }, { "audio_in_2", "AudioPort", "InputPort" }, { "audio_out_1", "AudioPort", "OutputPort" }, { "audio_out_2", "AudioPort", "OutputPort" }, { "in", "AtomPort", "InputPort" }, { "out", "AtomPort", "OutputPort" }, { "latency", "ControlPort", "OutputPort" }, { "freeWheeling", "ControlPort", "InputPort" }, { "enabled", "ControlPort", "InputPort" } };
    const auto sections = juce::StringArray::fromTokens (output.fromFirstOccurrenceOf ("\tPort 0:", true, false), "\n", "")
                              .joinIntoString ("\n");

    for (int index = 0; index < (int) std::size (ports); ++index)
    {
        SCOPED_TRACE (ports[index].symbol);
        const auto section = sections.fromFirstOccurrenceOf ("Port " + juce::String (index) + ":", false, false)
                                 .upToFirstOccurrenceOf ("Port " + juce::String (index + 1) + ":", false, false);
        EXPECT_EQ (lv2InfoField (section, "Symbol"), ports[index].symbol);
        EXPECT_TRUE (section.contains (juce::String ("#") + ports[index].type)) << section;
        EXPECT_TRUE (section.contains (juce::String ("#") + ports[index].direction)) << section;
    }

    EXPECT_FALSE (sections.contains ("Port 9:")) << "no ports beyond the nine";
}

TEST (Lv2Bundle, PublishesTheSevenParametersWithTheirNamesDefaultsAndRanges)
{
    zenvar::test::Lv2World world;
    ASSERT_NE (world.getPlugin(), nullptr);
    auto* lilv = world.getWorld();

    const auto floatOf = [lilv] (const std::string& subject, const char* predicate)
    {
        auto* subjectNode = lilv_new_uri (lilv, subject.c_str());
        auto* predicateNode = lilv_new_uri (lilv, predicate);
        auto* value = lilv_world_get (lilv, subjectNode, predicateNode, nullptr);
        const auto result = value != nullptr ? lilv_node_as_float (value) : -1.0f;
        lilv_node_free (value);
        lilv_node_free (predicateNode);
        lilv_node_free (subjectNode);
        return result;
    };

    for (int index = 0; index < zenvar::numParameters; ++index)
    {
        const auto& row = zenvar::parameterTable[(size_t) index];
        SCOPED_TRACE (row.name);
        const auto uri = world.getParameterUri (row.name);
        ASSERT_FALSE (uri.empty()) << "no writable property labelled " << row.name;

        // The defaults of the first instance in a process: the square-law values of the table's
        // crossovers, bit for bit, and band 1 on.
        const auto expectedDefault = index < zenvar::numCrossovers ? zenvar::frequencyToNormalised (row.defaultValue, index)
                                                                   : (index == zenvar::firstBandSwitchIndex ? 1.0f : 0.0f);
        EXPECT_EQ (floatOf (uri, LV2_CORE__default), expectedDefault);
        EXPECT_EQ (floatOf (uri, LV2_CORE__minimum), 0.0f);
        EXPECT_EQ (floatOf (uri, LV2_CORE__maximum), 1.0f);
    }
}
