/*
 * Builds the plug-in window from the band strip, value read-out, header images and group
 * selectors, and keeps them in step with the processor. The constructor seeds the controls from
 * the processor before it registers as their listener. It then applies the stored zoom and starts
 * a 16 ms timer. Each tick pulls spectrum, crossover, band-switch, display-density, zoom and
 * link-group changes from the processor. User actions flow the other way: slider and button
 * callbacks write parameters, `editorScale` and the link group straight into the processor.
 * `scaleFactor` is the only zoom state held locally, and `resized` and `applyScale` read it.
 */
#include "editor/ZenvarAudioProcessorEditor.h"

#include "editor/EditorColours.h"
#include "editor/EmbeddedResources.h"
#include "plugin/ProductInfo.h"
#include "engine/vector/ExactlyEqual.h"

#include <utility>

namespace
{
constexpr int timerIntervalMilliseconds = 16;
constexpr int groupSelectorRadioGroup = 1;
constexpr float logoOpacity = 0.4f;

/** Differs also when either side is NaN, so a NaN parameter is always handed to the strip. */
bool differs (float a, float b) noexcept
{
    return ! zenvar::exactlyEqual (a, b);
}
} // namespace

//==============================================================================
ZenvarAudioProcessorEditor::ZenvarAudioProcessorEditor (ZenvarAudioProcessor& processorToEdit, WebPageOpener openWebPageToUse)
    : juce::AudioProcessorEditor (processorToEdit)
    , audioProcessor (processorToEdit)
    , openWebPage (std::move (openWebPageToUse))
    , windowGradient (EditorColours::getWindowGradient())
{
    // The clamped value is what the window is built at. `followStoredZoomFactor` later compares
    // the clamped stored value against it.
    scaleFactor = zenvar::limitZoomFactor (audioProcessor.editorScale.load());

    const auto editorFont = juce::Font (createEditorTypeface());
    // The font is built at the unzoomed height here. `applyScale` at the end of the constructor
    // rescales it for the actual zoom, starting from the strip's current font.
    const auto labelFont = editorFont.withPointHeight (EditorLayout::getLabelPointHeight (zenvar::unzoomedFactor));

    logoButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoButton.addListener (this);
    addAndMakeVisible (logoButton);

    addAndMakeVisible (productIcon);

    valueBar.setFont (labelFont);
    addAndMakeVisible (valueBar);

    // The strip keeps a pointer to the read-out. `valueBar` is declared before `bandStrip`, so it
    // outlives the strip.
    bandStrip.setValueBar (&valueBar);
    bandStrip.setLabelFont (labelFont);

    for (int band = 0; band < ZenvarMultiSlider::numBands; ++band)
        bandStrip.setBandColour (band, EditorColours::getBandColour (band));

    // Set before the editor listens, so these notify nobody and write nothing back.
    for (int k = 0; k < zenvar::numCrossovers; ++k)
        bandStrip.setValue (k, audioProcessor.getParameterValue (k), true);

    // The band switches are seeded in the same way as the crossovers, also before the listener is
    // added.
    for (int band = 0; band < zenvar::numBands; ++band)
        bandStrip.setBandActive (band, zenvar::isBandSwitchOn (audioProcessor.getParameterValue (zenvar::firstBandSwitchIndex + band)), true);

    // The listener is added only now, so the seeding above cannot call back into this editor.
    bandStrip.addListener (this);
    addAndMakeVisible (bandStrip);

    buttonLookAndFeel.setButtonFont (editorFont);

    for (int i = 0; i < EditorLayout::numGroupSelectors; ++i)
    {
        auto& selector = groupButtons[(size_t) i];
        // Selector labels are 1-based, while link-group indices are 0-based.
        selector.setButtonText (juce::String (i + 1));
        selector.setLookAndFeel (&buttonLookAndFeel);
        selector.setRadioGroupId (groupSelectorRadioGroup);
        selector.addListener (this);
        addAndMakeVisible (selector);
    }

    // This lights the selector of the processor's current link group before the window first
    // appears.
    followLinkGroup();

    zoomButton.addListener (this);
    // The button is lit whenever the zoom is anything but exactly unzoomed. `dontSendNotification`
    // keeps this from reaching `buttonClicked` and toggling the zoom.
    zoomButton.setToggleState (! zenvar::exactlyEqual (scaleFactor, zenvar::unzoomedFactor), juce::dontSendNotification);
    addAndMakeVisible (zoomButton);

    loadImages();
    // `applyScale` calls `setSize`, which triggers `resized`, so every member above must already
    // be set up.
    applyScale (scaleFactor);

    // This records the density now, so the first tick reloads images only if the density has
    // actually changed.
    displayScale = (float) getPrimaryDisplayScale();
    startTimer (timerIntervalMilliseconds);
}

