/*
 * Models the plug-in's three-crossover all-pass in single precision, one crossover after another.
 * Each crossover splits its input into a low and a high branch, each made of two identical
 * second-order sections in cascade, and adds the two branch outputs. prepare designs each
 * crossover from the rate and its cutoff; bit i of roundingVariant picks the other rounding of
 * crossover i's tangent. The filter state is carried by the sections between calls to
 * processSample.
 */
#include "tools/split/SinglePrecisionAllPass.h"

#include <cmath>

namespace zenvar::split
{

namespace
{
/** tan (w) rounded to the nearest float, or to the float on the other side of the exact value. */
float faithfulTangent (float w, bool otherRounding) noexcept
{
    const auto exact = std::tan ((double) w);
    const auto nearest = (float) exact;

    if (! otherRounding)
        return nearest;

    return std::nextafter (nearest, (double) nearest < exact ? INFINITY : -INFINITY);
}
} // namespace

float SinglePrecisionAllPass::Section::processSample (float input) noexcept
{
    // `v` is the recursive state: the input plus feedback from the two previous states.
    const auto v = (feedback2 * delay2 + feedback1 * delay1) + input;
    // With middle tap 2, the feed-forward part sums the states as 1, 2, 1 (low pass); with -2 it
    // uses 1, -2, 1 (high pass). Either result is then scaled by `gain`.
    const auto output = ((middleTap * delay1 + v) + delay2) * gain;
    delay2 = delay1;
    delay1 = v;
    return output;
}

void SinglePrecisionAllPass::CrossoverAllPass::design (float sampleRate, float cutoffHz, bool otherTangentRounding) noexcept
{
    // Both constants are the float values of pi and of the sine of three quarters of pi.
    const auto pi = 3.14159274f;
    const auto sinOfThreeQuarterPi = 0.70710677f;

    // The warped angle is pi times the cutoff over the rate, computed in float.
    const auto w = (cutoffHz * pi) / sampleRate;
    const auto g = faithfulTangent (w, otherTangentRounding);
    const auto p = g * g;
    const auto q = (g + g) * sinOfThreeQuarterPi;
    const auto d = (p + q) + 1.0f;
    const auto feedback1 = ((1.0f - p) + (1.0f - p)) / d;
    const auto feedback2 = (0.0f - ((p - q) + 1.0f)) / d;

    // Both branches share the same feedback. The low branch has gain p / d and the high branch
    // gain 1 / d, so the two differ only in their feed-forward parts.
    for (auto& section : lowSections)
        section = { feedback1, feedback2, p / d, 2.0f };

    for (auto& section : highSections)
        section = { feedback1, feedback2, 1.0f / d, -2.0f };
}

float SinglePrecisionAllPass::CrossoverAllPass::processSample (float input) noexcept
{
    const auto low = lowSections[1].processSample (lowSections[0].processSample (input));
    const auto high = highSections[1].processSample (highSections[0].processSample (input));
    return high + low;
}

void SinglePrecisionAllPass::prepare (double sampleRate, const std::array<float, numCrossovers>& crossoversHz, int roundingVariant)
{
    for (size_t i = 0; i < allPasses.size(); ++i)
        allPasses[i].design ((float) sampleRate, crossoversHz[i], (roundingVariant & (1 << i)) != 0);
}

float SinglePrecisionAllPass::processSample (float input) noexcept
{
    auto output = input;

    for (auto& allPass : allPasses)
        output = allPass.processSample (output);

    return output;
}

} // namespace zenvar::split
