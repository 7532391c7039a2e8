#pragma once

#include "editor/EditorLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>
#include <vector>

namespace zenvar::windowcheck
{

class ScriptedSession;

/** The window check's session: one instance of the bundle shown in a real window, a second one
    waiting in link group 2. A band, a group selector and the zoom button are clicked through the X
    server (xdotool), pictures of the screen come from ImageMagick's import, and the checks look at
    what the host sees (parameters, saved state, window size) and at the screen. Each step and
    check is printed on standard output. [message thread, on a display of its own]
*/
class WindowCheck
{
public:
    /** Both instances must outlive the check; the pictures go into `outputFolder`. */
    WindowCheck (juce::AudioPluginInstance& shownInstance, juce::AudioPluginInstance& otherInstance, const juce::File& outputFolder);
    ~WindowCheck();

    /** Runs the session in JUCE's dispatch loop (once per process), then checks what the host
        saw; true when every check passed. Writes editor-window-opened.png,
        editor-window-clicked.png and editor-window-zoomed.png. */
    bool run();

    /** The programs the session drives that cannot be found: "xdotool", "import" or both. */
    static juce::StringArray findMissingPrograms();

private:
    //==============================================================================
    class Checks;
    class HostWindow;
    class ScreenCamera;

    /** Records what the host hears from the shown instance. */
    struct HostEvents : public juce::AudioProcessorListener
    {
        std::vector<std::pair<int, float>> changes;
        int gestures = 0;

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes.push_back ({ index, value }); }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { }
    };

    void prepareInstances (Checks& checks);
    void addSteps (ScriptedSession& session);
    void checkWhatTheHostSaw (Checks& checks);

    void openWindow();
    static juce::Point<int> screenPositionOf (juce::Point<int> editorPosition);
    static EditorLayout layoutAt (float zoomFactor);
    juce::Point<int> bandPoint (float zoomFactor, int band) const;
    juce::Colour pixelAt (juce::Point<int> editorPosition) const;
    bool isSelectorLit (float zoomFactor, int selector) const;

    juce::AudioPluginInstance& shown;
    juce::AudioPluginInstance& other;
    const juce::File openedPicture, clickedPicture, zoomedPicture;
    HostEvents hostEvents;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<ScreenCamera> camera;
    juce::Image screen;

    JUCE_DECLARE_NON_COPYABLE (WindowCheck)
};

} // namespace zenvar::windowcheck
