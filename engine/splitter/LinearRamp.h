#pragma once

#include "engine/vector/Float4.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace zenvar
{

/** A value that moves linearly to a new target over a fixed number of samples; the crossover
    frequencies ramp with it.

    Its stepping is that of the framework's linear SmoothedValue: the step is
    (target - current) / steps, added once per sample, and the last step lands exactly on the
    target. Unlike the SmoothedValue of JUCE 7.0.5, which restarts the ramp whenever a target
    differs in any bit, a target approximately equal to the current one is ignored, as later JUCE
    versions do (see setTargetValue()). Not thread-safe: one audio thread owns it.
*/
class LinearRamp
{
public:
    explicit LinearRamp (float initialValue = 0.0f) noexcept
        : currentValue (initialValue)
        , target (initialValue)
    {
    }

    //==============================================================================
    /** Sets the ramp length to floor(rampLengthInSeconds × sampleRate) samples and jumps to the
        target, ending any ramp in progress. [audio thread, or while processing is stopped] */
    void reset (double sampleRate, double rampLengthInSeconds) noexcept;

    /** Sets the ramp length in samples (0 or less: new targets are taken at once) and jumps to
        the target. [audio thread] */
    void reset (int numSteps) noexcept;

    /** Starts a full-length ramp from the current value to `newTarget`. A target approximately
        equal to the current target (within the smallest normal float, or within one float
        epsilon relative to the larger magnitude; non-finite values only when identical) is
        ignored, so a ramp in progress continues. With a ramp length of 0 the value jumps.
        [audio thread] */
    void setTargetValue (float newTarget) noexcept;

    /** Jumps to `newValue` and stops any ramp. [audio thread] */
    void setCurrentAndTargetValue (float newValue) noexcept
    {
        target = currentValue = newValue;
        countdown = 0;
    }

    /** Advances one sample and returns the new value; the target once the ramp has ended.
        [audio thread] */
    float getNextValue() noexcept
    {
        if (! isSmoothing())
            return target;

        --countdown;

        if (isSmoothing())
            currentValue += step;
        else
            currentValue = target;

        return currentValue;
    }

    /** Writes the next `numValues` values into `destination`: exactly what that many calls of
        getNextValue() return, without going through memory between steps. [audio thread] */
    void fillNextValues (float* destination, int numValues) noexcept
    {
        // The ramp's steps that add, then the one that lands on the target (if it comes within
        // these values), then the target for the rest.
        const auto rampValues = std::min (numValues, std::max (countdown, 0));
        const auto additions = rampValues == countdown ? rampValues - 1 : rampValues;
        auto current = currentValue;
        int i = 0;

        for (; i < additions; ++i)
        {
            current += step;
            destination[i] = current;
        }

        if (rampValues > 0 && rampValues == countdown)
            current = target;

        for (; i < numValues; ++i)
            destination[i] = target;

        currentValue = current;
        countdown -= rampValues;
    }

    /** Writes the next `numValues` values of each of `ramps` into its `destinations`: for each
        ramp exactly what fillNextValues() would write. Their additions run side by side in the
        lanes of one vector, one per sample, rather than one long chain of additions after
        another. [audio thread] */
    static void fillNextValuesTogether (std::array<LinearRamp, 3>& ramps, const std::array<float*, 3>& destinations, int numValues) noexcept
    {
        std::array<int, 3> additions {};
        std::array<int, 3> rampValues {};

        for (std::size_t r = 0; r < ramps.size(); ++r)
        {
            rampValues[r] = std::min (numValues, std::max (ramps[r].countdown, 0));
            additions[r] = rampValues[r] == ramps[r].countdown ? std::max (rampValues[r] - 1, 0) : rampValues[r];
        }

        // Every lane adds at every sample; a lane whose additions have ended shows its target.
        auto current = Float4::fromLanes (ramps[0].currentValue, ramps[1].currentValue, ramps[2].currentValue, 0.0f);
        const auto step = Float4::fromLanes (ramps[0].step, ramps[1].step, ramps[2].step, 0.0f);
        const auto target = Float4::fromLanes (ramps[0].target, ramps[1].target, ramps[2].target, 0.0f);
        const auto limit = Float4::Mask { additions[0], additions[1], additions[2], 0 };
        auto index = Float4::Mask {};

        for (int i = 0; i < numValues; ++i)
        {
            current = current + step;
            const auto value = Float4::select (index < limit, current, target);
            index += 1;
            destinations[0][i] = value.getLane (0);
            destinations[1][i] = value.getLane (1);
            destinations[2][i] = value.getLane (2);
        }

        for (std::size_t r = 0; r < ramps.size(); ++r)
        {
            auto& ramp = ramps[r];

            if (rampValues[r] > 0 && rampValues[r] == ramp.countdown)
                ramp.currentValue = ramp.target;
            else if (rampValues[r] > 0)
                ramp.currentValue = current.getLane (static_cast<int> (r));

            ramp.countdown -= rampValues[r];
        }
    }

    //==============================================================================
    bool isSmoothing() const noexcept { return countdown > 0; }
    float getCurrentValue() const noexcept { return currentValue; }
    float getTargetValue() const noexcept { return target; }
    int getRampLengthInSamples() const noexcept { return stepsToTarget; }

    /** Samples until the ramp in progress reaches its target; 0 when none runs. */
    int getRemainingSteps() const noexcept { return countdown; }

    /** The tolerant comparison setTargetValue() uses; true for identical values, false
        whenever one of them is NaN. */
    static bool approximatelyEqual (float a, float b) noexcept;

private:
    //==============================================================================
    float currentValue = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    int countdown = 0;
    int stepsToTarget = 0;
};

} // namespace zenvar
