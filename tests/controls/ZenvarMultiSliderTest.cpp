/*
 * Tests the crossover band strip: thumb limits and pushing, mirroring of thumb values into the
 * linked read-out, band switching by press and release, listener order, and painting. Each test
 * starts from the fixture, a 390 x 72 strip with four band colours, a linked ZenvarValueBar and
 * one RecordingListener. Tests drive the strip through its setters or a SyntheticMouse bound to
 * it. They then compare the shared log, the reported values and colours, or pixels of a painted
 * image. All listeners write to the same log, so one expected vector checks the order of calls
 * across listeners as well as their content.
 */
#include "controls/ZenvarMultiSlider.h"
#include "controls/ZenvarValueBar.h"
#include "engine/parameters/CrossoverParameters.h"
#include "support/PaintedImage.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using zenvar::test::coloursClose;
using zenvar::test::paintToImage;
using zenvar::test::paintWith;
using zenvar::test::SyntheticMouse;
using Log = std::vector<std::string>;

// Indexed by band 0 to 3. Painted pixels and getSegmentColour are compared against these exactly,
// so a change here must be matched by the strip's expected output.
const juce::Colour bandColours[] = { juce::Colour (0xffd0011b), juce::Colour (0xff7ed321), juce::Colour (0xff4990e2), juce::Colour (0xfffe8712) };
// The colour getSegmentColour reports for a band that has been switched off, as the tests below
// expect.
const juce::Colour switchedOffGrey (0xff747474);

/** Hears thumbs and bands alike and logs them in order, tagged with its name. */
class RecordingListener : public ZenvarMultiSlider::Listener
{
public:
    // Only a reference to the log is kept, so the log must outlive the listener. An empty name
    // gives untagged entries such as "changed 0".
    RecordingListener (Log& logToWrite, std::string nameInLog = {})
        : log (logToWrite)
        , name (std::move (nameInLog))
    {
    }

    // Each callback becomes one log entry, so thumb and band events from this listener land in a
    // single ordered sequence.
    void multiSliderValueChanged (MultiSlider*, int thumb) override { record ("changed", thumb); }
    void multiSliderDragStarted (MultiSlider*, int thumb) override { record ("started", thumb); }
    void multiSliderDragEnded (MultiSlider*, int thumb) override { record ("ended", thumb); }
    void bandActiveChanged (ZenvarMultiSlider*, int band) override { record ("band", band); }

    Log& log;

private:
    void record (const std::string& what, int index)
    {
        // For example, name "second" and band 3 give "second band 3", while an empty name gives
        // just "band 3".
        log.push_back ((name.empty() ? "" : name + " ") + what + " " + std::to_string (index));
    }

    std::string name;
};

/** The band strip as the editor sets it up at scale 1: 390 x 72, coloured bands, a read-out. */
struct BandStripFixture : public testing::Test
{
    // At 390 columns the default thumbs sit at x = 97, 195 and 292, the band borders that the
    // mouse and pixel tests below rely on.
    BandStripFixture()
    {
        strip.setSize (390, 72);
        strip.setValueBar (&valueBar);

        for (int band = 0; band < 4; ++band)
            strip.setBandColour (band, bandColours[band]);

        strip.addListener (&listener);
    }

    // Members are built in declaration order and destroyed in reverse. The read-out therefore
    // exists before the strip links to it and outlives it, the log exists before the listener
    // binds to it, and the mouse is built after the strip it drives.
    ZenvarValueBar valueBar;
    ZenvarMultiSlider strip;
    Log log;
    RecordingListener listener { log };
    SyntheticMouse mouse { strip };
};

// Mixes each colour channel linearly and returns an opaque colour with the alpha dropped. For
// example, a background channel of 200, a layer channel of 100 and opacity 0.5 give 200 + (100 -
// 200) * 0.5 = 150.
juce::Colour blend (juce::Colour background, juce::Colour layer, float layerOpacity)
{
    const auto mix = [layerOpacity] (juce::uint8 b, juce::uint8 l)
    {
        return static_cast<juce::uint8> (juce::roundToInt ((float) b + ((float) l - (float) b) * layerOpacity));
    };

    return juce::Colour (mix (background.getRed(), layer.getRed()), mix (background.getGreen(), layer.getGreen()), mix (background.getBlue(), layer.getBlue()));
}
} // namespace

