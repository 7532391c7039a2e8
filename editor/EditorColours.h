#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's colours, which the snapshot tool paints as well: one for each band while it is on
    (BandPalette.h; the band strip greys a band that is off) and the window's background gradient.
    [any thread]
*/
struct EditorColours
{
    /** The colour of band `band` (0..3) while it is on; transparent for an index out of range. */
    static juce::Colour getBandColour (int band) noexcept;

    /** The window's background: a linear gradient from (0, 96) to (400, 24) in the window's own
        pixels at every zoom factor, so a zoomed window shows the end colour right of x = 400. */
    static juce::ColourGradient getWindowGradient();
};
