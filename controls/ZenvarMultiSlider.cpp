/*
 * Turns the generic multi-thumb slider into the four-band crossover strip, in which each band is
 * also a switch that is pressed on mouse-down and flipped on mouse-up. A band's shown colour comes
 * from its switch state and its stored on-colour. Thumb moves reach the linked read-out through
 * the thumbMoved hook. Painting stacks a shaded background, the spectrum, the half-transparent
 * bands with letters, then the thumbs and outline, all inside a rounded clip.
 */
#include "controls/ZenvarMultiSlider.h"

#include "controls/ZenvarValueBar.h"

#include <utility>

namespace
{
constexpr int numCrossoverThumbs = zenvar::numCrossovers;
constexpr float cornerSize = 4.5f;
constexpr float pressDarkening = 0.05f;
constexpr int letterAreaHeight = 20;
constexpr float thumbDotDiameter = 7.0f;
} // namespace

// The on-colours start as the base class's alternating segment colours, so the bands show blue and
// grey until setBandColour is called for each one.
ZenvarMultiSlider::ZenvarMultiSlider()
    : MultiSlider (numCrossoverThumbs)
    , backgroundGradient (juce::Colour (0xff000000), 195.0f, 0.0f, juce::Colour (0x00000000), 195.0f, 72.0f, false)
{
    for (int band = 0; band < numBands; ++band)
        activeColours[static_cast<size_t> (band)] = getSegmentColour (band);

    // Set last, so the thumbs keep their even spread from construction.
    setMinimumDistance (1.0f / 26.0f);
}

ZenvarMultiSlider::~ZenvarMultiSlider() = default;

//==============================================================================
void ZenvarMultiSlider::setBandActive (int band, bool active, bool sendNotification)
{
    jassert (juce::isPositiveAndBelow (band, numBands));

    if (!juce::isPositiveAndBelow (band, numBands) || bandActive[static_cast<size_t> (band)] == active)
        return;

    bandActive[static_cast<size_t> (band)] = active;
    // The band is recoloured through getBaseColour: switching it off shows the shared grey, and
    // switching it on restores the stored on-colour.
    setSegmentColour (band, getBaseColour (band));

    if (sendNotification)
        notifyBandActiveChanged (band);
}

bool ZenvarMultiSlider::isBandActive (int band) const noexcept
{
    if (!juce::isPositiveAndBelow (band, numBands))
        return false;

    return bandActive[static_cast<size_t> (band)];
}

void ZenvarMultiSlider::setBandColour (int band, juce::Colour newColour)
{
    jassert (juce::isPositiveAndBelow (band, numBands));

    if (!juce::isPositiveAndBelow (band, numBands))
        return;

    // The new colour replaces the segment even while the band is off. The grey only returns at the
    // next switch change.
    setSegmentColour (band, newColour);
    activeColours[static_cast<size_t> (band)] = newColour;
}

void ZenvarMultiSlider::setValueBar (ZenvarValueBar* newValueBar)
{
    valueBar = newValueBar;

    // Without this push a read-out would show 20 Hz until its thumb next moves.
    if (valueBar != nullptr)
        for (int i = 0; i < getNumThumbs(); ++i)
            valueBar->setValue (i, getValue (i));
}

void ZenvarMultiSlider::setLabelFont (const juce::Font& newFont)
{
    labelFont = newFont;
}

juce::Rectangle<int> ZenvarMultiSlider::getBandArea (int band) const noexcept
{
    if (!juce::isPositiveAndBelow (band, numBands))
        return {};

    const auto width = static_cast<float> (getWidth());
    const auto lowerEdge = band > 0 ? getValue (band - 1) : 0.0f;
    const auto upperEdge = band < numBands - 1 ? getValue (band) : 1.0f;

    // With width 390 and thumbs at 0.25 and 0.5, band 1 starts at 97 (97.5 truncated) and is 97
    // wide. Band 2 starts at 195, so a press at x 194 hits no band.
    const auto left = band > 0 ? static_cast<int> (lowerEdge * width) : 0;
    return { left, 0, static_cast<int> ((upperEdge - lowerEdge) * width), getHeight() };
}

//==============================================================================
void ZenvarMultiSlider::mouseDown (const juce::MouseEvent& event)
{
    // This is read before the base handler, which clears the grabbed thumb and may grab a new one.
    const auto thumbBeforePress = getDraggedThumb();
    const juce::Component::BailOutChecker checker (this);

    MultiSlider::mouseDown (event);

    // A drag-started listener may delete the strip inside the base handler, and the checker stops
    // any further member access.
    if (checker.shouldBailOut())
        return;

    // A press that grabs a thumb never presses a band.
    if (getDraggedThumb() != -1 && getDraggedThumb() != thumbBeforePress)
        return;

    const juce::Point<int> pressPosition { event.getMouseDownX(), event.getMouseDownY() };

    for (int band = 0; band < numBands; ++band)
    {
        if (getBandArea (band).contains (pressPosition))
        {
            pressedBand = band;
            // The darkening lasts until release, when the toggle recolours the band from
            // getBaseColour.
            setSegmentColour (band, getBaseColour (band).darker (pressDarkening));
            return;
        }
    }
}

