#pragma once

#include <memory>
#include <ostream>
#include <vector>

namespace zenvar::test
{

/** A window of the host's own on the X display that DISPLAY names, mapped on screen, into which a
    plug-in embeds its editor; it also reports what the X server knows about the embedded window.
    Xlib stays inside the .cpp, away from the JUCE and CLAP headers. [main thread] */
class X11HostWindow
{
public:
    X11HostWindow (int width, int height);
    ~X11HostWindow();

    /** False when no X display could be opened. */
    bool isOpen() const noexcept;

    /** The window's X11 ID, as clap_window.x11 expects it. */
    unsigned long getWindowId() const noexcept;

    struct Size
    {
        int width, height;

        bool operator== (const Size& other) const { return width == other.width && height == other.height; }

        friend std::ostream& operator<< (std::ostream& stream, const Size& size)
        {
            return stream << size.width << " x " << size.height;
        }
    };

    /** The sizes of the windows embedded in this one, as the X server reports them. */
    std::vector<Size> getEmbeddedWindowSizes() const;

    /** The number of different colours in the top-left `area` of the window as the X server shows
        it, embedded windows included: 1 for a window nothing has painted into. */
    int countColours (Size area) const;

    struct Error
    {
        int errorCode, requestCode;
    };

    /** The X errors reported to this process (on any connection) while the window existed. Like
        every desktop host, whose toolkit installs an error handler, the window keeps them from
        ending the process, as Xlib's default handler would. */
    std::vector<Error> getErrors() const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};

} // namespace zenvar::test
