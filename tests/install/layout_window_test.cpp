// SPDX-License-Identifier: GPL-3.0-or-later
// The real game in a window on a virtual display whose keyboard is switched,
// while the game runs, to a German layout's letters: the key labelled Z sits
// where Y is. Pressing it (with X) at the Title must still confirm, which
// chooses the leaving entry and ends the game.
#include "test_support.h"
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include "layout_swap.h"
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The game's window id, found by its caption; "" when none shows in time.
std::string find_window(const std::string& display, std::future<int>& game, double seconds) {
    unsigned long id = find_velmora_window(display, seconds, [&game] {
        return game.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    return id ? std::to_string(id) : "";
}

TEST(KeyboardLayoutWindow, TheKeyLabelledZConfirmsWhereverItSits) {
    std::string display;
    int xvfb_pipe = -1;
    pid_t xvfb = start_virtual_display(display, xvfb_pipe);
    ASSERT_GT(xvfb, 0) << "Xvfb did not start";
    Display* x = XOpenDisplay(display.c_str());
    ASSERT_NE(x, nullptr);

    std::string dir = scratch_dir("install_layout_window");
    const unsigned char windowed[12] = {1, 0, 0, 0, 40, 0, 0, 0, 60, 0, 0, 0};
    write_file(dir + "/config.dat", std::string((const char*)windowed, sizeof windowed));
    add_data_folder(dir);
    std::string command = "cd '" + dir + "' && DISPLAY=" + display +
                          " SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 LSAN_OPTIONS=suppressions='" VELMORA_SOURCE_DIR
                          "/tests/window/lsan_suppressions.txt' timeout 90 '" VELMORA_BINARY_DIR
                          "/velmora' >output.txt 2>&1";
    std::future<int> game = std::async(std::launch::async, [&] { return system(command.c_str()); });

    std::string window = find_window(display, game, 30);
    EXPECT_NE(window, "") << read_file(dir + "/output.txt");
    if (!window.empty()) {
        swap_y_and_z(x);
        // X puts the Title's cursor on its leaving entry and the key labelled Z confirms it;
        // both are ignored until the Title has faded in, so they are tapped until the game
        // ends. Sent back to back, they reach the same frame: an X lost to the fade-in's last
        // frame before a Z in the first ready one would confirm the Story instead.
        std::string taps =
            "DISPLAY=" + display + " timeout 5 xdotool key --delay 0 --window " + window + " x z >/dev/null 2>&1";
        auto deadline = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < deadline && game.wait_for(std::chrono::milliseconds(300)) != std::future_status::ready)
            system(taps.c_str());
    }
    int raw = game.get();   // at the latest when timeout ends it
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0)
        << "the game did not end by its menu (status " << raw << "): " << read_file(dir + "/output.txt");

    XCloseDisplay(x);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    close(xvfb_pipe);
}

}  // namespace
