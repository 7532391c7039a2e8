/*
 * Turns normalised crossover values into frequency text and lays the three read-outs out over
 * their thumbs. setValue stores a limited value and repaints. paint asks computePlacements for the
 * boxes: it truncates each box's left edge from its centre and marks neighbours that leave less
 * than one free pixel as colliding. Colliding read-outs are then drawn in the small font in
 * half-height boxes.
 */
#include "controls/ZenvarValueBar.h"

#include <cmath>

namespace
{
float limitToUnitRange (float value) noexcept
{
    // NaN fails the first comparison and reads as 0.
    return value >= 0.0f ? juce::jmin (value, 1.0f) : 0.0f;
}

juce::String wholeNumberText (float roundedValue)
{
    // Only a nonsense frequency gets near this limit; it keeps the conversion defined.
    constexpr float largestShown = 1.0e15f;
    return juce::String (static_cast<juce::int64> (juce::jlimit (-largestShown, largestShown, roundedValue)));
}
} // namespace

juce::String formatFrequency (float frequencyHz)
{
    if (std::isnan (frequencyHz))
        return {};

    if (frequencyHz >= 1000.0f)
    {
        const auto kilohertz = frequencyHz / 1000.0f;
        const auto nearest = std::round (kilohertz); // halves away from zero

        // Within a tenth of a whole kilohertz the decimal is dropped: 5040 Hz gives 5.04, which
        // rounds to 5 and shows 5K. 1320 Hz is 0.32 away and shows 1.3K.
        if (std::abs (nearest - kilohertz) < 0.1f)
            return wholeNumberText (nearest) + "K";

        return juce::String (static_cast<double> (kilohertz), 1) + "K";
    }

    // Below 1000, the hertz round to a whole number, so 999.6 already shows 1000.
    return wholeNumberText (std::round (frequencyHz));
}

juce::String formatCrossover (float normalisedValue)
{
    // The value is limited before conversion, so the conversion only ever sees 0..1.
    return formatFrequency (zenvar::normalisedToFrequency (limitToUnitRange (normalisedValue)));
}

//==============================================================================
ZenvarValueBar::ZenvarValueBar() = default;

ZenvarValueBar::~ZenvarValueBar() = default;

void ZenvarValueBar::setValue (int index, float normalisedValue)
{
    jassert (juce::isPositiveAndBelow (index, numReadOuts));

    if (!juce::isPositiveAndBelow (index, numReadOuts))
        return;

    values[static_cast<size_t> (index)] = limitToUnitRange (normalisedValue);
    repaint();
}

float ZenvarValueBar::getValue (int index) const noexcept
{
    if (!juce::isPositiveAndBelow (index, numReadOuts))
        return 0.0f;

    return values[static_cast<size_t> (index)];
}

void ZenvarValueBar::setFont (const juce::Font& newFont)
{
    font = newFont;
    // The small font is derived only here, from the font passed in.
    smallFont = newFont.withPointHeight (newFont.getHeightInPoints() * smallFontScale);
}

void ZenvarValueBar::setBoxWidth (float newBoxWidthInPixels)
{
    // Keeps the integer box width defined whatever the caller passes.
    constexpr float widestBox = 65536.0f;
    boxWidth = newBoxWidthInPixels >= 0.0f ? juce::jmin (newBoxWidthInPixels, widestBox) : 0.0f;
}

ZenvarValueBar::Placement ZenvarValueBar::getPlacement (int index) const
{
    if (!juce::isPositiveAndBelow (index, numReadOuts))
        return {};

    // All three placements are computed on each call, because a read-out's collision depends on
    // its neighbours.
    return computePlacements()[static_cast<size_t> (index)];
}

std::array<ZenvarValueBar::Placement, ZenvarValueBar::numReadOuts> ZenvarValueBar::computePlacements() const
{
    const auto boxWidthInt = static_cast<int> (boxWidth);
    const auto boxWidthFloat = static_cast<float> (boxWidthInt);
    const auto halfBox = boxWidthFloat * 0.5f;
    const auto barWidth = static_cast<float> (getWidth());
    const auto barHeight = getHeight();
    // With an odd height such as 21, both half boxes are 10 high and the bottom row stays empty.
    const auto halfHeight = static_cast<int> (static_cast<float> (barHeight) * 0.5f);

    std::array<int, numReadOuts> left {};
    std::array<float, numReadOuts> unroundedLeft {};

    for (size_t k = 0; k < numReadOuts; ++k)
    {
        const auto centre = values[k] * barWidth;
        // The left edge is truncated toward zero from the exact centre minus half the whole-pixel
        // box width.
        left[k] = static_cast<int> (static_cast<double> (centre) - boxWidthInt * 0.5);
        unroundedLeft[k] = centre - halfBox;
    }

    // Each test takes the truncated edge of the read-out being placed and the unrounded edge of
    // its neighbour, so the tests are deliberately not symmetric.
    const auto tooClose = [boxWidthFloat] (float gap)
    { return gap - boxWidthFloat < 1.0f; };

    // With a 30-pixel box and centres 100 and 130, the gap minus the box is 0, below one pixel, so
    // both collide. Centres 100 and 200 leave 70, and neither does. The middle read-out collides
    // if either neighbour is too close.
    const std::array<bool, numReadOuts> collides {
        tooClose (unroundedLeft[1] - static_cast<float> (left[0])),
        tooClose (unroundedLeft[2] - static_cast<float> (left[1]))
            || tooClose (static_cast<float> (left[1]) - unroundedLeft[0]),
        tooClose (static_cast<float> (left[2]) - unroundedLeft[1])
    };

    std::array<Placement, numReadOuts> placements;

    for (size_t k = 0; k < numReadOuts; ++k)
    {
        placements[k].collides = collides[k];

        if (!collides[k])
            placements[k].box = { left[k], 0, boxWidthInt, barHeight };
        else if (k == 1)
            placements[k].box = { left[k], halfHeight, boxWidthInt, halfHeight };
        else
            placements[k].box = { left[k], 0, boxWidthInt, halfHeight };
    }

    return placements;
}

void ZenvarValueBar::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);

    const auto placements = computePlacements();

    for (size_t k = 0; k < numReadOuts; ++k)
    {
        // Colliding read-outs switch to the small font. Text that does not fit its box is
        // shortened with an ellipsis.
        g.setFont (placements[k].collides ? smallFont : font);
        g.drawText (formatCrossover (values[k]),
                    placements[k].box,
                    juce::Justification::centred,
                    true);
    }
}
