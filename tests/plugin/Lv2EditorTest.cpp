// The built Zenvar.lv2's editor as an LV2 host opens it: the X11 UI from the bundle's UI binary,
// given the plug-in instance (instance-access), a parent window of the host's, the resize feature
// and idle calls from the host's thread. Needs an X display (the test command provides Xvfb).

#include "Lv2Instance.h"

#include <gtest/gtest.h>

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <set>
#include <thread>

using zenvar::test::Lv2Instance;
using zenvar::test::Lv2World;

namespace
{
/** The plug-in's UI descriptor, from the UI binary lilv names for the plug-in. */
class Lv2UiLibrary
{
public:
    explicit Lv2UiLibrary (Lv2World& world)
    {
        auto* uis = lilv_plugin_get_uis (world.getPlugin());

        LILV_FOREACH (uis, i, uis)
        {
            const auto* ui = lilv_uis_get (uis, i);
            uri = lilv_node_as_uri (lilv_ui_get_uri (ui));
            char* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
            char* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);
            bundlePath = bundle;
            library = dlopen (path, RTLD_NOW);
            lilv_free (bundle);
            lilv_free (path);
        }

        lilv_uis_free (uis);

        if (library != nullptr)
            if (auto* function = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor")))
                descriptor = function (0);
    }

    ~Lv2UiLibrary()
    {
        if (library != nullptr)
            dlclose (library);
    }

    const LV2UI_Descriptor* descriptor = nullptr;
    std::string uri, bundlePath;

private:
    void* library = nullptr;
};

/** A GUI host handles X errors itself, as GTK and JUCE do; Xlib's default handler would end the
    process. The editor raises some on an X server without a window manager (Xvfb): it asks about
    windows with atoms that only a window manager defines. */
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

/** What the host learns of the editor while it is open. */
/** An editor that has drawn itself shows more than this many colours; a blank window shows one. */
constexpr size_t minimumColoursDrawn = 8;

/** The number of colours in every other pixel of `window`: how much has been drawn there. */
size_t countColours (Display* display, Window window)
{
    XWindowAttributes attributes;

    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.width <= 0 || attributes.height <= 0)
        return 0;

    auto* image = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return 0;

    std::set<unsigned long> colours;

    for (int y = 0; y < attributes.height; y += 2)
        for (int x = 0; x < attributes.width; x += 2)
            colours.insert (XGetPixel (image, x, y));

    XDestroyImage (image);
    return colours.size();
}

struct HostWindow
{
    Display* display = nullptr;
    Window window = 0;
    int requestedWidth = 0, requestedHeight = 0;
};

/** Opens the plug-in's editor in a new host window, lets the host's idle calls run it for a while,
    and returns the editor's size as its X window has it, or nothing if it did not open. */
struct OpenedEditor
{
    bool opened = false;
    bool childOfHostWindow = false;
    int width = 0, height = 0;
    int requestedWidth = 0, requestedHeight = 0;
    size_t coloursDrawn = 0;
};

