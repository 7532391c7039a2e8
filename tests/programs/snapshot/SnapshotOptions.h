#pragma once

#include "engine/parameters/CrossoverParameters.h"

#include <array>

namespace zenvar::snapshot
{

/** What a snapshot shows, for either picture: the controls alone (renderControlsSnapshot) or the
    whole editor of a processor (renderEditorSnapshot). */
struct SnapshotOptions
{
    /** The editor's zoom factor (1 or 1.5 through the zoom button, up to 4 from a loaded state);
        sizes and fonts follow it as the editor limits it. */
    float zoomFactor = 1.0f;

    /** Pixels per logical pixel of the picture, e.g. 2 for a high-density display. */
    float pixelDensity = 1.0f;

    /** The three crossover frequencies in Hz. */
    std::array<float, numCrossovers> crossoversHz = getDefaultCrossoversHz();

    /** Which of bands A to D are switched on. */
    std::array<bool, numBands> bandsOn { true, true, true, true };

    /** The link group whose selector is lit (0..7); the editor snapshot only. */
    int linkGroup = 0;

    /** Seed of the made-up spectrum (controls) or of the generated music's noise (editor), so that
        a snapshot can be repeated exactly. */
    int seed = 7;
};

} // namespace zenvar::snapshot
