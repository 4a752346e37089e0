// SPDX-License-Identifier: GPL-3.0-or-later
// Full screen under X without a window manager that knows full-screen windows:
// SDL then believes its window covers the screen while X keeps it at its first
// size, and the picture comes out cropped. There the window is sized by hand.
#include "platform/sdl/backend_sdl_x11.h"
#include <SDL2/SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11) && defined(VELMORA_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// A window manager that follows the desktop conventions announces itself on the root window.
static bool has_fullscreen_window_manager(Display* display) {
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                    &format, &count, &after, &data) == Success &&
                 type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
}

void fit_fullscreen_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    if (has_fullscreen_window_manager(display)) return;
    SDL_Rect bounds;
    XWindowAttributes now;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0 ||
        !XGetWindowAttributes(display, info.info.x11.window, &now))
        return;
    if (now.x == bounds.x && now.y == bounds.y && now.width == bounds.w && now.height == bounds.h) return;
    XMoveResizeWindow(display, info.info.x11.window, bounds.x, bounds.y, (unsigned)bounds.w, (unsigned)bounds.h);
    XRaiseWindow(display, info.info.x11.window);
    XSync(display, False);
}
#else
void fit_fullscreen_window(SDL_Window*) {}
#endif
