#pragma once

#include "ClapEvents.h"
#include "ClapModule.h"
#include "ClapTestHost.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace zenvar::test
{

/** One plug-in instance made by a module's factory for a host, driven through the CLAP C API the
    way a host drives it: created and initialised here, activated and processing on request, and
    stopped, deactivated and destroyed by the destructor. [main thread; `process` stands in for
    the audio thread] */
class ClapPluginInstance
{
public:
    /** Creates and initialises the module's first (and only) plug-in for `host`, which must
        outlive this object. Check `isValid` afterwards. */
    ClapPluginInstance (const ClapModule& module, ClapTestHost& host);
    ~ClapPluginInstance();

    bool isValid() const noexcept { return plugin != nullptr; }
    const clap_plugin* get() const noexcept { return plugin; }

    template <typename Extension>
    const Extension* getExtension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    //==============================================================================
    /** Selects the port configuration whose main ports have `numChannels` channels, as a host
        does before activating; false when there is none or the plug-in refuses. */
    bool selectChannels (int numChannels);

    /** Activates the instance and starts processing, as a host does before the first block. */
    bool activate (double sampleRate, uint32_t maximumFrames);

    /** Stops processing and deactivates, as a host does before changing ports or closing. */
    void deactivate();

    /** One block through the main ports, `buffer` processed in place (the host's input and output
        channels are the same memory); the events arrive with the block and any events the
        plug-in sends back go to `output` when given. */
    clap_process_status process (juce::AudioBuffer<float>& buffer,
                                 const ClapInputEvents& events = {},
                                 ClapOutputEvents* output = nullptr);

    /** One block of `numSamples` processed in place in `channels`, the plug-in's events going to
        the host's own list `output`: nothing here touches the heap, so the call stands for a
        host's audio thread exactly. */
    clap_process_status process (float* const* channels, int numChannels, int numSamples,
                                 const ClapInputEvents& events, const clap_output_events& output);

    /** One block from `input` into the separate `output` buffer of the same size. */
    clap_process_status process (const juce::AudioBuffer<float>& input,
                                 juce::AudioBuffer<float>& output,
                                 const ClapInputEvents& events = {});

    //==============================================================================
    /** The parameter the plug-in lists at `index`, as clap_plugin_params.get_info gives it. */
    clap_param_info getParameterInfo (uint32_t index) const;
    uint32_t getNumParameters() const;

    /** The current value of the parameter listed at `index`. */
    double getParameterValue (uint32_t index) const;

    /** The current values of all parameters, in list order. */
    std::vector<double> getParameterValues() const;

    /** Hands parameter events to the plug-in outside processing (clap_plugin_params.flush) and
        collects what it sends back. */
    void flush (const ClapInputEvents& events, ClapOutputEvents& output);

    //==============================================================================
    /** The instance's saved state, or nothing when saving fails. */
    std::optional<std::vector<std::uint8_t>> saveState() const;

    /** Restores a state from `stream`; returns the plug-in's answer. */
    bool loadState (const clap_istream* stream);

    /** Restores the state `bytes`, handed over in one piece. */
    bool loadState (const std::vector<std::uint8_t>& bytes);

private:
    clap_process_status processChannels (float* const* inputs, float* const* outputs, int numChannels, int numSamples,
                                 const ClapInputEvents& events, const clap_output_events& output);

    ClapTestHost& host;
    const clap_plugin* plugin = nullptr;
    bool initialised = false, active = false, processing = false;
    int64_t steadyTime = 0;

    ClapPluginInstance (const ClapPluginInstance&) = delete;
    ClapPluginInstance& operator= (const ClapPluginInstance&) = delete;
};

} // namespace zenvar::test
