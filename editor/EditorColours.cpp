#include "editor/EditorColours.h"

#include "engine/parameters/CrossoverParameters.h"

#include <array>

namespace
{
const std::array<juce::Colour, zenvar::numBands> bandColours {
    juce::Colour (0xffd0011b), // A, red
    juce::Colour (0xff7ed321), // B, green
    juce::Colour (0xff4990e2), // C, blue
    juce::Colour (0xfffe8712), // D, orange
};
} // namespace

juce::Colour EditorColours::getBandColour (int band) noexcept
{
    return juce::isPositiveAndBelow (band, zenvar::numBands) ? bandColours[(size_t) band] : juce::Colour();
}

juce::ColourGradient EditorColours::getWindowGradient()
{
    return juce::ColourGradient (juce::Colour (0xff485563), 0.0f, 96.0f, juce::Colour (0xff29323c), 400.0f, 24.0f, false);
}
