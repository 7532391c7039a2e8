#include "programs/snapshot/ControlsSnapshot.h"

#include "controls/ZenvarMultiSlider.h"
#include "controls/ZenvarValueBar.h"
#include "editor/EditorColours.h"
#include "editor/EditorLayout.h"
#include "editor/EmbeddedResources.h"
#include "engine/parameters/CrossoverParameters.h"

#include <cmath>
#include <vector>

namespace zenvar::snapshot
{

namespace
{
constexpr int margin = 5;
constexpr double snapshotSampleRateHz = 48000.0;
constexpr int spectrumFrames = 24;

/** A made-up input spectrum: a falling noise floor with a low thump, a mid body and some air,
    jittered from frame to frame like music would be. */
std::vector<kiss_fft_cpx> makeSpectrumFrame (juce::Random& random)
{
    std::vector<kiss_fft_cpx> frame (FreqView::frameSize, kiss_fft_cpx { 0.0f, 0.0f });
    const auto binWidthHz = static_cast<float> (snapshotSampleRateHz) / static_cast<float> (FreqView::frameSize);

    const auto peak = [] (float hz, float centreHz, float widthInOctaves, float height)
    {
        const auto octaves = std::log2 (hz / centreHz) / widthInOctaves;
        return height * std::exp (-octaves * octaves);
    };

    for (int bin = 0; bin < FreqView::numBins; ++bin)
    {
        const auto hz = juce::jmax (0.5f, static_cast<float> (bin)) * binWidthHz;
        const auto floor = 0.011f / std::pow (1.0f + hz / 300.0f, 0.35f);
        const auto shape = floor + peak (hz, 60.0f, 1.0f, 0.008f) + peak (hz, 650.0f, 1.2f, 0.006f) + peak (hz, 9000.0f, 0.8f, 0.003f);
        frame[static_cast<size_t> (bin)].r = shape * (0.55f + 0.45f * random.nextFloat());
    }

    return frame;
}

/** The read-out and the band strip where the editor places them, with the window's rows above
    the read-out cropped off but for a margin, over the window's colours. */
class ControlsPanel : public juce::Component
{
public:
    explicit ControlsPanel (const SnapshotOptions& options)
    {
        const auto zoom = options.zoomFactor;
        const auto windowSize = EditorLayout::getWindowSize (zoom);
        const auto layout = EditorLayout::forWindow (windowSize.x, zoom);

        windowRowsAbove = layout.valueBar.getY() - margin;
        valueBar.setBounds (layout.valueBar.translated (0, -windowRowsAbove));
        strip.setBounds (layout.bandStrip.translated (0, -windowRowsAbove));
        setSize (windowSize.x, strip.getBottom() + margin);

        const auto font = juce::Font (createEditorTypeface()).withPointHeight (EditorLayout::getLabelPointHeight (zoom));
        valueBar.setFont (font);
        valueBar.setBoxWidth (EditorLayout::getReadOutBoxWidth (zoom));
        strip.setValueBar (&valueBar);
        strip.setLabelFont (font);

        for (int band = 0; band < ZenvarMultiSlider::numBands; ++band)
        {
            strip.setBandColour (band, EditorColours::getBandColour (band));
            strip.setBandActive (band, options.bandsOn[static_cast<size_t> (band)], false);
        }

        for (int k = 0; k < numCrossovers; ++k)
            strip.setValue (k, frequencyToNormalised (options.crossoversHz[static_cast<size_t> (k)], k), false);

        addAndMakeVisible (valueBar);
        addAndMakeVisible (strip);
    }

    /** Feeds the spectrum view the way the editor's timer does, one frame per tick. */
    void runSpectrum (int seed)
    {
        juce::Random random (seed);

        for (int tick = 0; tick < spectrumFrames; ++tick)
        {
            // The view takes its size from the strip's last paint.
            createComponentSnapshot (getLocalBounds());
            const auto frame = makeSpectrumFrame (random);
            strip.getFreqView().updateSpectrum (frame.data(), snapshotSampleRateHz);
        }
    }

    void paint (juce::Graphics& g) override
    {
        // The window's gradient, shifted up by as much as this panel crops off the window's top.
        auto gradient = EditorColours::getWindowGradient();
        gradient.point1.y -= (float) windowRowsAbove;
        gradient.point2.y -= (float) windowRowsAbove;
        g.setGradientFill (gradient);
        g.fillAll();
    }

private:
    int windowRowsAbove = 0;
    ZenvarValueBar valueBar;
    ZenvarMultiSlider strip;
};
} // namespace

juce::Image renderControlsSnapshot (const SnapshotOptions& options)
{
    ControlsPanel panel (options);
    panel.runSpectrum (options.seed);
    return panel.createComponentSnapshot (panel.getLocalBounds(), true, options.pixelDensity);
}

} // namespace zenvar::snapshot
