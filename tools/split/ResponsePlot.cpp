/*
 * Draws measured band responses into an RGB image and writes it as a PNG. render lays out a
 * header, a right-aligned legend and a plot panel, then draws into the panel in a fixed order:
 * level grid, frequency grid, filled band curves with the sum on top, dashed crossover markers,
 * band letters, axis titles and finally the border. PlotArea holds the panel rectangle and maps
 * hertz and decibels to pixels for every drawing helper. Drawing uses logical coordinates, and a
 * scale transform sets the pixel size.
 */
#include "tools/split/ResponsePlot.h"

#include "editor/BandPalette.h"
#include "engine/vector/ExactlyEqual.h"
#include "tools/split/Failure.h"

#include <cmath>

namespace zenvar::split
{

namespace
{
const auto backgroundColour = juce::Colour (0xff15171c);
const auto panelColour = juce::Colour (0xff1c1f26);
const auto gridColour = juce::Colour (0xff2c313b);
const auto majorGridColour = juce::Colour (0xff3a404c);
const auto textColour = juce::Colour (0xffe8eaee);
const auto mutedTextColour = juce::Colour (0xff8d94a3);
const auto sumColour = juce::Colour (0xfff4f5f7);

constexpr auto lowestHz = ResponseMeasurement::lowestHz;
constexpr auto highestHz = ResponseMeasurement::highestHz;

juce::String formatHz (double hz)
{
    // Crossovers come back from the plug-in's float mapping a hair off round numbers
    // (1000.00006 Hz), so round before choosing the unit.
    if (hz >= 999.5)
        return juce::String (std::round (hz / 10.0) / 100.0, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " kHz";

    // Below 999.5 Hz, one decimal is kept and trailing zeros are trimmed: 150.04 rounds to
    // "150.0", then "150.", then "150 Hz". The kHz branch works the same way: 1000.00006 becomes
    // "1.00", then "1 kHz".
    return juce::String (std::round (hz * 10.0) / 10.0, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " Hz";
}

juce::String formatAxisHz (double hz)
{
    // Axis labels have no decimals: 2000 gives "2k" and 500 gives "500".
    return hz >= 1000.0 ? juce::String (hz / 1000.0, 0) + "k" : juce::String (hz, 0);
}

juce::Font makeFont (float height, bool bold = false)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}

/** The plot's geometry: where the axes lie and how values map to pixels. */
struct PlotArea
{
    juce::Rectangle<float> bounds;

    float xFor (double hz) const noexcept
    {
        return ResponsePlot::frequencyToX (hz, bounds.getX(), bounds.getWidth());
    }

    float yFor (double decibels) const noexcept
    {
        // Levels are clamped to 12 dB below the bottom, so a curve that falls off the plot runs
        // just past the panel's lower edge. drawBands clips that part away. With -60 to +6 dB, -72
        // dB maps to 78 / 66 of the height.
        const auto clamped = juce::jlimit (ResponsePlot::bottomDecibels - 12.0, ResponsePlot::topDecibels, decibels);
        const auto proportion = (ResponsePlot::topDecibels - clamped)
                                / (ResponsePlot::topDecibels - ResponsePlot::bottomDecibels);
        return bounds.getY() + (float) proportion * bounds.getHeight();
    }
};

void drawFrequencyGrid (juce::Graphics& g, const PlotArea& area)
{
    const auto bottom = area.bounds.getBottom();

    // Decades 10 to 10000 times multiples 1 to 9 give candidate lines up to 90 kHz; only those
    // between lowestHz and highestHz are drawn. Lines at 1, 2 and 5 times a decade are major and
    // labelled.
    for (double decade = 10.0; decade <= 10000.0; decade *= 10.0)
    {
        for (int multiple = 1; multiple <= 9; ++multiple)
        {
            const auto hz = decade * multiple;

            if (hz < lowestHz || hz > highestHz)
                continue;

            const auto isMajor = multiple == 1 || multiple == 2 || multiple == 5;
            const auto x = area.xFor (hz);
            g.setColour (isMajor ? majorGridColour : gridColour);
            g.drawVerticalLine (juce::roundToInt (x), area.bounds.getY(), bottom);

            if (isMajor)
            {
                g.setColour (mutedTextColour);
                g.setFont (makeFont (11.0f));
                g.drawText (formatAxisHz (hz), juce::Rectangle<float> (x - 30.0f, bottom + 6.0f, 60.0f, 14.0f), juce::Justification::centred);
            }
        }
    }

    g.setColour (majorGridColour);
    // A closing line at the top frequency is drawn one pixel in from the panel's right edge, where
    // frequencyToX places highestHz.
    g.drawVerticalLine (juce::roundToInt (area.xFor (highestHz)) - 1, area.bounds.getY(), bottom);
}

void drawLevelGrid (juce::Graphics& g, const PlotArea& area)
{
    // Lines every 6 dB from -60 to +6 dB. Only multiples of 12 are labelled (-60 to 0), and 0 dB
    // is drawn brighter than the other major lines.
    for (auto decibels = ResponsePlot::bottomDecibels; decibels <= ResponsePlot::topDecibels; decibels += 6.0)
    {
        const auto y = area.yFor (decibels);
        const auto isLabelled = std::fmod (std::abs (decibels), 12.0) < 0.5;

        g.setColour (zenvar::exactlyEqual (decibels, 0.0) ? majorGridColour.brighter (0.3f) : (isLabelled ? majorGridColour : gridColour));
        g.drawHorizontalLine (juce::roundToInt (y), area.bounds.getX(), area.bounds.getRight());

        if (isLabelled)
        {
            g.setColour (mutedTextColour);
            g.setFont (makeFont (11.0f));
            // Labels sit right-aligned in the 56-pixel margin that render leaves to the left of
            // the panel.
            g.drawText ((decibels > 0.0 ? "+" : "") + juce::String (decibels, 0),
                        juce::Rectangle<float> (area.bounds.getX() - 44.0f, y - 7.0f, 36.0f, 14.0f),
                        juce::Justification::centredRight);
        }
    }
}

void drawAxisTitles (juce::Graphics& g, const PlotArea& area)
{
    g.setColour (mutedTextColour);
    g.setFont (makeFont (12.0f));
    g.drawText ("Frequency (Hz)", area.bounds.withY (area.bounds.getBottom() + 24.0f).withHeight (16.0f), juce::Justification::centred);

    const auto centre = area.bounds.getCentre();
    const auto labelArea = juce::Rectangle<float> (120.0f, 16.0f).withCentre ({ area.bounds.getX() - 58.0f, centre.y });
    // The saved state undoes the rotation when the function returns.
    juce::Graphics::ScopedSaveState state (g);
    // The label is turned a quarter turn anticlockwise about its own centre, so it reads bottom to
    // top beside the level labels.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, labelArea.getCentreX(), labelArea.getCentreY()));
    g.drawText ("Level (dB)", labelArea, juce::Justification::centred);
}

// `decibels` must hold at least as many values as `frequencies`; the first point starts the path
// and each later point adds a straight segment.
juce::Path makeCurve (const PlotArea& area, const std::vector<double>& frequencies, const std::vector<double>& decibels)
{
    juce::Path curve;

    for (size_t i = 0; i < frequencies.size(); ++i)
    {
        const juce::Point<float> point { area.xFor (frequencies[i]), area.yFor (decibels[i]) };

        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }

    return curve;
}

void drawBands (juce::Graphics& g, const PlotArea& area, const BandResponses& responses)
{
    juce::Graphics::ScopedSaveState state (g);
    // Clipping to the panel hides curve segments clamped below its bottom, and the fill closing
    // below it.
    g.reduceClipRegion (area.bounds.toNearestInt());

    for (size_t band = 0; band < responses.bandDecibels.size(); ++band)
    {
        const auto colour = juce::Colour (zenvar::bandColoursArgb[band]);
        const auto curve = makeCurve (area, responses.frequenciesHz, responses.bandDecibels[band]);

        auto fill = curve;
        // The fill shape closes 20 pixels below the panel, outside the clip, so the whole area
        // under the curve is covered.
        fill.lineTo (area.xFor (responses.frequenciesHz.back()), area.bounds.getBottom() + 20.0f);
        fill.lineTo (area.xFor (responses.frequenciesHz.front()), area.bounds.getBottom() + 20.0f);
        fill.closeSubPath();
        // The fill fades from 22% of the band colour at the 0 dB line to transparent at the
        // panel's bottom.
        g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.22f), 0.0f, area.yFor (0.0), colour.withAlpha (0.0f), 0.0f, area.bounds.getBottom(), false));
        g.fillPath (fill);

