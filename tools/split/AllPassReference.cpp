/*
 * Runs each sample through three second-order all-pass sections in series. prepare() designs one
 * section per crossover and clears their state; the coefficients stay zero until it runs.
 */
#include "tools/split/AllPassReference.h"

#include <cmath>

namespace zenvar::split
{

double AllPassReference::AllPassSection::processSample (double input) noexcept
{
    // Direct form I: the section keeps its last two inputs and outputs, shifted after each sample.
    const auto output = a2 * input + a1 * x1 + x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = input;
    y2 = y1;
    y1 = output;
    return output;
}

void AllPassReference::prepare (double sampleRate, const std::array<float, numCrossovers>& crossoversHz)
{
    const auto pi = 3.141592653589793238;

    for (size_t i = 0; i < sections.size(); ++i)
    {
        // The pre-warped analogue frequency: 1000 Hz at 48000 Hz gives tan(π/48), about 0.0655.
        const auto g = std::tan (pi * (double) crossoversHz[i] / sampleRate);
        const auto denominator = g * g + std::sqrt (2.0) * g + 1.0;
        // Both coefficients are divided by the same denominator, so the mirrored numerator keeps
        // the section all-pass.
        sections[i].a1 = 2.0 * (g * g - 1.0) / denominator;
        sections[i].a2 = (g * g - std::sqrt (2.0) * g + 1.0) / denominator;
    }

    reset();
}

void AllPassReference::reset() noexcept
{
    for (auto& section : sections)
        section.x1 = section.x2 = section.y1 = section.y2 = 0.0;
}

double AllPassReference::processSample (double input) noexcept
{
    auto output = input;

    // Order does not change the result in exact arithmetic, but this is the order the sections are
    // applied in.
    for (auto& section : sections)
        output = section.processSample (output);

    return output;
}

} // namespace zenvar::split
