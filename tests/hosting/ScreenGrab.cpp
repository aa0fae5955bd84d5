/*
 * Opens a new X connection on each call and copies the requested rectangle of the root window into
 * a vector, row by row from the top, one 32-bit pixel value each; the vector is empty when no
 * display opens.
 */
#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

std::vector<std::uint32_t> grabScreen (int x, int y, int width, int height)
{
    std::vector<std::uint32_t> pixels;
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return pixels;

    XSync (display, False);

    // When XGetImage returns null the vector stays empty, but the display is still closed below.
    if (auto* image = XGetImage (display, DefaultRootWindow (display), x, y, (unsigned int) width,
                                 (unsigned int) height, AllPlanes, ZPixmap))
    {
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                pixels.push_back ((std::uint32_t) XGetPixel (image, column, row));

        XDestroyImage (image);
    }

    XCloseDisplay (display);
    return pixels;
}
