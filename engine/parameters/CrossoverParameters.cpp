#include "CrossoverParameters.h"

#include <cmath>

namespace zenvar
{

const std::array<ParameterSpec, numParameters> parameterTable { {
    { "Crossover Frequency 1", minimumCrossoverHz, maximumCrossoverHz, 160.0f, 1 },
    { "Crossover Frequency 2", minimumCrossoverHz, maximumCrossoverHz, 1000.0f, 1 },
    { "Crossover Frequency 3", minimumCrossoverHz, maximumCrossoverHz, 5000.0f, 1 },
    { "Band 1 Active", 0.0f, 1.0f, 0.0f, 0 },
    { "Band 2 Active", 0.0f, 1.0f, 0.0f, 0 },
    { "Band 3 Active", 0.0f, 1.0f, 0.0f, 0 },
    { "Band 4 Active", 0.0f, 1.0f, 0.0f, 0 },
} };

float normalisedToFrequency (float normalisedValue) noexcept
{
    const auto v = static_cast<double> (normalisedValue);
    constexpr auto spanHz = static_cast<double> (maximumCrossoverHz - minimumCrossoverHz);
    return static_cast<float> (v * v * spanHz + static_cast<double> (minimumCrossoverHz));
}

float frequencyToNormalised (float frequencyHz, int tableRow) noexcept
{
    const auto& row = parameterTable[static_cast<size_t> (tableRow)];

    // NaN fails this comparison as well, so it lands on the minimum.
    const auto hz = frequencyHz >= row.minimum ? std::fmin (frequencyHz, row.maximum) : row.minimum;
    const auto proportion = (hz - row.minimum) / (row.maximum - row.minimum);

    // The square root is correctly rounded on every platform; powf (x, 0.5f) is not (glibc's
    // misses by one unit for about one float in 1600, MinGW's does not), so a saved state would
    // load with different parameter values on Linux and on Windows.
    return std::sqrt (proportion);
}

} // namespace zenvar
