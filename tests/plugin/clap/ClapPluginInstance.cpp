/*
 * Drives one CLAP plug-in instance through the C API as a host would. The constructor creates and
 * initialises the plug-in of the factory's first descriptor. `activate` and `deactivate` pair the
 * plug-in's activate and deactivate with start and stop processing, and the active and processing
 * flags record what must later be undone. Every `process` overload funnels into `processChannels`,
 * which builds one `clap_process` with a single input port and a single output port. Parameter and
 * state calls look up their extension on each call and fall back to an invalid ID, NaN, zero,
 * nothing or false when it is absent.
 */
#include "ClapPluginInstance.h"

#include "ClapStreams.h"

namespace zenvar::test
{

ClapPluginInstance::ClapPluginInstance (const ClapModule& module, ClapTestHost& hostToServe)
    : host (hostToServe)
{
    const auto* factory = module.getFactory();

    // A factory with no plug-ins leaves `plugin` null, so `isValid` is false and the destructor
    // does nothing.
    if (factory == nullptr || factory->get_plugin_count (factory) < 1)
        return;

    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);
    plugin = factory->create_plugin (factory, host.get(), descriptor->id);

    if (plugin == nullptr)
        return;

    host.attach (plugin);
    initialised = plugin->init (plugin);

    if (! initialised)
    {
        // A plug-in whose init fails is destroyed at once and `plugin` is reset, so `isValid`
        // reports false and the destructor skips it.
        plugin->destroy (plugin);
        plugin = nullptr;
    }
}

ClapPluginInstance::~ClapPluginInstance()
{
    if (plugin == nullptr)
        return;

    // Stopping and deactivating first is needed because CLAP requires a plug-in to be inactive
    // before `destroy`.
    deactivate();
    plugin->destroy (plugin);
    host.attach (nullptr);
}

//==============================================================================
bool ClapPluginInstance::selectChannels (int numChannels)
{
    const auto* configs = getExtension<clap_plugin_audio_ports_config> (CLAP_EXT_AUDIO_PORTS_CONFIG);

    // The first configuration whose main input has `numChannels` channels wins, and the result is
    // the plug-in's answer to `select`. Output channel counts are not compared.
    for (uint32_t index = 0; configs != nullptr && index < configs->count (plugin); ++index)
    {
        clap_audio_ports_config config {};

        if (configs->get (plugin, index, &config) && config.main_input_channel_count == (uint32_t) numChannels)
            return configs->select (plugin, config.id);
    }

    return false;
}

bool ClapPluginInstance::activate (double sampleRate, uint32_t maximumFrames)
{
    // Deactivating first lets a caller activate again with another rate or block size without a
    // separate call.
    deactivate();
    active = plugin->activate (plugin, sampleRate, 1, maximumFrames);

    if (active)
        processing = plugin->start_processing (plugin);

    return active && processing;
}

void ClapPluginInstance::deactivate()
{
    if (processing)
        plugin->stop_processing (plugin);

    if (active)
        plugin->deactivate (plugin);

    processing = active = false;
}

clap_process_status ClapPluginInstance::process (juce::AudioBuffer<float>& buffer,
                                                 const ClapInputEvents& events,
                                                 ClapOutputEvents* output)
{
    // With no caller list, `discarded` still gives the plug-in a valid `out_events` for the length
    // of the call.
    ClapOutputEvents discarded;
    return processChannels (buffer.getArrayOfWritePointers(), buffer.getArrayOfWritePointers(),
                            buffer.getNumChannels(), buffer.getNumSamples(), events,
                            *(output != nullptr ? output : &discarded)->get());
}

clap_process_status ClapPluginInstance::process (float* const* channels, int numChannels, int numSamples,
                                                 const ClapInputEvents& events, const clap_output_events& output)
{
    return processChannels (channels, channels, numChannels, numSamples, events, output);
}

