/*
 * Maps a band index to its on-colour from the shared ARGB palette and builds the window's
 * background gradient in fixed pixel coordinates.
 */
#include "editor/EditorColours.h"

#include "editor/BandPalette.h"

juce::Colour EditorColours::getBandColour (int band) noexcept
{
    const auto numBands = (int) zenvar::bandColoursArgb.size();
    return juce::isPositiveAndBelow (band, numBands) ? juce::Colour (zenvar::bandColoursArgb[(size_t) band]) : juce::Colour();
}

juce::ColourGradient EditorColours::getWindowGradient()
{
    return juce::ColourGradient (juce::Colour (0xff485563), 0.0f, 96.0f, juce::Colour (0xff29323c), 400.0f, 24.0f, false);
}