ZenvarAudioProcessorEditor::~ZenvarAudioProcessorEditor()
{
    // The timer is stopped first, so no tick can run against members that are being destroyed.
    stopTimer();
    bandStrip.removeListener (this);
}

void ZenvarAudioProcessorEditor::openInDefaultBrowser (const juce::String& address)
{
    juce::Process::openDocument (address, {});
}

//==============================================================================
void ZenvarAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.setGradientFill (windowGradient);
    g.fillAll();
}

void ZenvarAudioProcessorEditor::resized()
{
    // The header row is anchored to the current width, while the strip's parts scale with
    // `scaleFactor`.
    const auto layout = EditorLayout::forWindow (getWidth(), scaleFactor);

    productIcon.setBounds (layout.productIcon);

    for (int i = 0; i < EditorLayout::numGroupSelectors; ++i)
        groupButtons[(size_t) i].setBounds (layout.groupSelectors[(size_t) i]);

    logoButton.setBounds (layout.logoButton);
    bandStrip.setBounds (layout.bandStrip);
    valueBar.setBounds (layout.valueBar);
    zoomButton.setBounds (layout.zoomButton);
}

void ZenvarAudioProcessorEditor::applyScale (float factor)
{
    // `setSize` re-runs `resized`, which places the children using the `scaleFactor` already
    // stored.
    const auto size = EditorLayout::getWindowSize (factor);
    setSize (size.x, size.y);

    // The new font starts from the strip's current one, so the typeface is kept and only the point
    // height changes.
    const auto labelFont = bandStrip.getLabelFont().withPointHeight (EditorLayout::getLabelPointHeight (factor));
    bandStrip.setLabelFont (labelFont);
    valueBar.setFont (labelFont);
    valueBar.setBoxWidth (EditorLayout::getReadOutBoxWidth (factor));

    repaint();
}

void ZenvarAudioProcessorEditor::loadImages()
{
    // This is called again from `followDisplayScale` when the primary display's density changes.
    const auto logo = loadNamedImage ("vantorlogovit");
    // The images are not resized to fit but are rescaled with preserved proportions. All three
    // states use opacity 0.4. The overlay is clear when normal, black with alpha 0x33 on hover,
    // and opaque black when pressed. A hit-test alpha of 0 makes the whole bounds clickable.
    logoButton.setImages (false,
                          true,
                          true,
                          logo,
                          logoOpacity,
                          juce::Colour (0x00000000),
                          logo,
                          logoOpacity,
                          juce::Colour (0x33000000),
                          logo,
                          logoOpacity,
                          juce::Colour (0xff000000),
                          0.0f);

    productIcon.setImage (loadNamedImage ("zenvar_icon"));
    zoomButton.setImages (loadNamedImage ("zoom_in"), loadNamedImage ("zoom_out"));
}

//==============================================================================
void ZenvarAudioProcessorEditor::timerCallback()
{
    // Steps run in this order on every tick. Thumbs are moved before the zoom follows, so
    // `applyScale` lays out values that are already current.
    updateSpectrum();
    updateThumbs();
    updateBandSwitches();
    followDisplayScale();
    followStoredZoomFactor();
    followLinkGroup();
}

