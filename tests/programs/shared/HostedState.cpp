/*
 * Reads and rewrites the processor's bytes inside a hosted instance's state by peeling its layers.
 * It turns the binary state into XML, base64-decodes the "IComponent" element's text into `bytes`,
 * and asks `Vst3StateEnvelope::findChunk` where the processor's chunk lies. `read` only copies
 * `SavedState::sizeInBytes` bytes out of that chunk. `restore` overwrites those bytes in place,
 * puts the re-encoded text back into the element, and serialises the XML back into the instance.
 * Any missing layer leaves `chunk` empty, and both entry points then do nothing.
 */
#include "programs/shared/HostedState.h"

#include "plugin/Vst3StateEnvelope.h"

namespace zenvar::tools
{

namespace
{
// Name of the XML child that holds the component state as base64 text.
const char* const componentElementName = "IComponent";

/** The layers of an instance's state down to the processor's bytes, kept so that those bytes can
    be replaced and the whole handed back. */
class ComponentState
{
public:
    explicit ComponentState (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock saved;
        instance.getStateInformation (saved);
        // Null when the saved block is not JUCE's binary XML, which leaves `chunk` empty.
        hostState = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());

        if (auto* component = getComponentElement())
            if (bytes.fromBase64Encoding (component->getAllSubText()))
                chunk = Vst3StateEnvelope::findChunk (bytes.getData(), bytes.getSize());
    }

    // A chunk larger than `SavedState::sizeInBytes` is accepted; only its first `sizeInBytes`
    // bytes are used.
    bool holdsSavedState() const noexcept { return chunk.has_value() && chunk->size >= SavedState::sizeInBytes; }

    SavedState readSavedState() const noexcept
    {
        jassert (holdsSavedState());
        return SavedState::fromBytes (bytes.begin() + chunk->offset, SavedState::sizeInBytes);
    }

    void replaceSavedState (const SavedState& state)
    {
        jassert (holdsSavedState());
        const auto newBytes = state.toBytes();
        // The new bytes overwrite the chunk at its offset without changing the block's size, so
        // the envelope bytes around the chunk stay as they were.
        bytes.copyFrom (newBytes.data(), (int) chunk->offset, newBytes.size());

        auto* component = getComponentElement();
        component->deleteAllTextElements();
        component->addTextElement (bytes.toBase64Encoding());
    }

    void restoreInto (juce::AudioPluginInstance& instance) const
    {
        juce::MemoryBlock saved;
        // Reached only after `holdsSavedState` passes, which needs a parsed `hostState`, so the
        // dereference has XML behind it.
        juce::AudioProcessor::copyXmlToBinary (*hostState, saved);
        instance.setStateInformation (saved.getData(), (int) saved.getSize());
    }

private:
    juce::XmlElement* getComponentElement() const
    {
        return hostState != nullptr ? hostState->getChildByName (componentElementName) : nullptr;
    }

    std::unique_ptr<juce::XmlElement> hostState;
    juce::MemoryBlock bytes;
    std::optional<Vst3StateEnvelope::Chunk> chunk;
};
} // namespace

std::optional<SavedState> HostedState::read (juce::AudioPluginInstance& instance)
{
    const ComponentState component (instance);

    if (! component.holdsSavedState())
        return std::nullopt;

    return component.readSavedState();
}

bool HostedState::restore (juce::AudioPluginInstance& instance, const SavedState& state)
{
    // Not const, because `replaceSavedState` edits the held layers before they are restored.
    ComponentState component (instance);

    if (! component.holdsSavedState())
        return false;

    component.replaceSavedState (state);
    component.restoreInto (instance);
    return true;
}

} // namespace zenvar::tools
