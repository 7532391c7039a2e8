// The built Zenvar.clap's editor on a real X display (the tests run under a private Xvfb), in a
// host that offers timer support: the plug-in's GUI runs on the host's timer, because the
// framework version we build with has no other way to receive X events inside a CLAP host.

#include "ClapHostedTest.h"
#include "SavedStateBytes.h"
#include "X11HostWindow.h"

#include "editor/EditorLayout.h"

using namespace zenvar::test;

using ClapEditorTest = ClapHostedTest;

namespace
{
X11HostWindow::Size getEditorSize (float zoomFactor)
{
    const auto size = EditorLayout::getWindowSize (zoomFactor);
    return { size.x, size.y };
}

/** Opens the instance's editor in `window` as a CLAP host embeds one. */
void openEditor (ClapPluginInstance& instance, const X11HostWindow& window)
{
    const auto* gui = instance.getExtension<clap_plugin_gui> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (gui->create (instance.get(), CLAP_WINDOW_API_X11, false));
    EXPECT_TRUE (gui->set_scale (instance.get(), 1.0));

    clap_window parent {};
    parent.api = CLAP_WINDOW_API_X11;
    parent.x11 = window.getWindowId();
    ASSERT_TRUE (gui->set_parent (instance.get(), &parent));
    ASSERT_TRUE (gui->show (instance.get()));
}

/** Every X error so far is a BadAtom: the plug-in's framework names atoms that only exist once a
    window manager has run, and a bare Xvfb never had one. Anything else is a real fault. */
void expectOnlyMissingAtomErrors (const X11HostWindow& window)
{
    for (const auto& error : window.getErrors())
        EXPECT_EQ (error.errorCode, 5 /* BadAtom */) << "X error " << error.errorCode << " on request " << error.requestCode;
}

X11HostWindow::Size getReportedSize (const ClapPluginInstance& instance)
{
    const auto* gui = instance.getExtension<clap_plugin_gui> (CLAP_EXT_GUI);
    uint32_t width = 0, height = 0;
    EXPECT_TRUE (gui->get_size (instance.get(), &width, &height));
    return { (int) width, (int) height };
}
} // namespace

TEST_F (ClapEditorTest, EditorOpensInTheHostsWindowPaintsAndCloses)
{
    auto* instance = createInstance();
    ASSERT_NE (instance, nullptr);
    auto& host = getHost (0);
    EXPECT_EQ (host.timers.size(), 1u) << "the plug-in asked for a timer to run its GUI on";

    const auto* gui = instance->getExtension<clap_plugin_gui> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (gui->is_api_supported (instance->get(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (instance->get(), CLAP_WINDOW_API_X11, true)) << "no floating window of its own";

    const auto expectedSize = getEditorSize (1.0f);
    X11HostWindow window (expectedSize.width, expectedSize.height);
    ASSERT_TRUE (window.isOpen()) << "no X display: the tests run under xvfb-run";

    openEditor (*instance, window);
    EXPECT_EQ (getReportedSize (*instance), expectedSize);
    EXPECT_FALSE (gui->can_resize (instance->get())) << "the zoom button sets the size, not the host";

    // The editor paints (many colours, where the host's window alone is black) once the host's
    // timer has let it handle its first events.
    EXPECT_TRUE (host.runEventLoopUntil ([&] { return window.countColours (expectedSize) > 16; }))
        << "the editor never painted itself";
    EXPECT_EQ (window.getEmbeddedWindowSizes(), std::vector<X11HostWindow::Size> { expectedSize });

    gui->hide (instance->get()); // the wrapper answers false: hiding is left to the host's window
    gui->destroy (instance->get());
    EXPECT_TRUE (host.runEventLoopUntil ([&] { return window.getEmbeddedWindowSizes().empty(); }))
        << "closing removes the editor's window";

    // A second editor after the first is gone, as when a user opens the window again.
    openEditor (*instance, window);
    EXPECT_TRUE (host.runEventLoopUntil ([&] { return window.countColours (expectedSize) > 16; }));
    EXPECT_EQ (window.getEmbeddedWindowSizes().size(), 1u);
    gui->destroy (instance->get());
    expectOnlyMissingAtomErrors (window);
}

TEST_F (ClapEditorTest, OpenEditorFollowsALoadedZoomFactorAndAsksTheHostForTheSize)
{
    auto* instance = createInstance();
    ASSERT_NE (instance, nullptr);
    auto& host = getHost (0);
    X11HostWindow window (getEditorSize (1.5f).width, getEditorSize (1.5f).height);
    ASSERT_TRUE (window.isOpen());

    openEditor (*instance, window);
    ASSERT_TRUE (host.runEventLoopUntil ([&] { return window.countColours (getEditorSize (1.0f)) > 16; }));

    // A saved state at zoom 1.5 restored while the editor is open (the host's undo, say).
    auto state = *instance->saveState();
    SavedStateBytes::writeFloat (state, SavedStateBytes::zoomFactorOffset, 1.5f);
    ASSERT_TRUE (instance->loadState (state));

    const auto zoomedSize = getEditorSize (1.5f);
    EXPECT_TRUE (host.runEventLoopUntil ([&] { return window.getEmbeddedWindowSizes() == std::vector<X11HostWindow::Size> { zoomedSize }; }))
        << "the editor did not take the loaded zoom factor";
    ASSERT_FALSE (host.resizeRequests.empty());
    EXPECT_EQ ((X11HostWindow::Size { (int) host.resizeRequests.back().first, (int) host.resizeRequests.back().second }), zoomedSize);
    EXPECT_EQ (getReportedSize (*instance), zoomedSize);
    EXPECT_EQ (window.getEmbeddedWindowSizes(), std::vector<X11HostWindow::Size> { zoomedSize });

    instance->getExtension<clap_plugin_gui> (CLAP_EXT_GUI)->destroy (instance->get());
    expectOnlyMissingAtomErrors (window);
}

TEST_F (ClapEditorTest, TheGuiTimerIsReturnedWhenTheInstanceGoes)
{
    auto* instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (getHost (0).timers.size(), 1u);

    destroyInstance (instance);
    EXPECT_TRUE (getHost (0).timers.empty());
}
