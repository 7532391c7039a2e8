#pragma once

#include "engine/parameters/SavedState.h"

#include <juce_core/juce_core.h>

namespace zenvar::split
{

/** The only band switched on in an instance's saved state (0..3), or -1 when none or several
    are on. */
int getSoleBandOn (const SavedState& state) noexcept;

/** One line for --report, e.g. "link group 0, band 2 on, crossovers 160.0 Hz, 1000.0 Hz,
    5000.0 Hz". */
juce::String describeInstanceState (const SavedState& state);

} // namespace zenvar::split