void ZenvarAudioProcessorEditor::updateSpectrum()
{
    // Also without a new frame: the levels then fall, and the strip repaints every tick so the
    // spectrum keeps moving.
    bandStrip.getFreqView().updateSpectrum (audioProcessor.takeLatestSpectrum(), audioProcessor.currentSampleRate.load());
    // The repaint is unconditional, so the strip redraws once per tick even when the thumbs are
    // unchanged.
    bandStrip.repaint();
}

void ZenvarAudioProcessorEditor::updateThumbs()
{
    // While the host is stopped, the strip's answer (a value it may have clamped) comes back
    // through multiSliderValueChanged, which corrects the parameter and pushes it to the group.
    const auto writeBack = ! audioProcessor.hostIsPlaying.load (std::memory_order_relaxed);

    for (int k = 0; k < zenvar::numCrossovers; ++k)
    {
        const auto value = audioProcessor.getParameterValue (k);

        // A differing value is held back while any thumb is being dragged (−1 means none), so
        // automation cannot fight the user's drag.
        if (differs (value, bandStrip.getValue (k)) && bandStrip.getDraggedThumb() == -1)
            bandStrip.setValue (k, value, writeBack);
    }
}

void ZenvarAudioProcessorEditor::updateBandSwitches()
{
    for (int band = 0; band < zenvar::numBands; ++band)
    {
        const auto isOn = zenvar::isBandSwitchOn (audioProcessor.getParameterValue (zenvar::firstBandSwitchIndex + band));

        // `setBandActive` is called only when the parameter's on/off state disagrees with the
        // strip's.
        if (isOn != bandStrip.isBandActive (band))
            bandStrip.setBandActive (band, isOn, false);
    }
}

void ZenvarAudioProcessorEditor::followDisplayScale()
{
    const auto primaryDisplayScale = (float) getPrimaryDisplayScale();

    // An exact comparison means any density change, however small, reloads the images.
    if (differs (primaryDisplayScale, displayScale))
    {
        displayScale = primaryDisplayScale;
        loadImages();
    }
}

void ZenvarAudioProcessorEditor::followStoredZoomFactor()
{
    // The stored factor changes when `toggleZoom` writes it or when a state load sets it. Clamping
    // keeps an out-of-range stored value from sizing the window.
    const auto storedZoomFactor = zenvar::limitZoomFactor (audioProcessor.editorScale.load());

    if (differs (storedZoomFactor, scaleFactor))
    {
        scaleFactor = storedZoomFactor;
        // `dontSendNotification` prevents this sync from re-entering `toggleZoom`.
        zoomButton.setToggleState (! zenvar::exactlyEqual (scaleFactor, zenvar::unzoomedFactor), juce::dontSendNotification);
        applyScale (scaleFactor);
    }
}

void ZenvarAudioProcessorEditor::followLinkGroup()
{
    // A state load or a host preset may have moved the instance. Lighting a selector of the radio
    // group darkens the others; without a notification nothing is clicked and nothing moves.
    const auto group = audioProcessor.linkGroup.load();

    // A group outside 0..numGroupSelectors − 1 lights nothing. A selector that is already lit is
    // left alone.
    if (juce::isPositiveAndBelow (group, EditorLayout::numGroupSelectors) && ! groupButtons[(size_t) group].getToggleState())
        groupButtons[(size_t) group].setToggleState (true, juce::dontSendNotification);
}

//==============================================================================
void ZenvarAudioProcessorEditor::multiSliderValueChanged (MultiSlider* slider, int thumbIndex)
{
    // Only crossover thumbs of this editor's own strip are handled. Any other index is ignored.
    if (slider != &bandStrip || ! isCrossoverIndex (thumbIndex))
        return;

    // This reads back the strip's value, which may be clamped, and sends it to the host and the
    // parameter's listeners.
    getCrossoverParameter (thumbIndex).setValueNotifyingHost (bandStrip.getValue (thumbIndex));

    if (! audioProcessor.hostIsPlaying.load (std::memory_order_relaxed))
        pushCrossoverToLinkGroup (thumbIndex);
}

