#pragma once

#include "hosts/ArdourSession.h"

#include <juce_core/juce_core.h>

namespace zenvar::test
{

/** Edits an Ardour 7 session file between steps, where Ardour's Lua interface offers no way:
    placing an audio file on tracks (the headless interface has no import) and changing the saved
    state of a plug-in instance (standing in for a click on the editor's link-group selector).

    The file is read when constructed and written by save(); the session must not be open in
    Ardour meanwhile.
*/
class ArdourSessionFile
{
public:
    ArdourSessionFile (const juce::File& sessionFile, PluginFormat format);

    /** Places the stereo file `audioFile` (which must be inside the session's audio files folder)
        at the start of every track as one region of `numSamples` samples, and makes the session
        range cover it, the way Ardour records an imported file that was not copied. */
    juce::Result addRegionToEveryTrack (const juce::File& audioFile, juce::int64 numSamples);

    /** Rewrites the link group in the saved state of the Zenvar instance on the track named
        `trackName`, so that the instance joins `linkGroup` when the session is opened. */
    juce::Result setSavedLinkGroup (const juce::String& trackName, int linkGroup);

    /** Writes the edited session file. */
    juce::Result save();

private:
    juce::String allocateId();
    juce::XmlElement* findZenvarOn (const juce::String& trackName);
    juce::Result setLinkGroupInStateText (juce::String& stateText, bool juceBase64, int linkGroup) const;

    juce::File sessionFile;
    PluginFormat format;
    std::unique_ptr<juce::XmlElement> session;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArdourSessionFile)
};

} // namespace zenvar::test
