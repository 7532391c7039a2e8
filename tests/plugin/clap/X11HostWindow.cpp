/*
 * Implements the host window with Xlib. The constructor opens the display that DISPLAY names,
 * installs a process-wide error handler that appends to a file-level list, and creates and maps a
 * black top-level window; the destructor takes these down again. The query methods call `XSync`
 * first, so this connection's earlier requests are processed and their errors reported before
 * anything is read. `isOpen` tells the caller whether a display was opened at all.
 */
#include "X11HostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <set>

namespace zenvar::test
{

namespace
{
// A single list for the whole process, because Xlib's error handler is global and receives no
// context pointer; it is cleared each time a window opens a display.
std::vector<X11HostWindow::Error> errorsReported;

int recordError (Display*, XErrorEvent* event)
{
    errorsReported.push_back ({ event->error_code, event->request_code });
    return 0;
}
} // namespace

struct X11HostWindow::Connection
{
    Display* display = nullptr;
    Window window = 0;
    XErrorHandler previousErrorHandler = nullptr;
};

X11HostWindow::X11HostWindow (int width, int height)
    : connection (std::make_unique<Connection>())
{
    auto& c = *connection;
    c.display = XOpenDisplay (nullptr);

    if (c.display == nullptr)
        return;

    // Cleared before the handler is installed, so the list holds only errors raised while this
    // window exists.
    errorsReported.clear();
    c.previousErrorHandler = XSetErrorHandler (recordError);

    const auto screen = DefaultScreen (c.display);
    c.window = XCreateSimpleWindow (c.display, RootWindow (c.display, screen), 0, 0, (unsigned) width, (unsigned) height, 0,
                                    BlackPixel (c.display, screen), BlackPixel (c.display, screen));
    XMapWindow (c.display, c.window);
    // Waits until the server has processed the create and map requests, so a plug-in can embed
    // into the window straight away.
    XSync (c.display, False);
}

X11HostWindow::~X11HostWindow()
{
    auto& c = *connection;

    if (c.display == nullptr)
        return;

    XDestroyWindow (c.display, c.window);
    XCloseDisplay (c.display);
    // The previous handler returns only after the display is closed, so errors raised while
    // closing still reach `recordError`.
    XSetErrorHandler (c.previousErrorHandler);
}

bool X11HostWindow::isOpen() const noexcept
{
    return connection->display != nullptr;
}

unsigned long X11HostWindow::getWindowId() const noexcept
{
    return connection->window;
}

std::vector<X11HostWindow::Size> X11HostWindow::getEmbeddedWindowSizes() const
{
    auto& c = *connection;
    std::vector<Size> sizes;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int numChildren = 0;

    XSync (c.display, False);

    if (XQueryTree (c.display, c.window, &root, &parent, &children, &numChildren) == 0)
        return sizes;

    for (unsigned int i = 0; i < numChildren; ++i)
    {
        XWindowAttributes attributes;

        // A child destroyed since `XQueryTree` ran makes this call fail and is left out of the
        // result.
        if (XGetWindowAttributes (c.display, children[i], &attributes) != 0)
            sizes.push_back ({ attributes.width, attributes.height });
    }

    if (children != nullptr)
        XFree (children);

    return sizes;
}

std::vector<X11HostWindow::Error> X11HostWindow::getErrors() const
{
    XSync (connection->display, False);
    return errorsReported;
}

int X11HostWindow::countColours (Size area) const
{
    auto& c = *connection;
    XSync (c.display, False);
    // The area starts at the window's top-left corner. If `XGetImage` returns no image, 0 is
    // returned.
    auto* image = XGetImage (c.display, c.window, 0, 0, (unsigned) area.width, (unsigned) area.height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return 0;

    std::set<unsigned long> colours;

    // Each pixel value goes into a set, so a window nothing has painted stays one black value and
    // the result is 1.
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            colours.insert (XGetPixel (image, x, y));

    XDestroyImage (image);
    return (int) colours.size();
}

} // namespace zenvar::test
