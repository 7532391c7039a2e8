// What a CLAP host learns from the built Zenvar.clap before and right after it creates an
// instance: the factory's descriptor and features, and the audio and note ports with the port
// configurations a host can choose from.

#include "ClapHostedTest.h"

#include <string>
#include <vector>

using namespace zenvar::test;

using ClapDescriptorTest = ClapHostedTest;

namespace
{
// Walks the descriptor's null-terminated list of feature strings; a null list gives an empty
// vector rather than a crash, and nothing after the first null entry is read.
std::vector<std::string> featuresOf (const clap_plugin_descriptor& descriptor)
{
    std::vector<std::string> features;

    for (auto* feature = descriptor.features; feature != nullptr && *feature != nullptr; ++feature)
        features.emplace_back (*feature);

    return features;
}

// Channel count and port type kept together, so one EXPECT_EQ compares a whole port and a failure
// names both halves.
struct PortLayout
{
    uint32_t channels;
    std::string portType;

    bool operator== (const PortLayout& other) const { return channels == other.channels && portType == other.portType; }
};

// Lets gtest print a mismatched layout readably, for example "2 channel(s), stereo", instead of
// raw bytes.
std::ostream& operator<< (std::ostream& stream, const PortLayout& layout)
{
    return stream << layout.channels << " channel(s), " << layout.portType;
}

/** The main input and output port as the audio-ports extension describes them. */
std::pair<PortLayout, PortLayout> getMainPorts (const ClapPluginInstance& instance)
{
    const auto* ports = instance.getExtension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    // Always port index 0 in each direction, which the port-count test expects to be the only
    // port.
    std::pair<PortLayout, PortLayout> layouts;

    // Input first, then output; EXPECT rather than ASSERT so a failed get still yields a layout
    // built from the zeroed info and the test reports every mismatch.
    for (const auto isInput : { true, false })
    {
        clap_audio_port_info info {};
        EXPECT_TRUE (ports->get (instance.get(), 0, isInput, &info));
        EXPECT_EQ (info.flags & CLAP_AUDIO_PORT_IS_MAIN, CLAP_AUDIO_PORT_IS_MAIN);
        auto& layout = isInput ? layouts.first : layouts.second;
        // A null port type becomes an empty string, so no std::string is built from a null pointer
        // and the mismatch shows as an empty type.
        layout = { info.channel_count, info.port_type != nullptr ? info.port_type : "" };
    }

    return layouts;
}
} // namespace

TEST_F (ClapDescriptorTest, FactoryOffersOnePluginWithTheProductsIdentity)
{
    // The module loaded by the global test environment; SetUp has already asserted that it loaded.
    const auto& module = ClapModule::getBuilt();
    EXPECT_TRUE (clap_version_is_compatible (module.getEntry()->clap_version));

    const auto* factory = module.getFactory();
    // ASSERT so descriptor index 0 below is only requested when a plug-in exists.
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);

    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_TRUE (clap_version_is_compatible (descriptor->clap_version));
    EXPECT_STREQ (descriptor->id, "com.vantorell.zenvar");
    EXPECT_STREQ (descriptor->name, "Zenvar");
    EXPECT_STREQ (descriptor->vendor, "Vantorell");
    EXPECT_STREQ (descriptor->url, "https://www.vantorell.com");
    EXPECT_STREQ (descriptor->support_url, "mailto:support@vantorell.com");
    // Compared with the version the tests were built with, so a binary from another build fails
    // here.
    EXPECT_STREQ (descriptor->version, ZENVAR_PROJECT_VERSION);
    // Only checks that a description is present, not its wording.
    EXPECT_STRNE (descriptor->description, "");

    // An effect, offered in stereo and mono, and nothing else a host could file it under.
    EXPECT_EQ (featuresOf (*descriptor), (std::vector<std::string> { "audio-effect", "stereo", "mono" }));
}

TEST_F (ClapDescriptorTest, FactoryRefusesAnotherPluginId)
{
    const auto* factory = ClapModule::getBuilt().getFactory();
    ClapTestHost host;

    // A real host is passed, so a null result can only come from the unknown ID.
    EXPECT_EQ (factory->create_plugin (factory, host.get(), "com.vantorell.zenvar.other"), nullptr);
}