        g.setColour (colour);
        g.strokePath (curve, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The sum is drawn after every band, so it lies on top, with a thinner stroke.
    const auto sum = makeCurve (area, responses.frequenciesHz, responses.sumDecibels);
    g.setColour (sumColour);
    g.strokePath (sum, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawCrossovers (juce::Graphics& g, const PlotArea& area, const BandResponses& responses)
{
    // Dash pattern: 4 pixels on, 4 pixels off.
    const float dashes[] = { 4.0f, 4.0f };

    for (size_t i = 0; i < responses.crossoversHz.size(); ++i)
    {
        const auto hz = (double) responses.crossoversHz[i];
        const auto x = area.xFor (hz);

        juce::Path line;
        line.startNewSubPath (x, area.bounds.getY());
        line.lineTo (x, area.bounds.getBottom());
        juce::Path dashed;
        // The dashed outline of the line is filled, because createDashedStroke produces a shape to
        // fill, not a path to stroke.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, line, dashes, 2);
        g.setColour (textColour.withAlpha (0.55f));
        g.fillPath (dashed);

        // Adjacent Linkwitz-Riley bands cross at -6 dB.
        const auto y = area.yFor (-6.02);
        g.setColour (panelColour);
        g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre ({ x, y }));
        g.setColour (textColour);
        g.drawEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre ({ x, y }), 1.5f);

        const auto label = formatHz (hz);
        g.setFont (makeFont (11.5f, true));
        // The label box is the text width plus 12 pixels of padding.
        const auto labelWidth = (float) g.getCurrentFont().getStringWidth (label) + 12.0f;
        const auto labelBox = juce::Rectangle<float> (labelWidth, 18.0f)
                                  .withCentre ({ x, area.bounds.getY() + 14.0f })
                                  .constrainedWithin (area.bounds.reduced (2.0f));
        g.setColour (backgroundColour.withAlpha (0.9f));
        g.fillRoundedRectangle (labelBox, 4.0f);
        g.setColour (textColour.withAlpha (0.5f));
        g.drawRoundedRectangle (labelBox, 4.0f, 1.0f);
        g.setColour (textColour);
        g.drawText (label, labelBox, juce::Justification::centred);
    }
}

void drawBandLetters (juce::Graphics& g, const PlotArea& area, const BandResponses& responses)
{
    // Band i spans edges[i] to edges[i + 1]: the plot's lowest frequency, the three crossovers,
    // then the highest.
    const std::array<double, 5> edges { lowestHz, responses.crossoversHz[0], responses.crossoversHz[1], responses.crossoversHz[2], highestHz };
    const char* letters[] = { "A", "B", "C", "D" };

    for (size_t band = 0; band < (size_t) numBands; ++band)
    {
        const auto left = area.xFor (edges[band]);
        const auto right = area.xFor (edges[band + 1]);

        // A band narrower than 16 pixels gets no letter.
        if (right - left < 16.0f)
            continue;

        // Letters are centred vertically on the -15 dB level.
        const auto box = juce::Rectangle<float> (left, area.yFor (-15.0) - 13.0f, right - left, 26.0f);
        g.setColour (juce::Colour (zenvar::bandColoursArgb[band]));
        g.setFont (makeFont (22.0f, true));
        g.drawText (letters[band], box, juce::Justification::centred);
    }
}

void drawHeader (juce::Graphics& g, juce::Rectangle<float> area, const BandResponses& responses)
{
    g.setColour (textColour);
    g.setFont (makeFont (20.0f, true));
    // The title row is 26 pixels high and the subtitle row below it 18 pixels.
    g.drawText ("Zenvar band split", area.removeFromTop (26.0f), juce::Justification::centredLeft);

    g.setColour (mutedTextColour);
    g.setFont (makeFont (12.5f));
    // The rate is shown in kHz with one decimal, so 48000 Hz reads "48.0".
    g.drawText ("Magnitude of the four bands measured through the plug-in at " + juce::String (responses.sampleRate / 1000.0, 1)
                    + " kHz; crossovers at " + formatHz (responses.crossoversHz[0]) + ", " + formatHz (responses.crossoversHz[1])
                    + " and " + formatHz (responses.crossoversHz[2]),
                area.removeFromTop (18.0f),
                juce::Justification::centredLeft);
}

void drawLegend (juce::Graphics& g, juce::Rectangle<float> area)
{
    const std::array<juce::String, 5> labels { "A", "B", "C", "D", "Sum" };
    g.setFont (makeFont (12.5f, true));
    auto x = area.getRight();

    // Entries are laid out right to left from the area's right edge, so "Sum" ends flush right.
    // Each entry is its text, then a 24-pixel gap holding an 18-pixel colour bar, then 14 pixels
    // before the next entry.
    for (int i = (int) labels.size() - 1; i >= 0; --i)
    {
        // Index 4 lies past the bands and takes the sum's colour.
        const auto colour = i < numBands ? juce::Colour (zenvar::bandColoursArgb[(size_t) i]) : sumColour;
        const auto textWidth = (float) g.getCurrentFont().getStringWidth (labels[(size_t) i]);
        x -= textWidth;
        g.setColour (textColour);
        g.drawText (labels[(size_t) i], juce::Rectangle<float> (x, area.getY(), textWidth, 20.0f), juce::Justification::centredLeft);
        x -= 24.0f;
        g.setColour (colour);
        g.fillRoundedRectangle (juce::Rectangle<float> (x, area.getY() + 8.5f, 18.0f, 3.0f), 1.5f);
        x -= 14.0f;
    }
}
} // namespace

//==============================================================================
float ResponsePlot::frequencyToX (double hz, float left, float width) noexcept
{
    // The x position is the log of hz / lowestHz as a fraction of the log of the whole range.
    // Across 20 Hz to 20 kHz, about 632 Hz lands halfway. `hz` must be positive; values below
    // lowestHz give positions left of `left`.
    return left + width * (float) (std::log (hz / lowestHz) / std::log (highestHz / lowestHz));
}

juce::Image ResponsePlot::render (const BandResponses& responses, float scale)
{
    // At the default scale of 2, the image is 1800 by 1000 pixels. The final argument clears it
    // before drawing.
    juce::Image image (juce::Image::RGB, juce::roundToInt (logicalWidth * scale), juce::roundToInt (logicalHeight * scale), true);
    juce::Graphics g (image);
    // The scale transform lets every helper draw in the 900 by 500 logical space.
    g.addTransform (juce::AffineTransform::scale (scale));

    const auto bounds = juce::Rectangle<float> ((float) logicalWidth, (float) logicalHeight);
    g.fillAll (backgroundColour);

    auto content = bounds.reduced (28.0f, 22.0f);
    auto header = content.removeFromTop (50.0f);
    // drawHeader takes the header rectangle by value, so the legend still gets the header's top 26
    // pixels and shares the title's row, right-aligned.
    drawHeader (g, header, responses);
    drawLegend (g, header.removeFromTop (26.0f));

    content.removeFromTop (10.0f);
    // The panel leaves 56 pixels on the left for level labels and their title, and 44 pixels below
    // for frequency labels and their title.
    const auto panel = content.withTrimmedLeft (56.0f).withTrimmedBottom (44.0f);
    g.setColour (panelColour);
    g.fillRect (panel);

    const PlotArea area { panel };
    drawLevelGrid (g, area);
    drawFrequencyGrid (g, area);
    drawBands (g, area, responses);
    drawCrossovers (g, area, responses);
    drawBandLetters (g, area, responses);
    drawAxisTitles (g, area);

    g.setColour (majorGridColour);
    // The border is drawn last, over the grid lines and curves at the panel's edges.
    g.drawRect (panel, 1.0f);
    return image;
}

void ResponsePlot::writePng (const BandResponses& responses, OutputFile& output)
{
    const auto image = render (responses);
    auto stream = output.createStream();
    juce::PNGImageFormat png;

    auto written = png.writeImageToStream (image, *stream);
    stream.reset(); // closing writes what is still buffered
    // isWhollyWritten is checked only after the stream is closed, so bytes flushed on closing are
    // counted.
    written = written && output.isWhollyWritten();

    if (! written)
        throw Failure ("writing the response plot " + output.getTarget().getFullPathName() + " failed");
}

} // namespace zenvar::split