// Thumb k is held within [(k + 1) / 26, (k + 23) / 26], which leaves room for one 26th between
// neighbours at either end. The table also checks the matching frequencies to within 0.01 Hz.
TEST_F (BandStripFixture, KeepsThumbsWithinTheirRangesAtASpacingOfOneTwentySixth)
{
    struct Case
    {
        int thumb;
        float lowestValue;
        float highestValue;
        float lowestHz;
        float highestHz;
    };

    const Case cases[] = {
        { 0, 1.0f / 26.0f, 23.0f / 26.0f, 49.56f, 15655.24f },
        { 1, 2.0f / 26.0f, 24.0f / 26.0f, 138.22f, 17044.38f },
        { 2, 3.0f / 26.0f, 25.0f / 26.0f, 286.01f, 18492.63f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.thumb);
        // A new strip per case keeps thumbs pushed in an earlier case from shifting this case's
        // limits.
        ZenvarMultiSlider fresh;

        fresh.setValue (c.thumb, 0.0f, true);
        EXPECT_FLOAT_EQ (fresh.getValue (c.thumb), c.lowestValue);
        EXPECT_NEAR (zenvar::normalisedToFrequency (fresh.getValue (c.thumb)), c.lowestHz, 0.01f);

        fresh.setValue (c.thumb, 1.0f, true);
        EXPECT_FLOAT_EQ (fresh.getValue (c.thumb), c.highestValue);
        EXPECT_NEAR (zenvar::normalisedToFrequency (fresh.getValue (c.thumb)), c.highestHz, 0.01f);
    }
}

TEST_F (BandStripFixture, AClampedThumbPushesItsNeighbourAndReportsItFirst)
{
    // Passing false sets the value without calling listeners, which the empty log confirms.
    strip.setValue (0, 0.1f, false);
    ASSERT_TRUE (log.empty());

    // Thumb 1 is clamped up from 0.05 to its minimum of 2/26, about 0.077. Thumb 0, at 0.1, now
    // lies above that, so it is pushed down to 1/26. The log shows the pushed thumb is reported
    // before the thumb that was set, and thumb 2 keeps 0.75 untouched.
    strip.setValue (1, 0.05f, true);

    EXPECT_FLOAT_EQ (strip.getValue (1), 2.0f / 26.0f);
    EXPECT_FLOAT_EQ (strip.getValue (0), 1.0f / 26.0f);
    EXPECT_EQ (strip.getValue (2), 0.75f);
    EXPECT_EQ (log, (Log { "changed 0", "changed 1" }));
}

TEST_F (BandStripFixture, DraggingTheFirstThumbPushesTheOthersUntilTheLastReachesItsLimit)
{
    // Thumb 0 rests at x = 97 on the 390-column strip, so this press grabs it. The drag then moves
    // right in 10-pixel steps to the strip's right edge.
    mouse.press (97.0f, 36.0f);

    for (int x = 110; x <= 390; x += 10)
        mouse.dragTo (static_cast<float> (x), 36.0f);

    // Each thumb ahead was pushed until thumb 2 hit its upper limit of 25/26. That stops thumb 0
    // at 23/26, two 26ths below it.
    EXPECT_FLOAT_EQ (strip.getValue (0), 23.0f / 26.0f);
    EXPECT_FLOAT_EQ (strip.getValue (1), 24.0f / 26.0f);
    EXPECT_FLOAT_EQ (strip.getValue (2), 25.0f / 26.0f);

    // Held at its limit, the dragged thumb reports the same value again on further movement.
    log.clear();
    mouse.dragTo (395.0f, 36.0f);
    EXPECT_EQ (log, (Log { "changed 0" }));
    EXPECT_FLOAT_EQ (strip.getValue (0), 23.0f / 26.0f);

    mouse.release();
    EXPECT_EQ (log.back(), "ended 0");
}

