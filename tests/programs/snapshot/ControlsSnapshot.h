#pragma once

#include "programs/snapshot/SnapshotOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zenvar::snapshot
{

/** Renders the read-out and the band strip as the editor lays them out, over the window's colours,
    with a made-up spectrum behind the bands, into a new image of their logical size times the
    pixel density. The link group is not shown. [message thread] */
juce::Image renderControlsSnapshot (const SnapshotOptions& options);

} // namespace zenvar::snapshot
