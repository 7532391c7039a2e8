/*
 * Edits the processor block inside a hosted instance's saved state. The constructor takes the
 * binary state, parses it as XML and base64-decodes the IComponent child's text. Fields are 32-bit
 * little-endian words at processorBlockOffset plus a field offset. restoreInto() re-encodes the
 * edited bytes into a copy of the XML and hands it back. Every access checks isValid(): on a short
 * or missing block, reads give 0, writes change nothing and restoreInto() does nothing.
 */
#include "tools/window-check/HostedProcessorState.h"

#include <cstring>

namespace zenvar::windowcheck
{

namespace
{
constexpr size_t processorBlockOffset = 16 + 160;
constexpr size_t processorBlockSize = 36;
constexpr size_t linkGroupField = 0;
// Three floats follow, one per crossover, at offsets 4, 8 and 12.
constexpr size_t firstCrossoverField = 4;
constexpr size_t zoomField = 32;
} // namespace

HostedProcessorState::HostedProcessorState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock saved;
    instance.getStateInformation (saved);
    // Yields null when the saved bytes are not XML; componentState then stays empty and isValid()
    // is false.
    hostState = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());

    if (auto* component = hostState != nullptr ? hostState->getChildByName ("IComponent") : nullptr)
        componentState.fromBase64Encoding (component->getAllSubText());
}

HostedProcessorState::~HostedProcessorState() = default;

bool HostedProcessorState::isValid() const noexcept
{
    return componentState.getSize() >= processorBlockOffset + processorBlockSize;
}

int HostedProcessorState::getLinkGroup() const noexcept
{
    return (int) readField (linkGroupField);
}

float HostedProcessorState::getZoomFactor() const noexcept
{
    const auto bits = readField (zoomField);
    // Reinterprets the stored bits as a float, without converting the value.
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

void HostedProcessorState::setLinkGroup (int group) noexcept
{
    writeField (linkGroupField, (juce::uint32) group);
}

void HostedProcessorState::setCrossoverHz (int index, float frequencyHz) noexcept
{
    juce::uint32 bits;
    std::memcpy (&bits, &frequencyHz, sizeof (bits));
    // The index is clamped to 0..2. Index 1 writes offset 8, i.e. byte 184 of the decoded state.
    writeField (firstCrossoverField + 4 * (size_t) juce::jlimit (0, 2, index), bits);
}

void HostedProcessorState::restoreInto (juce::AudioPluginInstance& instance) const
{
    if (! isValid())
        return;

    // Edits a copy, so hostState stays as taken and restoreInto() can run again. componentState is
    // only filled from an IComponent child, so isValid() guarantees that child exists.
    juce::XmlElement edited (*hostState);
    auto* component = edited.getChildByName ("IComponent");
    component->deleteAllTextElements();
    component->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock saved;
    juce::AudioProcessor::copyXmlToBinary (edited, saved);
    instance.setStateInformation (saved.getData(), (int) saved.getSize());
}

juce::uint32 HostedProcessorState::readField (size_t offset) const noexcept
{
    if (! isValid())
        return 0;

    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (componentState.getData()) + processorBlockOffset + offset);
}

void HostedProcessorState::writeField (size_t offset, juce::uint32 value) noexcept
{
    if (! isValid())
        return;

    // Stores the word little-endian on any machine, matching readField()'s littleEndianInt.
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (value);
    std::memcpy (static_cast<char*> (componentState.getData()) + processorBlockOffset + offset, &littleEndian, sizeof (littleEndian));
}

} // namespace zenvar::windowcheck