// Linking in the fixture already copied the values, and a later setValue, even without
// notification, keeps the read-out in step.
TEST_F (BandStripFixture, ThumbValuesAreMirroredIntoTheReadOut)
{
    // Linking the read-out shows the thumbs' values at once, not 20 Hz.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (valueBar.getValue (k), strip.getValue (k));

    strip.setValue (0, 0.85f, false);

    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (valueBar.getValue (k), strip.getValue (k)) << "read-out " << k;

    // Once unlinked, the read-out keeps its old value, so read-out 2 no longer matches thumb 2.
    strip.setValueBar (nullptr);
    strip.setValue (2, 0.99f, false);
    EXPECT_NE (valueBar.getValue (2), strip.getValue (2));
}

// Band 1 spans x = 97 to 194, so a press at x = 150 lands inside it. While pressed, the band shows
// a darker colour but keeps its state and sends nothing. The release then flips the band and sends
// one band notification.
TEST_F (BandStripFixture, APressOnABandDarkensItAndItsReleaseFlipsTheSwitch)
{
    struct Case
    {
        const char* what;
        bool bandOnBeforeClick;
        juce::Colour shownWhilePressed;
        juce::Colour shownAfterRelease;
    };

    const Case cases[] = {
        { "switched on", true, juce::Colour (0xff78c81f), switchedOffGrey },
        { "switched off", false, juce::Colour (0xff6e6e6e), bandColours[1] },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Passing false sets the starting state silently. The log is still cleared, so the
        // previous case's band notification does not carry over.
        strip.setBandActive (1, c.bandOnBeforeClick, false);
        log.clear();

        mouse.press (150.0f, 40.0f);
        EXPECT_EQ (strip.getSegmentColour (1), c.shownWhilePressed);
        EXPECT_EQ (strip.isBandActive (1), c.bandOnBeforeClick);
        EXPECT_TRUE (log.empty());

        // The switch flips on release wherever the pointer has gone.
        mouse.dragTo (380.0f, 200.0f);
        mouse.release();

        EXPECT_EQ (strip.isBandActive (1), !c.bandOnBeforeClick);
        EXPECT_EQ (strip.getSegmentColour (1), c.shownAfterRelease);
        EXPECT_EQ (log, (Log { "band 1" }));
        // The band click leaves the thumbs alone.
        EXPECT_EQ (strip.getValue (2), 0.75f);
    }
}

TEST_F (BandStripFixture, APressThatGrabsAThumbOnABandBorderNeverPressesABand)
{
    // x = 199 is 4 pixels from thumb 1 at x = 195, so the press grabs the thumb. Neither
    // neighbouring band takes the pressed colour, and only drag start and end are logged.
    mouse.press (199.0f, 40.0f);
    EXPECT_EQ (strip.getDraggedThumb(), 1);
    EXPECT_EQ (strip.getSegmentColour (1), bandColours[1]);
    EXPECT_EQ (strip.getSegmentColour (2), bandColours[2]);
    mouse.release();

    EXPECT_EQ (log, (Log { "started 1", "ended 1" }));

    for (int band = 0; band < 4; ++band)
        EXPECT_TRUE (strip.isBandActive (band));
}

TEST_F (BandStripFixture, SettingABandToItsCurrentStateNotifiesNobody)
{
    // Band 2 is already on, so this call changes nothing and notifies no one, even though
    // notification was asked for.
    strip.setBandActive (2, true, true);
    strip.setBandActive (2, false, false);
    // The band is now off after the silent call above, so repeating "off" with notification is
    // again no change. The grey colour shows the silent switch did take effect.
    strip.setBandActive (2, false, true);

    EXPECT_TRUE (log.empty());
    EXPECT_EQ (strip.getSegmentColour (2), switchedOffGrey);
}