void ZenvarAudioProcessorEditor::multiSliderDragStarted (MultiSlider* slider, int thumbIndex)
{
    // `beginChangeGesture` and `endChangeGesture` are paired on the same crossover index.
    if (slider == &bandStrip && isCrossoverIndex (thumbIndex))
        getCrossoverParameter (thumbIndex).beginChangeGesture();
}

void ZenvarAudioProcessorEditor::multiSliderDragEnded (MultiSlider* slider, int thumbIndex)
{
    if (slider == &bandStrip && isCrossoverIndex (thumbIndex))
        getCrossoverParameter (thumbIndex).endChangeGesture();
}

void ZenvarAudioProcessorEditor::bandActiveChanged (ZenvarMultiSlider* slider, int band)
{
    if (slider != &bandStrip || ! juce::isPositiveAndBelow (band, zenvar::numBands))
        return;

    // A band switch is written as exactly 1 or 0.
    getBandSwitchParameter (band).setValueNotifyingHost (bandStrip.isBandActive (band) ? 1.0f : 0.0f);
}

void ZenvarAudioProcessorEditor::pushCrossoverToLinkGroup (int crossoverIndex)
{
    // The value as the parameter stored it, which is what the audio path would push.
    const auto value = audioProcessor.getParameterValue (crossoverIndex);
    // The processor's pool is used to reach the other instances in the same link group.
    auto* pool = audioProcessor.processorPool;

    // The registry's copy of the list, not its snapshot walk: notifying takes the registry's lock,
    // which a writer may hold while it waits for snapshot readers to leave.
    for (auto* member : pool->getGroupMembers (audioProcessor.linkGroup.load()))
        if (audioProcessor.pushCrossoverInto (member, crossoverIndex, value))
            pool->notifyParameterPushed (member, crossoverIndex);
}

//==============================================================================
void ZenvarAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    // Each branch returns, so a click is handled by at most one of these branches.
    if (button == &logoButton)
    {
        // With an empty opener, clicking the logo does nothing.
        if (openWebPage != nullptr)
            openWebPage (zenvar::productWebPageAddress);

        return;
    }

    if (button == &zoomButton)
    {
        toggleZoom();
        return;
    }

    // Selectors are matched by address. Their index is the link group.
    for (int i = 0; i < EditorLayout::numGroupSelectors; ++i)
        if (button == &groupButtons[(size_t) i])
            selectLinkGroup (i);
}

void ZenvarAudioProcessorEditor::toggleZoom()
{
    // From the factor shown, not from the button, which the click has already flipped.
    scaleFactor = zenvar::exactlyEqual (scaleFactor, zenvar::unzoomedFactor) ? zenvar::zoomedInFactor : zenvar::unzoomedFactor;
    // Storing the value before the next tick means `followStoredZoomFactor` finds no difference
    // and does not rescale again.
    audioProcessor.editorScale = scaleFactor;
    applyScale (scaleFactor);
}

void ZenvarAudioProcessorEditor::selectLinkGroup (int group)
{
    // Clicking the selector of the current group does not move the instance.
    if (group != audioProcessor.linkGroup.load())
        audioProcessor.moveToLinkGroup (group);
}

//==============================================================================
juce::AudioParameterFloat& ZenvarAudioProcessorEditor::getCrossoverParameter (int crossoverIndex) const noexcept
{
    return audioProcessor.getParameterAt (crossoverIndex);
}

juce::AudioParameterFloat& ZenvarAudioProcessorEditor::getBandSwitchParameter (int band) const noexcept
{
    // Band switch parameters follow each other starting at `firstBandSwitchIndex`. For example,
    // band 2 is `firstBandSwitchIndex + 2`.
    return audioProcessor.getParameterAt (zenvar::firstBandSwitchIndex + band);
}

bool ZenvarAudioProcessorEditor::isCrossoverIndex (int index) noexcept
{
    // Crossover parameters are indices 0 to numCrossovers − 1.
    return juce::isPositiveAndBelow (index, zenvar::numCrossovers);
}
