#pragma once

#include "engine/design/CrossoverFilter.h"
#include "engine/parameters/CrossoverParameters.h"

#include <array>

namespace zenvar::split
{

/** The plug-in's all-pass for three crossovers, its CrossoverFilters in cascade, in each of the
    ways a faithful single-precision design may round its coefficients.

    Each crossover's tangent, faithful to single precision, may lie on either side of the exact
    value, and the floor of single precision depends on which, so a rounding variant takes, for
    each crossover, the tangent rounded to nearest or the float on the other side of the exact
    value; bit i of the variant (0..7) picks the other one for crossover i. Everything else is the
    engine's own design and filtering, the warped angle held within the engine's limits included
    (they move a crossover just below half of a low rate, or 20 Hz at 384 kHz, slightly, which the
    band sum then shows), so the plug-in's own all-pass is one of the eight variants. The variants
    run side by side, on the lanes of two groups of filters. */
class RoundingVariantAllPasses
{
public:
    static constexpr int numVariants = 8;

    /** Designs every variant for `crossoversHz` (each below half of `sampleRate`) and clears the
        signal state. */
    void prepare (double sampleRate, const std::array<float, numCrossovers>& crossoversHz);

    /** One sample through every variant: element v is variant v's output. */
    std::array<float, numVariants> processSample (float input) noexcept;

private:
    static constexpr int lanesPerGroup = 4;
    using Cascade = std::array<CrossoverFilter, numCrossovers>;

    /** Group g carries variants 4g to 4g + 3, one per lane. */
    std::array<Cascade, numVariants / lanesPerGroup> groups;
};

} // namespace zenvar::split
