#pragma once

#include "engine/parameters/LinkGroups.h"
#include "engine/parameters/ZoomFactor.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where the editor's children sit for a window width and zoom factor, and how large the window
    is at a zoom factor. Only the read-out, the band strip and the zoom button on it grow with the
    zoom; the header row keeps its size, anchored to the top, the product icon to the left and the
    group selectors and logo to the right edge.

    At 1.0 the window is 400 × 120 and at 1.5 600 × 170; larger factors, which only a loaded state
    gives, follow the same rules, and there the read-out overlaps the top of the strip.
*/
struct EditorLayout
{
    /** One selector for each link group. */
    static constexpr int numGroupSelectors = zenvar::numLinkGroups;

    //==============================================================================
    /** The window size at zoom factor z, limited as by `zenvar::limitZoomFactor`: (int) (400 · z) wide,
        120 high at 1 and (int) roundf (120 · z - 10.5) high above 1. [any thread] */
    static juce::Point<int> getWindowSize (float zoomFactor) noexcept;

    /** The point height of the font of the read-out and the band letters at a zoom factor,
        limited as by `zenvar::limitZoomFactor`: 10.5 · z. [any thread] */
    static float getLabelPointHeight (float zoomFactor) noexcept;

    /** The width in pixels of each read-out's box at a zoom factor, limited as by
        `zenvar::limitZoomFactor`: 30 · z. [any thread] */
    static float getReadOutBoxWidth (float zoomFactor) noexcept;

    /** The children's bounds for a window `windowWidth` pixels wide at a zoom factor, limited as
        by `zenvar::limitZoomFactor`. [any thread] */
    static EditorLayout forWindow (int windowWidth, float zoomFactor) noexcept;

    //==============================================================================
    juce::Rectangle<int> productIcon;
    std::array<juce::Rectangle<int>, numGroupSelectors> groupSelectors;
    juce::Rectangle<int> logoButton;
    juce::Rectangle<int> valueBar;
    juce::Rectangle<int> bandStrip;
    juce::Rectangle<int> zoomButton;
};
