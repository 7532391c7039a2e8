/*
 * Turns option text into checked numbers. parseNumber accepts only a whole, finite double, and
 * parseCrossoverList uses it on each comma-separated field, then checks count, range and ascending
 * order. Each failure returns a message built with the offending value.
 */
#include "tools/shared/OptionValues.h"

#include "engine/vector/ExactlyEqual.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zenvar::tools
{

namespace
{
juce::String formatHz (double hz)
{
    // Whole values print without decimals, e.g. 160.0 gives "160 Hz"; the 1e9 bound keeps the
    // int64 cast in range.
    if (zenvar::exactlyEqual (hz, std::floor (hz)) && std::abs (hz) < 1.0e9)
        return juce::String ((juce::int64) hz) + " Hz";

    // Otherwise three decimals with trailing zeros cut, e.g. 160.5 gives "160.500" and then "160.5
    // Hz".
    return juce::String (hz, 3).trimCharactersAtEnd ("0") + " Hz";
}

juce::String wholeHz (float hz)
{
    return juce::String ((int) hz);
}
} // namespace

bool parseNumber (const juce::String& text, double& value)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return false;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    // Cleared first so that only a range error from this strtod call, as for "1e999", fails the
    // parse.
    errno = 0;
    value = std::strtod (utf8.c_str(), &end);
    // end must reach the last byte, so trailing text such as "12k" fails.
    return errno == 0 && end == utf8.c_str() + utf8.size() && std::isfinite (value);
}

juce::String parseCrossoverList (const juce::String& text, std::array<double, numCrossovers>& crossoversHz)
{
    const auto fields = juce::StringArray::fromTokens (text, ",", "");
    // Values collect in a local copy, so crossoversHz changes only when every field passes.
    std::array<double, numCrossovers> values {};

    if (fields.size() != numCrossovers)
        return "--crossovers needs three frequencies in Hz separated by commas, for example 160,1000,5000";

    for (int i = 0; i < numCrossovers; ++i)
    {
        auto& value = values[(size_t) i];

        if (! parseNumber (fields[i], value))
            return "--crossovers: \"" + fields[i].trim() + "\" is not a frequency in Hz";

        if (value < minimumCrossoverHz || value > maximumCrossoverHz)
            return "--crossovers: crossover " + juce::String (i + 1) + " (" + formatHz (value) + ") is outside the plug-in's range of "
                   + wholeHz (minimumCrossoverHz) + " to " + wholeHz (maximumCrossoverHz) + " Hz";

        // Equal neighbours fail too: "160,160,5000" is rejected at crossover 2.
        if (i > 0 && value <= values[(size_t) i - 1])
            return "--crossovers: the frequencies must ascend, but crossover " + juce::String (i + 1) + " ("
                   + formatHz (value) + ") is not above crossover " + juce::String (i) + " ("
                   + formatHz (values[(size_t) i - 1]) + ")";
    }

    crossoversHz = values;
    return {};
}

} // namespace zenvar::tools
