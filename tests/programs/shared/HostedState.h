#pragma once

#include "engine/parameters/SavedState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace zenvar::tools
{

/** The processor's saved state of a Zenvar instance loaded through JUCE's VST3 hosting, as its
    host sees it: JUCE's host side keeps the component's state in XML (an "IComponent" element, in
    base 64), in which the plug-in's VST3 layer has put the processor's 36 bytes inside its
    envelope (zenvar::Vst3StateEnvelope).

    The state is the host's only view of values the plug-in changes by itself: crossovers pushed
    through a link group reach the other instances without notifying their host. [message thread]
*/
struct HostedState
{
    /** Reads `instance`'s saved state. Nothing when a layer is missing or damaged, or the
        processor's bytes are fewer than 36. */
    static std::optional<SavedState> read (juce::AudioPluginInstance& instance);

    /** Hands `state` to `instance` as a host restoring a session would: the instance's current
        state with the processor's 36 bytes replaced, everything around them (the envelope, the
        framework's own data, the controller's state) kept. Returns false, and changes nothing, when
        the current state cannot be read. */
    static bool restore (juce::AudioPluginInstance& instance, const SavedState& state);
};

} // namespace zenvar::tools