// Listeners are called in the order they were added: the fixture's listener, then "second". A
// listener of the base MultiSlider::Listener type is accepted, but band changes skip it.
TEST_F (BandStripFixture, BandListenersRunFirstToLastAndThumbOnlyListenersAreSkipped)
{
    struct ThumbOnlyListener : public MultiSlider::Listener
    {
        int calls = 0;
        void multiSliderValueChanged (MultiSlider*, int) override { ++calls; }
    };

    ThumbOnlyListener thumbOnly;
    RecordingListener second (log, "second");
    strip.addListener (&thumbOnly);
    strip.addListener (&second);

    strip.setBandActive (3, false, true);

    EXPECT_EQ (log, (Log { "band 3", "second band 3" }));
    EXPECT_EQ (thumbOnly.calls, 0);
}

// During a notification the reshuffler removes a listener that would otherwise run after it and
// adds a new one. Neither is called in this round, so only the fixture's listener and the
// reshuffler are logged.
TEST_F (BandStripFixture, BandListenersAddedOrRemovedDuringANotificationAreNotCalled)
{
    struct ReshufflingListener : public RecordingListener
    {
        using RecordingListener::RecordingListener;
        ZenvarMultiSlider* strip = nullptr;
        ZenvarMultiSlider::Listener* toRemove = nullptr;
        ZenvarMultiSlider::Listener* toAdd = nullptr;

        void bandActiveChanged (ZenvarMultiSlider* slider, int band) override
        {
            RecordingListener::bandActiveChanged (slider, band);
            strip->removeListener (toRemove);
            strip->addListener (toAdd);
        }
    };

    ReshufflingListener reshuffler (log, "reshuffler");
    RecordingListener removed (log, "removed");
    RecordingListener added (log, "added");
    reshuffler.strip = &strip;
    reshuffler.toRemove = &removed;
    reshuffler.toAdd = &added;
    strip.addListener (&reshuffler);
    strip.addListener (&removed);

    strip.setBandActive (0, false, true);

    EXPECT_EQ (log, (Log { "band 0", "reshuffler band 0" }));
}

TEST_F (BandStripFixture, ANewColourShowsAtOnceOnASwitchedOffBand)
{
    // Setting a colour on a switched-off band shows that colour at once without switching the band
    // on. Switching it on and off again brings back the grey.
    strip.setBandActive (3, false, false);
    strip.setBandColour (3, juce::Colours::yellow);

    EXPECT_EQ (strip.getSegmentColour (3), juce::Colours::yellow);
    EXPECT_FALSE (strip.isBandActive (3));

    strip.setBandActive (3, true, false);
    strip.setBandActive (3, false, false);
    EXPECT_EQ (strip.getSegmentColour (3), switchedOffGrey);
}

TEST_F (BandStripFixture, BandIndicesOutOfRangeAreIgnored)
{
    // Indices 4, -1 and 7 lie outside bands 0 to 3. They cause no notification, read as inactive,
    // and give an empty area.
    strip.setBandActive (4, false, true);
    strip.setBandActive (-1, false, true);
    strip.setBandColour (7, juce::Colours::yellow);

    EXPECT_TRUE (log.empty());
    EXPECT_FALSE (strip.isBandActive (4));
    EXPECT_TRUE (strip.getBandArea (-1).isEmpty());
}

TEST_F (BandStripFixture, FillsTheBandsBetweenTheThumbs)
{
    // The qualified call runs MultiSlider's paint without virtual dispatch, so the image shows the
    // base class's solid band fills.
    const auto image = paintWith (390, 72, [this] (juce::Graphics& g)
                                  { strip.MultiSlider::paint (g); });

    struct Pixel
    {
        int x;
        int band;
    };

    // Bands (0, 0, 97, h), (97, 0, 98, h), (195, 0, 97, h), (292, 0, 98, h).
    const Pixel pixels[] = { { 0, 0 }, { 96, 0 }, { 97, 1 }, { 194, 1 }, { 195, 2 }, { 291, 2 }, { 292, 3 }, { 389, 3 } };

    for (const auto& p : pixels)
        for (const auto y : { 0, 71 })
            EXPECT_EQ (image.getPixelAt (p.x, y), bandColours[p.band]) << p.x << ", " << y;

    // The band areas start at the same columns as the fills but each span 97 columns, while the
    // painted fills of bands 1 and 3 cover 98.
    const juce::Rectangle<int> expectedAreas[] = { { 0, 0, 97, 72 }, { 97, 0, 97, 72 }, { 195, 0, 97, 72 }, { 292, 0, 97, 72 } };

    for (int band = 0; band < 4; ++band)
        EXPECT_EQ (strip.getBandArea (band), expectedAreas[band]) << "band " << band;
}

