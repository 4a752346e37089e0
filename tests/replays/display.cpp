// SPDX-License-Identifier: GPL-3.0-or-later
#include "display.h"
#include "test_support.h"
#include "platform/png_decode.h"
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

// A request about a window that is gone must not end the test.
static int ignore_x_error(Display*, XErrorEvent*) { return 0; }

bool start_display(VirtualDisplay& d, int w, int h) {
    d.server = start_virtual_display(d.name, d.server_pipe, w, h);
    if (d.server < 0) return false;
    XSetErrorHandler(ignore_x_error);
    d.x = XOpenDisplay(d.name.c_str());
    return d.x != nullptr;
}

static bool window_manager_running(Display* x) {
    Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                    &after, &data) == Success && count == 1;
    if (data) XFree(data);
    return found;
}

static bool window_managed(Display* x, Window w) {
    Atom wm_state = XInternAtom(x, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool managed = XGetWindowProperty(x, w, wm_state, 0, 2, False, AnyPropertyType, &type, &format, &count, &after,
                                      &data) == Success && count > 0;
    if (data) XFree(data);
    return managed;
}

// openbox names itself on the root window before it has settled, and right
// after starting it sometimes leaves requests it has already read unanswered
// until the next event reaches it: a window mapped then never shows, and the
// game waits for it forever. A window of the test's own that openbox takes
// into its care proves it runs; a change of a root property while the window
// waits wakes it.
static bool window_manager_takes_windows(Display* x) {
    Atom wake = XInternAtom(x, "_VELMORA_TEST_WAKE", False);
    Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 16, 16, 0, 0, 0);
    XMapWindow(x, probe);
    XSync(x, False);
    bool managed = false;
    auto deadline = Clock::now() + std::chrono::seconds(20);
    auto next_wake = Clock::now() + std::chrono::milliseconds(500);
    while (!(managed = window_managed(x, probe)) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (Clock::now() < next_wake) continue;
        XChangeProperty(x, DefaultRootWindow(x), wake, XA_STRING, 8, PropModeReplace, nullptr, 0);
        XSync(x, False);
        next_wake = Clock::now() + std::chrono::milliseconds(500);
    }
    XDestroyWindow(x, probe);
    XSync(x, False);
    return managed;
}

bool start_window_manager(VirtualDisplay& d) {
    d.window_manager = start_program({"openbox"}, "", {"DISPLAY=" + d.name}, "/dev/null");
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        if (window_manager_running(d.x)) return window_manager_takes_windows(d.x);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void stop_display(VirtualDisplay& d) {
    if (d.window_manager > 0) end_program(d.window_manager);
    if (d.x) XCloseDisplay(d.x);
    if (d.server > 0) {
        kill(d.server, SIGTERM);
        waitpid(d.server, nullptr, 0);
    }
    if (d.server_pipe >= 0) close(d.server_pipe);
    d = VirtualDisplay{};
}

pid_t start_velmora(const VirtualDisplay& d, const std::string& dir, const std::vector<std::string>& args) {
    // No sound card here. SDL draws in software: the system's GL driver is unloaded
    // before a sanitized build checks for leaks, so its memory could not be told from ours.
    std::string suppressions = std::string(VELMORA_SOURCE_DIR) + "/tests/window/lsan_suppressions.txt";
    std::vector<std::string> argv = {std::string(VELMORA_BINARY_DIR) + "/velmora"};
    argv.insert(argv.end(), args.begin(), args.end());
    return start_program(argv, dir,
                       {"DISPLAY=" + d.name, "SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software",
                        "SDL_FRAMEBUFFER_ACCELERATION=0", "LSAN_OPTIONS=suppressions=" + suppressions},
                       dir + "/output.txt");
}

int xdotool(const VirtualDisplay& d, const std::string& args) {
    return system(("DISPLAY=" + d.name + " timeout 10 xdotool " + args + " >/dev/null 2>&1").c_str());
}

Window find_game_window(const VirtualDisplay& d, pid_t game, double seconds) {
    return (Window)find_velmora_window(d.name, seconds, [game] { return waitpid(game, nullptr, WNOHANG) == game; });
}

Grab grab_window(const VirtualDisplay& d, Window window) {
    Grab g;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d.x, window, &a)) return g;
    XImage* image = XGetImage(d.x, window, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
    if (!image) return g;
    g.w = a.width;
    g.h = a.height;
    g.pixels.resize((size_t)g.w * g.h);
    for (int y = 0; y < g.h; y++)
        for (int x = 0; x < g.w; x++) g.pixels[(size_t)y * g.w + x] = (uint32_t)XGetPixel(image, x, y) & 0xffffff;
    XDestroyImage(image);
    return g;
}

Box lit_box(const Grab& g) {
    int left = g.w, top = g.h, right = -1, bottom = -1;
    for (int y = 0; y < g.h; y++)
        for (int x = 0; x < g.w; x++)
            if (g.pixels[(size_t)y * g.w + x] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return Box{};
    return Box{left, top, right - left + 1, bottom - top + 1};
}

static void block_average(const uint32_t* pixels, int stride, int x0, int y0, int x1, int y1, int out[3]) {
    long sum[3] = {0, 0, 0}, n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++, n++)
            for (int c = 0; c < 3; c++) sum[c] += (pixels[(size_t)y * stride + x] >> (16 - 8 * c)) & 0xff;
    for (int c = 0; c < 3; c++) out[c] = n ? (int)(sum[c] / n) : 0;
}

int block_difference(const std::vector<uint32_t>& shot, const Grab& g, const Box& box) {
    if (shot.size() != 640u * 480u || box.w <= 0 || box.x + box.w > g.w || box.y + box.h > g.h) return 256;
    int worst = 0;
    for (int by = 0; by < 6; by++)
        for (int bx = 0; bx < 8; bx++) {
            int a[3], b[3];
            block_average(shot.data(), 640, bx * 80, by * 80, bx * 80 + 80, by * 80 + 80, a);
            // the same block as the screen shows it
            int x0 = box.x + bx * box.w / 8, x1 = box.x + (bx + 1) * box.w / 8;
            int y0 = box.y + by * box.h / 6, y1 = box.y + (by + 1) * box.h / 6;
            block_average(g.pixels.data(), g.w, x0, y0, x1, y1, b);
            for (int c = 0; c < 3; c++) worst = std::max(worst, abs(a[c] - b[c]));
        }
    return worst;
}

std::vector<uint32_t> read_frame_png(const std::string& path) {
    std::string bytes = read_file(path);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!decode_png((const uint8_t*)bytes.data(), bytes.size(), pixels, w, h) || w != 640 || h != 480) return {};
    for (uint32_t& p : pixels) p &= 0xffffff;
    return pixels;
}

std::vector<std::pair<int, std::string>> reported_shots(const std::string& output) {
    std::vector<std::pair<int, std::string>> shots;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        int frame = 0;
        char name[512] = "";
        if (sscanf(line.c_str(), "velmora: frame %d written to %511s", &frame, name) == 2) shots.push_back({frame, name});
    }
    return shots;
}
