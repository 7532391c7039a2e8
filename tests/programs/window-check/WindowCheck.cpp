/*
 * Opens one plug-in instance's editor in a host-like window, clicks it through xdotool and checks
 * the results three ways. While a step waits, it polls parameters and saved state. It also reads
 * pixels of screen pictures at band and selector points worked out from the editor layout and the
 * crossovers. After the session it checks the changes recorded by the host-side listener. A second
 * instance is first moved to link group 2 with its own crossovers, so that joining that group can
 * be seen to copy them. Every screen position is an editor position shifted by the window's fixed
 * top-left corner.
 */
#include "programs/window-check/WindowCheck.h"

#include "engine/parameters/CrossoverParameters.h"
#include "engine/vector/ExactlyEqual.h"
#include "engine/parameters/LinkGroups.h"
#include "engine/parameters/ZoomFactor.h"
#include "programs/shared/HostedState.h"
#include "programs/window-check/ScriptedSession.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace zenvar::windowcheck
{

namespace
{
constexpr int windowX = 40;
constexpr int windowY = 60;
constexpr int stepTimeoutMilliseconds = 10000;

bool runCommand (const juce::StringArray& command)
{
    juce::ChildProcess process;
    // Fails when the program cannot start, does not end within the step timeout, or exits with a
    // nonzero code.
    return process.start (command, 0) && process.waitForProcessToFinish (stepTimeoutMilliseconds) && process.getExitCode() == 0;
}

bool clickOnScreen (juce::Point<int> screenPosition)
{
    // --sync makes xdotool wait until the pointer has arrived before it clicks.
    return runCommand ({ "xdotool", "mousemove", "--sync", juce::String (screenPosition.x), juce::String (screenPosition.y), "click", "1" });
}

// Red must beat both other channels by more than 60: (200, 100, 100) counts as reddish, (150, 100,
// 100) does not.
bool isReddish (juce::Colour c) { return c.getRed() > c.getGreen() + 60 && c.getRed() > c.getBlue() + 60; }
bool isOrangeish (juce::Colour c) { return c.getRed() > c.getBlue() + 80 && c.getGreen() > c.getBlue() + 30 && c.getRed() > c.getGreen(); }
bool isGreenish (juce::Colour c) { return c.getGreen() > c.getRed() + 30 && c.getGreen() > c.getBlue() + 30; }
// All three channels within 12 of each other, whatever the brightness.
bool isGreyish (juce::Colour c) { return std::abs (c.getRed() - c.getGreen()) < 12 && std::abs (c.getGreen() - c.getBlue()) < 12; }
int getBrightness (juce::Colour c) { return (c.getRed() + c.getGreen() + c.getBlue()) / 3; }

/** The value of band `band`'s switch (0..3) as the host sees it. */
float getBandSwitch (juce::AudioPluginInstance& instance, int band)
{
    // Band switches are consecutive parameters starting at firstBandSwitchIndex; band 0 is A. The
    // value is the host's normalised one.
    return instance.getParameters()[firstBandSwitchIndex + band]->getValue();
}

/** The link group `instance` saves in its state, or -1 when the state cannot be read. */
int getSavedLinkGroup (juce::AudioPluginInstance& instance)
{
    const auto state = tools::HostedState::read (instance);
    return state.has_value() ? state->linkGroup : -1;
}
} // namespace

//==============================================================================
/** A top-level window holding a plug-in editor and following its size, as a host's plug-in
    window does. The editor attaches the plug-in's view once the window becomes visible. */
class WindowCheck::HostWindow : public juce::Component
{
public:
    explicit HostWindow (juce::AudioProcessorEditor& editorToShow)
        : editor (editorToShow)
    {
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
    }

    // Runs when the zoom button resizes the editor, so the window keeps the editor's size.
    void childBoundsChanged (juce::Component*) override { setSize (editor.getWidth(), editor.getHeight()); }

private:
    juce::AudioProcessorEditor& editor;
};

/** Takes pictures of the whole screen. Each one blocks the host's message thread, which also runs
    the plug-in's events, so it takes at most two a second and says when it took none. */
class WindowCheck::ScreenCamera
{
public:
    bool capture (const juce::File& file, juce::Image& image)
    {
        const auto now = juce::Time::getMillisecondCounter();

        // Within 500 ms of the last attempt it returns false without touching the file or image,
        // and the step's condition is simply asked again on a later tick.
        if (now - lastCapture < 500)
            return false;

        // Recorded before import runs, so a failed capture also counts towards the limit.
        lastCapture = now;

        if (! runCommand ({ "import", "-window", "root", file.getFullPathName() }))
            return false;

        // image keeps its old content when import fails; after a successful import it is replaced
        // by the loaded file, and an unreadable file makes capture false.
        image = juce::ImageFileFormat::loadFrom (file);
        return image.isValid();
    }

private:
    juce::uint32 lastCapture = 0;
};

/** Counts and reports the checks made after the session. */
class WindowCheck::Checks
{
public:
    void expect (bool passed, const juce::String& description)
    {
        std::cout << (passed ? "  ok      " : "  FAILED  ") << description << "\n";
        // Failures are counted rather than stopping the run, so every check is printed.
        failures += passed ? 0 : 1;
    }

    bool allPassed() const noexcept { return failures == 0; }

private:
    int failures = 0;
};

//==============================================================================
WindowCheck::WindowCheck (juce::AudioPluginInstance& shownInstance, juce::AudioPluginInstance& otherInstance, const juce::File& outputFolder)
    : shown (shownInstance)
    , other (otherInstance)
    , openedPicture (outputFolder.getChildFile ("editor-window-opened.png"))
    , clickedPicture (outputFolder.getChildFile ("editor-window-clicked.png"))
    , zoomedPicture (outputFolder.getChildFile ("editor-window-zoomed.png"))
    , camera (std::make_unique<ScreenCamera>())
{
    // The listener is in place before the editor exists, so every change the editor sends to the
    // host is recorded.
    shown.addListener (&hostEvents);
}

WindowCheck::~WindowCheck()
{
    // The window goes first because it holds a reference to the editor; the listener comes off
    // last, after nothing can write any more.
    window.reset();
    editor.reset();
    shown.removeListener (&hostEvents);
}

bool WindowCheck::run()
{
    Checks checks;
    // Must come before the session: the first step waits for the editor to write back to the
    // crossover set to 0 here.
    prepareInstances (checks);

    ScriptedSession session (stepTimeoutMilliseconds);
    addSteps (session);

    const auto failedStep = session.run();
    // A timed-out step counts as one failed check, and the checks on the recorded host events
    // still run.
    checks.expect (failedStep.isEmpty(), "every step finished" + (failedStep.isEmpty() ? juce::String() : " (not: " + failedStep + ")"));
    checkWhatTheHostSaw (checks);
    return checks.allPassed();
}

void WindowCheck::prepareInstances (Checks& checks)
{
    // If the state cannot be read, the instance is not moved and the check below fails.
    if (auto otherState = tools::HostedState::read (other))
    {
        otherState->linkGroup = 2;
        otherState->crossoversHz = { 300.0f, 2000.0f, 9000.0f };
        tools::HostedState::restore (other, *otherState);
    }

    checks.expect (getSavedLinkGroup (other) == 2, "the other instance waits in link group 2");

    // Automation to 0 while the host is stopped: the editor's timer writes the nearest value
    // the band strip allows back, which tells the host that the editor is up and ticking.
    shown.getParameters()[0]->setValueNotifyingHost (0.0f);
}

void WindowCheck::addSteps (ScriptedSession& session)
{
    // std::endl flushes, so the step name shows before a wait that may last until the timeout.
    session.onStepStarted = [] (const juce::String& name)
    { std::cout << "step: " << name << std::endl; };

    // A hand on the mouse: while a step waits, the pointer twitches by a pixel over the
    // product icon, which reacts to nothing. Each twitch wakes the plug-in's X connection in
    // the host's run loop; events already read into Xlib's queue would otherwise wait there.
    const auto icon = screenPositionOf (layoutAt (unzoomedFactor).productIcon.getCentre());
    // twitch alternates between 1 and 0, so the pointer moves between icon.x + 1 and icon.x and
    // never leaves the icon.
    session.whileWaiting = [icon, twitch = 0]() mutable
    {
        twitch = 1 - twitch;
        runCommand ({ "xdotool", "mousemove", juce::String (icon.x + twitch), juce::String (icon.y) });
    };

    session.addStep (
        "editor opens and its timer writes the clamped crossover back", [this]
        { openWindow(); },
        [this]
        { return shown.getParameters()[0]->getValue() > 0.0f; });

    session.addStep (
        "screen shows the editor, band A on", [] {}, [this]
        { return camera->capture (openedPicture, screen) && isReddish (pixelAt (bandPoint (unzoomedFactor, 0))); });

    session.addStep (
        "band D switched on by a click", [this]
        { clickOnScreen (screenPositionOf (bandPoint (unzoomedFactor, 3))); },
        [this]
        { return zenvar::exactlyEqual (getBandSwitch (shown, 3), 1.0f); });

    session.addStep (
        "selector 3 moves the instance to link group 2", [this]
        { clickOnScreen (screenPositionOf (layoutAt (unzoomedFactor).groupSelectors[2].getCentre())); },
        [this]
        { return getSavedLinkGroup (shown) == 2; });

    session.addStep (
        "screen shows band D on and selector 3 lit", [] {}, [this]
        { return camera->capture (clickedPicture, screen) && isOrangeish (pixelAt (bandPoint (unzoomedFactor, 3))) && isSelectorLit (unzoomedFactor, 2) && ! isSelectorLit (unzoomedFactor, 0); });

    session.addStep (
        "zoom button makes the window 600 x 170", [this]
        { clickOnScreen (screenPositionOf (layoutAt (unzoomedFactor).zoomButton.getCentre())); },
        [this]
        { return juce::Point<int> (editor->getWidth(), editor->getHeight()) == EditorLayout::getWindowSize (zoomedInFactor); });

    session.addStep (
        "band B switched on by a click in the zoomed window", [this]
        { clickOnScreen (screenPositionOf (bandPoint (zoomedInFactor, 1))); },
        [this]
        { return zenvar::exactlyEqual (getBandSwitch (shown, 1), 1.0f); });

    session.addStep (
        "screen shows the zoomed editor, bands A, B and D on", [] {}, [this]
        { return camera->capture (zoomedPicture, screen) && isReddish (pixelAt (bandPoint (zoomedInFactor, 0))) && isGreenish (pixelAt (bandPoint (zoomedInFactor, 1)))
                 && isOrangeish (pixelAt (bandPoint (zoomedInFactor, 3))) && isSelectorLit (zoomedInFactor, 2); });
}

void WindowCheck::checkWhatTheHostSaw (Checks& checks)
{
    std::vector<float> bandChanges;

    // Only band D's switch is kept; exactly one change to 1 is expected, so a repeated
    // notification fails the check.
    for (const auto& [index, value] : hostEvents.changes)
        if (index == firstBandSwitchIndex + 3)
            bandChanges.push_back (value);

    checks.expect (bandChanges == std::vector<float> { 1.0f }, "the band click reached the host as one change of \"Band 4 Active\" to 1");
    const auto wroteBackClampedCrossover = std::any_of (hostEvents.changes.begin(), hostEvents.changes.end(), [] (const auto& change)
                                                        { return change.first == 0 && std::abs (change.second - 1.0f / 26.0f) < 1.0e-6f; });
    checks.expect (wroteBackClampedCrossover, "crossover 1 automated to 0 while stopped came back from the editor as 1/26");
    checks.expect (hostEvents.gestures == 0, "no gesture around clicks and selector moves");

    auto sameCrossovers = true;

    // Crossovers are the first numCrossovers parameters; their normalised values must match those
    // of the other instance within 1e-6.
    for (int k = 0; k < numCrossovers; ++k)
        sameCrossovers = sameCrossovers && std::abs (shown.getParameters()[k]->getValue() - other.getParameters()[k]->getValue()) < 1.0e-6f;

    checks.expect (sameCrossovers, "in link group 2 the shown instance took over the group's crossovers");
    const auto shownState = tools::HostedState::read (shown);
    checks.expect (shownState.has_value() && zenvar::exactlyEqual (shownState->zoomFactor, zoomedInFactor), "the saved state carries zoom 1.5");
    // Reads the zoomed picture from the last step.
    checks.expect (isGreyish (pixelAt (bandPoint (zoomedInFactor, 2))), "band C, never clicked, is grey on screen");
}

//==============================================================================
void WindowCheck::openWindow()
{
    editor.reset (shown.createEditorIfNeeded());
    window = std::make_unique<HostWindow> (*editor);
    window->setTopLeftPosition (windowX, windowY);
    // With no style flags the window has no title bar or border, so the editor's top-left sits
    // exactly at (windowX, windowY), which screenPositionOf relies on.
    window->addToDesktop (0);
    window->setVisible (true);
}

juce::Point<int> WindowCheck::screenPositionOf (juce::Point<int> editorPosition)
{
    // Editor point (10, 20) lands at screen (50, 80).
    return juce::Point<int> (windowX, windowY) + editorPosition;
}

EditorLayout WindowCheck::layoutAt (float zoomFactor)
{
    // The layout for the window size the editor takes at that zoom.
    return EditorLayout::forWindow (EditorLayout::getWindowSize (zoomFactor).x, zoomFactor);
}

/** The middle of a band, low in the strip (clear of letters and thumbs), from the crossovers
    the host sees. */
juce::Point<int> WindowCheck::bandPoint (float zoomFactor, int band) const
{
    const auto lower = band > 0 ? shown.getParameters()[band - 1]->getValue() : 0.0f;
    // Normalised crossovers give fractions of the strip width; band A starts at 0 and the last
    // band ends at 1. Crossovers at 0.2 and 0.5 put band B's point at 0.35 of the width and 0.6 of
    // the height.
    const auto upper = band < numBands - 1 ? shown.getParameters()[band]->getValue() : 1.0f;
    return layoutAt (zoomFactor).bandStrip.getRelativePoint ((lower + upper) * 0.5f, 0.6f);
}

juce::Colour WindowCheck::pixelAt (juce::Point<int> editorPosition) const
{
    const auto position = screenPositionOf (editorPosition);
    // Before the first successful capture, screen is invalid and the result is a default colour.
    return screen.isValid() ? screen.getPixelAt (position.x, position.y) : juce::Colour();
}

/** A lit selector's disc is much brighter than an unlit one; compared near the disc's left
    edge, clear of the number. */
bool WindowCheck::isSelectorLit (float zoomFactor, int selector) const
{
    const auto selectors = layoutAt (zoomFactor).groupSelectors;
    // (3, 8) from the disc's top-left corner.
    const auto nearEdge = [&] (int i)
    { return pixelAt (selectors[(size_t) i].getPosition() + juce::Point<int> (3, 8)); };
    // The other two are the next selectors, wrapping past the last: for selector 2 they are 3 and
    // 4. They are unlit whenever only `selector` is lit, and the tested disc must be more than 30
    // brighter than the darker of them.
    const auto darkest = juce::jmin (getBrightness (nearEdge ((selector + 1) % numLinkGroups)), getBrightness (nearEdge ((selector + 2) % numLinkGroups)));
    return getBrightness (nearEdge (selector)) > darkest + 30;
}

juce::StringArray WindowCheck::findMissingPrograms()
{
    juce::StringArray missing;

    for (const auto* program : { "xdotool", "import" })
        if (! runCommand ({ "sh", "-c", juce::String ("command -v ") + program + " > /dev/null" }))
            missing.add (program);

    return missing;
}

} // namespace zenvar::windowcheck
