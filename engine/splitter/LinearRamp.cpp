/*
 * Turns a ramp length in seconds into whole steps, and starts ramps only for targets that differ
 * beyond float rounding.
 */
#include "LinearRamp.h"

#include "engine/vector/ExactlyEqual.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zenvar
{

void LinearRamp::reset (double sampleRate, double rampLengthInSeconds) noexcept
{
    // At 44100 Hz, 0.01 s gives floor(441.0) = 441 steps.
    const auto length = std::floor (rampLengthInSeconds * sampleRate);

    // Bad rates (NaN, negative, absurdly large) give no ramp or the longest one, never UB.
    reset (length >= 1.0 ? static_cast<int> (std::min (length, static_cast<double> (std::numeric_limits<int>::max())))
                         : 0);
}

void LinearRamp::reset (int numSteps) noexcept
{
    stepsToTarget = numSteps;
    setCurrentAndTargetValue (target);
}

void LinearRamp::setTargetValue (float newTarget) noexcept
{
    if (approximatelyEqual (newTarget, target))
        return;

    if (stepsToTarget <= 0)
    {
        setCurrentAndTargetValue (newTarget);
        return;
    }

    target = newTarget;
    countdown = stepsToTarget;
    // From 1000 to 2000 Hz over 441 steps, each sample adds about 2.27 Hz.
    step = (target - currentValue) / static_cast<float> (countdown);
}

bool LinearRamp::approximatelyEqual (float a, float b) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return zenvar::exactlyEqual (a, b);

    const auto difference = std::abs (a - b);
    // The absolute bound catches differences near zero, where the relative bound shrinks toward
    // nothing; 0 and 1e-40 count as equal.
    return difference <= std::numeric_limits<float>::min()
           || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

} // namespace zenvar