TEST_F (ClapDescriptorTest, OneStereoEffectPortPairAndNoNotePorts)
{
    auto* instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const auto* audioPorts = instance->getExtension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (audioPorts, nullptr);
    // The flag picks the direction: true counts inputs, false counts outputs.
    EXPECT_EQ (audioPorts->count (instance->get(), true), 1u);
    EXPECT_EQ (audioPorts->count (instance->get(), false), 1u);

    const auto [input, output] = getMainPorts (*instance);
    EXPECT_EQ (input, (PortLayout { 2, CLAP_PORT_STEREO }));
    EXPECT_EQ (output, (PortLayout { 2, CLAP_PORT_STEREO }));

    // Read again directly because PortLayout keeps only channels and type, while the checks below
    // need in_place_pair and flags.
    clap_audio_port_info inputInfo {}, outputInfo {};
    audioPorts->get (instance->get(), 0, true, &inputInfo);
    audioPorts->get (instance->get(), 0, false, &outputInfo);
    EXPECT_EQ (inputInfo.in_place_pair, outputInfo.id) << "the ports can share their buffers";
    EXPECT_EQ (inputInfo.flags & CLAP_AUDIO_PORT_SUPPORTS_64BITS, 0u) << "single precision only";

    const auto* notePorts = instance->getExtension<clap_plugin_note_ports> (CLAP_EXT_NOTE_PORTS);
    ASSERT_NE (notePorts, nullptr);
    EXPECT_EQ (notePorts->count (instance->get(), true), 0u);
    EXPECT_EQ (notePorts->count (instance->get(), false), 0u);
}

TEST_F (ClapDescriptorTest, HostChoosesBetweenStereoAndMonoPortConfigurations)
{
    auto* instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const auto* configs = instance->getExtension<clap_plugin_audio_ports_config> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_NE (configs, nullptr);
    // ASSERT on exactly two, so the loops below stay inside the two-element expected array.
    ASSERT_EQ (configs->count (instance->get()), 2u);

    struct Expected
    {
        const char* name;
        PortLayout layout;
    };

    // Listed in the configurations' index order: index 0 stereo, index 1 mono.
    const Expected expected[] = { { "Stereo", { 2, CLAP_PORT_STEREO } }, { "Mono", { 1, CLAP_PORT_MONO } } };
    std::vector<clap_id> ids;

    for (uint32_t index = 0; index < 2; ++index)
    {
        SCOPED_TRACE (expected[index].name);
        clap_audio_ports_config config {};
        ASSERT_TRUE (configs->get (instance->get(), index, &config));
        // IDs are kept because select takes a configuration ID, not an index.
        ids.push_back (config.id);

        EXPECT_STREQ (config.name, expected[index].name);
        EXPECT_EQ (config.input_port_count, 1u);
        EXPECT_EQ (config.output_port_count, 1u);
        // ASSERT so channel counts and types are not compared for a main port that is absent.
        ASSERT_TRUE (config.has_main_input && config.has_main_output);
        EXPECT_EQ ((PortLayout { config.main_input_channel_count, config.main_input_port_type }), expected[index].layout);
        EXPECT_EQ ((PortLayout { config.main_output_channel_count, config.main_output_port_type }), expected[index].layout);
    }

    // Distinct IDs are what let select tell the two configurations apart.
    EXPECT_NE (ids[0], ids[1]);

    // Choosing a configuration changes what the audio-ports extension reports, both ways.
    for (const auto index : { 1, 0, 1 })
    {
        SCOPED_TRACE (expected[index].name);
        // The order 1, 0, 1 switches to mono, back to stereo and to mono again, and leaves mono
        // selected for the check after the refused choice.
        ASSERT_TRUE (configs->select (instance->get(), ids[(size_t) index]));
        const auto [input, output] = getMainPorts (*instance);
        EXPECT_EQ (input, expected[index].layout);
        EXPECT_EQ (output, expected[index].layout);
    }

    EXPECT_FALSE (configs->select (instance->get(), 6)) << "an ID no configuration has";
    // Mono is expected because the loop above ended on index 1.
    EXPECT_EQ (getMainPorts (*instance).first, expected[1].layout) << "a refused choice changes nothing";
}

TEST_F (ClapDescriptorTest, ReportsNoLatencyAndNoTail)
{
    auto* instance = createInstance();
    ASSERT_NE (instance, nullptr);
    // Latency and tail are queried on an instance activated at 48 kHz with 512-sample blocks.
    ASSERT_TRUE (instance->activate (48000.0, 512));

    const auto* latency = instance->getExtension<clap_plugin_latency> (CLAP_EXT_LATENCY);
    const auto* tail = instance->getExtension<clap_plugin_tail> (CLAP_EXT_TAIL);
    // One ASSERT for both, so neither is called through a null pointer.
    ASSERT_TRUE (latency != nullptr && tail != nullptr);
    EXPECT_EQ (latency->get (instance->get()), 0u);
    EXPECT_EQ (tail->get (instance->get()), 0u);
}
