#pragma once

#include "engine/parameters/CrossoverParameters.h"

#include <juce_core/juce_core.h>

#include <array>

namespace zenvar::tools
{

/** Reads a whole argument as a finite number, surrounding spaces allowed; anything else ("12k",
    "", "nan", "1e999") fails and leaves `value` unspecified. */
bool parseNumber (const juce::String& text, double& value);

/** Reads the value of --crossovers: "a,b,c", three ascending frequencies in Hz within the plug-in's
    range (minimumCrossoverHz to maximumCrossoverHz). Returns an empty string and sets
    `crossoversHz`, or returns a message that names the offending frequency and leaves
    `crossoversHz` unchanged. */
juce::String parseCrossoverList (const juce::String& text, std::array<double, numCrossovers>& crossoversHz);

} // namespace zenvar::tools