clap_process_status ClapPluginInstance::process (const juce::AudioBuffer<float>& input,
                                                 juce::AudioBuffer<float>& output,
                                                 const ClapInputEvents& events)
{
    // One channel count and one frame count describe both ports, so the two buffers must have the
    // same shape.
    jassert (input.getNumChannels() == output.getNumChannels() && input.getNumSamples() == output.getNumSamples());
    ClapOutputEvents discarded;
    return processChannels (const_cast<float* const*> (input.getArrayOfReadPointers()), output.getArrayOfWritePointers(),
                            output.getNumChannels(), output.getNumSamples(), events, *discarded.get());
}

clap_process_status ClapPluginInstance::processChannels (float* const* inputs, float* const* outputs,
                                                         int numChannels, int numSamples,
                                                         const ClapInputEvents& events, const clap_output_events& output)
{
    // Only 32-bit data is given, with no constant channels and no latency.
    clap_audio_buffer inputBuffer { const_cast<float**> (inputs), nullptr, static_cast<uint32_t> (numChannels), 0, 0 };
    clap_audio_buffer outputBuffer { const_cast<float**> (outputs), nullptr, static_cast<uint32_t> (numChannels), 0, 0 };

    clap_process block {};
    block.steady_time = steadyTime;
    block.frames_count = static_cast<uint32_t> (numSamples);
    block.audio_inputs = &inputBuffer;
    block.audio_outputs = &outputBuffer;
    block.audio_inputs_count = 1;
    block.audio_outputs_count = 1;
    block.in_events = events.get();
    block.out_events = &output;

    // `steady_time` already holds the old value, so blocks of 256 frames are stamped 0, 256, 512
    // and so on.
    steadyTime += numSamples;
    return plugin->process (plugin, &block);
}

//==============================================================================
uint32_t ClapPluginInstance::getNumParameters() const
{
    const auto* params = getExtension<clap_plugin_params> (CLAP_EXT_PARAMS);
    return params != nullptr ? params->count (plugin) : 0;
}

clap_param_info ClapPluginInstance::getParameterInfo (uint32_t index) const
{
    clap_param_info info {};
    info.id = CLAP_INVALID_ID;

    // The return of `get_info` is not checked; `CLAP_INVALID_ID` is what callers see when the
    // extension is missing.
    if (const auto* params = getExtension<clap_plugin_params> (CLAP_EXT_PARAMS))
        params->get_info (plugin, index, &info);

    return info;
}

double ClapPluginInstance::getParameterValue (uint32_t index) const
{
    // Starting at NaN means a missing params extension yields NaN.
    double value = std::numeric_limits<double>::quiet_NaN();

    if (const auto* params = getExtension<clap_plugin_params> (CLAP_EXT_PARAMS))
        params->get_value (plugin, getParameterInfo (index).id, &value);

    return value;
}

std::vector<double> ClapPluginInstance::getParameterValues() const
{
    std::vector<double> values;

    // The count is asked again on every pass, and values come back in list order.
    for (uint32_t index = 0; index < getNumParameters(); ++index)
        values.push_back (getParameterValue (index));

    return values;
}

void ClapPluginInstance::flush (const ClapInputEvents& events, ClapOutputEvents& output)
{
    if (const auto* params = getExtension<clap_plugin_params> (CLAP_EXT_PARAMS))
        params->flush (plugin, events.get(), output.get());
}

//==============================================================================
std::optional<std::vector<std::uint8_t>> ClapPluginInstance::saveState() const
{
    const auto* state = getExtension<clap_plugin_state> (CLAP_EXT_STATE);
    ClapMemoryOutputStream stream;

    // Nothing is returned both when the state extension is absent and when `save` fails.
    if (state == nullptr || ! state->save (plugin, stream.get()))
        return std::nullopt;

    return stream.bytes;
}

bool ClapPluginInstance::loadState (const clap_istream* stream)
{
    const auto* state = getExtension<clap_plugin_state> (CLAP_EXT_STATE);
    return state != nullptr && state->load (plugin, stream);
}

bool ClapPluginInstance::loadState (const std::vector<std::uint8_t>& bytes)
{
    // The memory stream lives until `loadState` returns, which covers the plug-in's whole read.
    ClapMemoryInputStream stream (bytes);
    return loadState (stream.get());
}

} // namespace zenvar::test