OpenedEditor openEditor (Lv2World& world, Lv2Instance& instance)
{
    OpenedEditor result;
    Lv2UiLibrary ui (world);

    if (ui.descriptor == nullptr || ui.uri != std::string (ZENVAR_LV2_URI) + ":UI")
        return result;

    HostWindow host;
    host.display = XOpenDisplay (nullptr);

    if (host.display == nullptr)
        return result;

    const auto previousHandler = XSetErrorHandler (ignoreXError);

    host.window = XCreateSimpleWindow (host.display, DefaultRootWindow (host.display), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow (host.display, host.window);
    XSync (host.display, False);

    LV2UI_Resize resize { &host, [] (LV2UI_Feature_Handle handle, int width, int height)
                          {
                              auto& self = *static_cast<HostWindow*> (handle);
                              self.requestedWidth = width;
                              self.requestedHeight = height;
                              return 0;
                          } };
    const LV2_Options_Option noOptions[] { { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
    const LV2_Feature parent { LV2_UI__parent, reinterpret_cast<void*> (host.window) };
    const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, instance.getHandle() };
    const LV2_Feature map { LV2_URID__map, const_cast<LV2_URID_Map*> (world.getMapFeature()) };
    const LV2_Feature resizeFeature { LV2_UI__resize, &resize };
    const LV2_Feature idle { LV2_UI__idleInterface, nullptr };
    const LV2_Feature options { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (noOptions) };
    const LV2_Feature* features[] { &parent, &instanceAccess, &map, &resizeFeature, &idle, &options, nullptr };

    LV2UI_Widget widget = nullptr;
    auto* handle = ui.descriptor->instantiate (
        ui.descriptor, ZENVAR_LV2_URI, ui.bundlePath.c_str(), [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}, nullptr, &widget, features);

    if (handle != nullptr && widget != nullptr)
    {
        result.opened = true;
        const auto* idleInterface = static_cast<const LV2UI_Idle_Interface*> (ui.descriptor->extension_data (LV2_UI__idleInterface));

        const auto editorWindow = (Window) reinterpret_cast<uintptr_t> (widget);

        // The host idles the editor until it has drawn itself (a loaded machine may take seconds),
        // at least 600 ms so that a resize request has time to arrive.
        const auto start = std::chrono::steady_clock::now();

        for (int i = 0; idleInterface != nullptr; ++i)
        {
            idleInterface->idle (handle);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

            const auto elapsed = std::chrono::steady_clock::now() - start;

            if (elapsed > std::chrono::seconds (10) || (i >= 60 && countColours (host.display, editorWindow) > minimumColoursDrawn))
                break;
        }

        Window root = 0, parentWindow = 0, *children = nullptr;
        unsigned int numChildren = 0;
        XQueryTree (host.display, editorWindow, &root, &parentWindow, &children, &numChildren);
        XFree (children);
        result.childOfHostWindow = parentWindow == host.window;

        XWindowAttributes attributes;
        XGetWindowAttributes (host.display, editorWindow, &attributes);
        result.width = attributes.width;
        result.height = attributes.height;
        result.requestedWidth = host.requestedWidth;
        result.requestedHeight = host.requestedHeight;

        result.coloursDrawn = countColours (host.display, editorWindow);

        ui.descriptor->cleanup (handle);
    }

    XDestroyWindow (host.display, host.window);
    XSync (host.display, False);
    XCloseDisplay (host.display);
    XSetErrorHandler (previousHandler);
    return result;
}
} // namespace

TEST (Lv2Editor, OpensInTheHostWindowAtItsOwnSizeAndDraws)
{
    Lv2World world;
    ASSERT_NE (world.getPlugin(), nullptr);
    Lv2Instance instance (world);
    ASSERT_TRUE (instance.isValid());
    instance.runSilence();

    const auto editor = openEditor (world, instance);
    ASSERT_TRUE (editor.opened) << "the UI did not instantiate (or no X display)";
    EXPECT_TRUE (editor.childOfHostWindow);
    EXPECT_GT (editor.width, 0);
    EXPECT_EQ (editor.requestedWidth, editor.width) << "the host was asked for the editor's size";
    EXPECT_EQ (editor.requestedHeight, editor.height);
    EXPECT_GT (editor.coloursDrawn, minimumColoursDrawn);

    // The plug-in runs on after its editor closed.
    instance.runSilence();
}

TEST (Lv2Editor, FollowsTheZoomFactorOfARestoredState)
{
    Lv2World world;
    ASSERT_NE (world.getPlugin(), nullptr);
    Lv2Instance instance (world);
    instance.runSilence();
    const auto atZoomOne = openEditor (world, instance);

    // The zoom factor is the state's last field: 1.5 written as a little-endian float.
    auto state = instance.saveState();
    auto bytes = zenvar::test::getProcessorState (state);
    ASSERT_EQ (bytes.getSize(), 36u);
    const float zoom = 1.5f;
    juce::uint32 bits;
    std::memcpy (&bits, &zoom, 4);
    bits = juce::ByteOrder::swapIfBigEndian (bits);
    bytes.copyFrom (&bits, 32, 4);
    const auto text = bytes.toBase64Encoding();
    state[std::string (ZENVAR_LV2_URI) + ":StateString"].second.assign (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8() + 1);
    ASSERT_EQ (instance.restoreState (state), 0);

    const auto atZoomOneAndAHalf = openEditor (world, instance);
    ASSERT_TRUE (atZoomOne.opened && atZoomOneAndAHalf.opened);
    EXPECT_NEAR (atZoomOneAndAHalf.width, 1.5 * atZoomOne.width, 1.0);
    EXPECT_GT (atZoomOneAndAHalf.height, atZoomOne.height);
}