TEST_F (BandStripFixture, PaintsHalfOpaqueBandsOverTheBackdropWithThumbsAndRoundedCorners)
{
    // A full paint through the strip's own paint, for comparison with the solid base-class fill
    // above.
    const auto image = paintToImage (strip);

    // Rounded corners stay clear.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (389, 71).getAlpha(), 0);

    // At y = 60 the backdrop is white under black at 0.2 * (1 - 60 / 72); the bands lie over it at
    // half opacity.
    const auto backdrop = juce::Colours::white.interpolatedWith (juce::Colours::black, 0.2f * (1.0f - 60.0f / 72.0f));

    // One sample near the middle of each band, checked to within 2 per channel.
    for (const auto& [x, band] : { std::pair { 50, 0 }, std::pair { 150, 1 }, std::pair { 240, 2 }, std::pair { 340, 3 } })
        EXPECT_TRUE (coloursClose (image.getPixelAt (x, 60), blend (backdrop, bandColours[band], 0.5f), 2))
            << "band " << band << ": " << image.getPixelAt (x, 60).toDisplayString (true);

    // White thumb dots of diameter 7 at x = 97, 195, 292, halfway down.
    for (const auto x : { 97, 195, 292 })
    {
        // The centre and a pixel diagonally up-left are white. A pixel 5 columns right is not
        // white even at a tolerance of 40, which bounds the dot's radius of 3.5.
        EXPECT_TRUE (coloursClose (image.getPixelAt (x, 36), juce::Colours::white, 3)) << x;
        EXPECT_TRUE (coloursClose (image.getPixelAt (x - 1, 35), juce::Colours::white, 3)) << x;
        EXPECT_FALSE (coloursClose (image.getPixelAt (x + 5, 36), juce::Colours::white, 40)) << x;
    }

    // The hairline leans one pixel: near the top it lies left of the thumb's column, near the
    // bottom on it.
    for (const auto x : { 97, 195, 292 })
    {
        EXPECT_GT (image.getPixelAt (x - 1, 3).getBrightness(), image.getPixelAt (x, 3).getBrightness()) << x;
        EXPECT_GT (image.getPixelAt (x, 68).getBrightness(), image.getPixelAt (x - 1, 68).getBrightness()) << x;
    }
}

TEST_F (BandStripFixture, DrawsTheSpectrumInBlackUnderTheBands)
{
    // The spectrum view takes its size from the strip's paints; a full level fills the whole strip.
    paintToImage (strip);
    // Every entry starts with real part 0.05; the loop then lowers bins from 1 up to 0.005, so
    // only bin 0 keeps 0.05.
    std::vector<kiss_fft_cpx> frame (FreqView::frameSize, kiss_fft_cpx { 0.05f, 0.0f });

    for (int bin = 1; bin < FreqView::numBins; ++bin)
        frame[static_cast<size_t> (bin)].r = 0.005f;

    strip.getFreqView().updateSpectrum (frame.data(), 44100.0);
    const auto image = paintToImage (strip);

    // Near the bottom left, the black spectrum replaces the light backdrop under band 0's
    // half-opaque fill.
    EXPECT_TRUE (coloursClose (image.getPixelAt (4, 60), blend (juce::Colours::black, bandColours[0], 0.5f), 2))
        << image.getPixelAt (4, 60).toDisplayString (true);
}

TEST_F (BandStripFixture, APressedBandIsPaintedDarker)
{
    // x = 150 lies inside band 1, the band the press then darkens.
    const auto before = paintToImage (strip).getPixelAt (150, 60);
    mouse.press (150.0f, 40.0f);
    const auto pressed = paintToImage (strip).getPixelAt (150, 60);

    EXPECT_LT (pressed.getBrightness(), before.getBrightness());
}
