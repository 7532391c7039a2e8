#pragma once

#include "programs/snapshot/SnapshotOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zenvar::snapshot
{

/** Opens the editor of a new processor set up as `options` says, plays the music through the
    processor tick by tick as a host and the editor's timer would, and renders the window into a
    new image of its size times the pixel density. [message thread] */
juce::Image renderEditorSnapshot (const SnapshotOptions& options);

} // namespace zenvar::snapshot