void ZenvarMultiSlider::mouseUp (const juce::MouseEvent& event)
{
    const juce::Component::BailOutChecker checker (this);

    MultiSlider::mouseUp (event);

    // The base release may notify drag-end listeners that delete the strip, so pressedBand is only
    // read after the checker passes.
    if (checker.shouldBailOut() || pressedBand == -1)
        return;

    // The switch flips on release wherever the pointer is by then.
    const auto band = std::exchange (pressedBand, -1);
    // pressedBand is cleared first, so a re-entrant handler cannot toggle again. A toggle always
    // changes the state, so setBandActive recolours the band, which drops the darkening, and
    // notifies.
    setBandActive (band, !isBandActive (band), true);
}

void ZenvarMultiSlider::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    // Twice as tall as the strip, so the spectrum's centre line lies on the strip's bottom edge.
    freqView.setBounds (0, 0, width, 2 * height);

    juce::Path outline;
    outline.addRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), cornerSize);
    g.reduceClipRegion (outline);

    g.fillAll (juce::Colours::white);
    g.setGradientFill (backgroundGradient);
    g.setOpacity (0.2f);
    // The gradient runs from opaque black at the top to transparent at 72 pixels. At 20 % opacity
    // over white, it shades the upper strip grey.
    g.fillAll();
    g.setOpacity (1.0f);

    g.setColour (juce::Colours::black);
    freqView.paint (g);

    // Bands and letters are composited together at half opacity, so the spectrum shows through
    // both.
    g.beginTransparencyLayer (0.5f);
    paintBandsAndLetters (g);
    g.endTransparencyLayer();

    paintThumbs (g);

    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), cornerSize, 1.0f);
}

void ZenvarMultiSlider::thumbMoved (int index, float newValue)
{
    // This hook is called for every stored value, pushed neighbours included, before any listener
    // hears of the change.
    if (valueBar != nullptr)
        valueBar->setValue (index, newValue);
}

//==============================================================================
juce::Colour ZenvarMultiSlider::getBaseColour (int band) const noexcept
{
    return bandActive[static_cast<size_t> (band)] ? activeColours[static_cast<size_t> (band)] : inactiveColour;
}

void ZenvarMultiSlider::notifyBandActiveChanged (int band)
{
    // Band listeners run first to last over the list as it stood before the first call. One that
    // was removed in the meantime is skipped: it may already be deleted.
    auto& liveListeners = getListenerList();
    const auto listenersBefore = liveListeners.getListeners();
    const juce::Component::BailOutChecker checker (this);

    for (int i = 0; i < liveListeners.size(); ++i)
    {
        // Past the snapshot's end, juce::Array's index operator gives null, so listeners added
        // during the walk are skipped.
        auto* listener = listenersBefore[i];

        if (listener == nullptr || !liveListeners.contains (listener))
            continue;

        // Only listeners of the derived Listener type hear band switches. Plain slider listeners
        // are passed over.
        if (auto* bandListener = dynamic_cast<Listener*> (listener))
        {
            bandListener->bandActiveChanged (this, band);

            if (checker.shouldBailOut())
                return;
        }
    }
}

void ZenvarMultiSlider::paintBandsAndLetters (juce::Graphics& g)
{
    MultiSlider::paint (g);

    g.setFont (labelFont);
    g.setColour (juce::Colours::white);

    for (int band = 0; band < numBands; ++band)
    {
        const auto area = getBandArea (band);
        // Each letter sits in the top 20 pixels of its band and is shortened with an ellipsis when
        // the band is too narrow.
        g.drawText (juce::String (bandLabels[static_cast<size_t> (band)]),
                    area.getX(),
                    0,
                    area.getWidth(),
                    letterAreaHeight,
                    juce::Justification::centred,
                    true);
    }
}

void ZenvarMultiSlider::paintThumbs (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    const auto dotRadius = thumbDotDiameter * 0.5f;

    g.setColour (juce::Colours::white);

    for (int i = 0; i < getNumThumbs(); ++i)
    {
        // The position is truncated to a whole pixel, as the base paint truncates segment edges,
        // so each line falls on a band border.
        const auto x = static_cast<float> (static_cast<int> (getValue (i) * width));

        // A one-pixel hairline leaning by one pixel over the strip's height.
        g.drawLine (x - 0.5f, 0.0f, x + 0.5f, height);
        g.fillEllipse (x - dotRadius, height * 0.5f - dotRadius, thumbDotDiameter, thumbDotDiameter);
    }
}
