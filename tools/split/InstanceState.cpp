/*
 * Reads the band switches and crossovers of an instance's saved state. One function finds the
 * single band switched on, and the other builds a one-line description of the state.
 */
#include "tools/split/InstanceState.h"

namespace zenvar::split
{

int getSoleBandOn (const SavedState& state) noexcept
{
    auto soleBand = -1;

    for (int band = 0; band < numBands; ++band)
    {
        if (! isBandSwitchOn (state.bandSwitches[(size_t) band]))
            continue;

        // A second band that is on ends the search at once with -1.
        if (soleBand >= 0)
            return -1;

        soleBand = band;
    }

    return soleBand;
}

juce::String describeInstanceState (const SavedState& state)
{
    juce::StringArray bandsOn;

    for (int band = 0; band < numBands; ++band)
        if (isBandSwitchOn (state.bandSwitches[(size_t) band]))
            bandsOn.add (juce::String (band + 1));

    // Bands are numbered from 1 here: switches 0 and 2 on give "bands 1+3 on".
    const auto bands = bandsOn.isEmpty() ? juce::String ("no band on")
                                         : (bandsOn.size() == 1 ? "band " : "bands ") + bandsOn.joinIntoString ("+") + " on";

    juce::StringArray crossovers;

    for (const auto hz : state.crossoversHz)
        crossovers.add (juce::String (hz, 1) + " Hz");

    return "link group " + juce::String (state.linkGroup) + ", " + bands + ", crossovers " + crossovers.joinIntoString (", ");
}

} // namespace zenvar::split
