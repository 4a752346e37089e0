// SPDX-License-Identifier: GPL-3.0-or-later
// The window's first size: the largest whole multiple of 640 x 480 that fits
// the desktop, centred on it, and still free to be resized.
#include "test_support.h"
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

struct Desktop {
    int width, height;
    int window_width, window_height;
};

TEST(WindowSize, OpensAtTheLargestWholeMultipleThatFitsTheDesktop) {
    const Desktop desktops[] = {{1920, 1080, 1280, 960}, {2560, 1600, 1920, 1440}};
    for (const Desktop& d : desktops) {
        SCOPED_TRACE(std::to_string(d.width) + " x " + std::to_string(d.height));
        std::string display;
        int report = -1;
        pid_t xvfb = start_virtual_display(display, report, d.width, d.height);
        ASSERT_GT(xvfb, 0) << "Xvfb did not start";
        std::string dir = scratch_dir("window_size_" + std::to_string(d.width));
        add_data_folder(dir);
        std::string suppressions = std::string(VELMORA_SOURCE_DIR) + "/tests/window/lsan_suppressions.txt";
        pid_t game = start_program({std::string(VELMORA_BINARY_DIR) + "/velmora", "--window"}, dir,
                                   {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software",
                                    "SDL_FRAMEBUFFER_ACCELERATION=0", "LSAN_OPTIONS=suppressions=" + suppressions},
                                   dir + "/output.txt");
        Window w = (Window)find_velmora_window(display, 30, [&] { return wait_for_exit(game, 0) != -1; });
        Display* x = XOpenDisplay(display.c_str());
        ASSERT_NE(x, nullptr);
        ASSERT_NE(w, 0u) << read_file(dir + "/output.txt");
        // the size it was given, once it has settled
        XWindowAttributes a{};
        for (int tries = 0; tries < 50; tries++) {
            XGetWindowAttributes(x, w, &a);
            if (a.width == d.window_width) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(a.width, d.window_width);
        EXPECT_EQ(a.height, d.window_height);
        int left = 0, top = 0;
        Window child;
        XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &left, &top, &child);
        EXPECT_EQ(left, (d.width - d.window_width) / 2);
        EXPECT_EQ(top, (d.height - d.window_height) / 2);
        XSizeHints hints{};
        long supplied = 0;
        XGetWMNormalHints(x, w, &hints, &supplied);
        bool fixed = (hints.flags & PMinSize) && (hints.flags & PMaxSize) && hints.min_width == hints.max_width;
        EXPECT_FALSE(fixed) << "the window can still be resized";
        XCloseDisplay(x);
        end_program(game);
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
        close(report);
    }
}

}  // namespace
