/*
 * Computes the editor window's size and its children's bounds from a window width and a zoom
 * factor, using fixed pixel constants and no stored state. Each function first clamps the factor
 * with `zenvar::limitZoomFactor`. Zoomed sizes and offsets are truncated toward zero by `scaled`.
 * The header row uses fixed offsets from the window's left or right edge, while the read-out, band
 * strip and zoom button are placed from scaled values.
 */
#include "editor/EditorLayout.h"

#include <cmath>

namespace
{
constexpr int baseWidth = 400;
constexpr int baseHeight = 120;

/** Above zoom 1 the window loses this much height against a plain scaling of 120. */
constexpr float zoomedHeightReduction = 10.5f;

constexpr float labelPointHeightAtZoomOne = 10.5f;
constexpr float readOutBoxWidthAtZoomOne = 30.0f;

constexpr int selectorSize = 16;
constexpr int selectorSpacing = 21;
// The first selector's left edge is this far from the window's right edge. At width 400 the first
// one spans x 186..202 and the next starts 21 pixels later.
constexpr int firstSelectorFromRight = 214;
constexpr int zoomButtonSize = 15;
constexpr int zoomButtonInsetFromStripEdges = 18;

int scaled (float pixelsAtZoomOne, float zoomFactor) noexcept
{
    // The cast truncates toward zero. For example, 390 · 1.5 gives 585 and 5 · 1.5 = 7.5 gives 7.
    return static_cast<int> (pixelsAtZoomOne * zoomFactor);
}
} // namespace

juce::Point<int> EditorLayout::getWindowSize (float zoomFactor) noexcept
{
    zoomFactor = zenvar::limitZoomFactor (zoomFactor);
    const auto width = scaled ((float) baseWidth, zoomFactor);

    // At or below the unzoomed factor only the width scales and the height stays at baseHeight.
    if (zoomFactor <= zenvar::unzoomedFactor)
        return { width, baseHeight };

    // std::round rounds halves away from zero, and the float overload keeps single precision.
    return { width, static_cast<int> (std::round ((float) baseHeight * zoomFactor - zoomedHeightReduction)) };
}

float EditorLayout::getLabelPointHeight (float zoomFactor) noexcept
{
    return labelPointHeightAtZoomOne * zenvar::limitZoomFactor (zoomFactor);
}

float EditorLayout::getReadOutBoxWidth (float zoomFactor) noexcept
{
    return readOutBoxWidthAtZoomOne * zenvar::limitZoomFactor (zoomFactor);
}

EditorLayout EditorLayout::forWindow (int windowWidth, float zoomFactor) noexcept
{
    zoomFactor = zenvar::limitZoomFactor (zoomFactor);
    const auto isZoomedIn = zoomFactor > zenvar::unzoomedFactor;
    EditorLayout layout;

    layout.productIcon = { 4, 8, 79, 17 };

    for (int i = 0; i < numGroupSelectors; ++i)
        layout.groupSelectors[(size_t) i] = { windowWidth - firstSelectorFromRight + selectorSpacing * i, 9, selectorSize, selectorSize };

    // The logo is anchored to the right edge and does not scale. At width 400 it spans x 354..393.
    layout.logoButton = { windowWidth - 46, 13, 39, 8 };

    const auto left = scaled (5.0f, zoomFactor);
    const auto width = scaled (390.0f, zoomFactor);
    // At 1.0 this gives {5, 27, 390, 16}. At 1.5 it gives {7, 30, 585, 24}.
    layout.valueBar = { left, isZoomedIn ? 30 : 27, width, scaled (16.0f, zoomFactor) };
    layout.bandStrip = { left, isZoomedIn ? 54 : 43, width, scaled (72.0f, zoomFactor) };

    // The zoom button sits 18 pixels in from the strip's right and bottom edges. At 1.0 the strip
    // is {5, 43, 390, 72}, so the button lands at (377, 97).
    layout.zoomButton = { layout.bandStrip.getRight() - zoomButtonInsetFromStripEdges,
                          layout.bandStrip.getBottom() - zoomButtonInsetFromStripEdges,
                          zoomButtonSize,
                          zoomButtonSize };
    return layout;
}
