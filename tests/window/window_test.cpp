// SPDX-License-Identifier: GPL-3.0-or-later
// The real game in a window on a virtual X display, ended the two ways a
// player ends it: Alt+F4 on the keyboard, and the window's close button.
#include "test_support.h"
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A request about a window that is already gone must fail the test, not end it.
int x_errors = 0;
int count_x_error(Display*, XErrorEvent*) {
    x_errors++;
    return 0;
}

// One virtual display for the suite; Xvfb picks a free number and tells it through a pipe.
pid_t xvfb_pid = -1;
int xvfb_pipe = -1;
std::string display_name;

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        xvfb_pid = start_virtual_display(display_name, xvfb_pipe);
        ASSERT_GT(xvfb_pid, 0) << "Xvfb did not start";
    }
    static void TearDownTestSuite() {
        if (xvfb_pid > 0) {
            kill(xvfb_pid, SIGTERM);
            waitpid(xvfb_pid, nullptr, 0);
        }
        if (xvfb_pipe >= 0) close(xvfb_pipe);
    }

    std::string dir;
    pid_t game = -1;
    Display* x = nullptr;

    void SetUp() override {
        dir = scratch_dir(std::string("window_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // windowed, music 40 %, effects 60 %
        const unsigned char config[12] = {1, 0, 0, 0, 40, 0, 0, 0, 60, 0, 0, 0};
        write_file(dir + "/config.dat", std::string((const char*)config, sizeof config));
        add_data_folder(dir);
        x_errors = 0;
        XSetErrorHandler(count_x_error);
        x = XOpenDisplay(display_name.c_str());
        ASSERT_NE(x, nullptr) << "cannot open display " << display_name;
    }
    void TearDown() override {
        if (game > 0) end_program(game);
        if (x) XCloseDisplay(x);
    }

    void start_game() {
        // No sound card here. SDL draws in software: the system's GL driver is unloaded
        // before a sanitized build checks for leaks, so its memory could not be told from ours.
        std::string suppressions = std::string(VELMORA_SOURCE_DIR) + "/tests/window/lsan_suppressions.txt";
        game = start_program({std::string(VELMORA_BINARY_DIR) + "/velmora"}, dir,
                             {"DISPLAY=" + display_name, "SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software",
                              "SDL_FRAMEBUFFER_ACCELERATION=0", "LSAN_OPTIONS=suppressions=" + suppressions},
                             dir + "/output.txt");
    }

    // The game's window once it is mapped; 0 if none appears in time.
    Window find_window(double seconds) {
        return (Window)find_velmora_window(display_name, seconds, [this] {
            if (wait_for_exit(game, 0) == -1) return false;
            game = -1;   // it ended before showing a window
            return true;
        });
    }

    std::string log() { return read_file(dir + "/output.txt"); }

    // Starts the game and checks the window it opens, and that it keeps running untouched.
    void start_game_window(Window& w) {
        start_game();
        w = find_window(30);
        ASSERT_NE(w, 0u) << log();
        char* name = nullptr;
        ASSERT_TRUE(XFetchName(x, w, &name));
        EXPECT_STREQ(name, "Velmora");
        XFree(name);
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(x, w, &attributes));
        EXPECT_EQ(attributes.width, 640);
        EXPECT_EQ(attributes.height, 480);
        int status = wait_for_exit(game, 1.0);
        if (status != -1) {
            game = -1;
            FAIL() << "the game ended by itself with status " << status << ": " << log();
        }
    }

    void expect_normal_end(const char* after) {
        int status = wait_for_exit(game, 15);
        ASSERT_NE(status, -1) << "still running after " << after;
        game = -1;
        ASSERT_TRUE(WIFEXITED(status)) << log();
        EXPECT_EQ(WEXITSTATUS(status), 0) << log();
    }
};

TEST_F(WindowTest, AltF4FromTheKeyboardEndsTheGame) {
    Window w = 0;
    ASSERT_NO_FATAL_FAILURE(start_game_window(w));
    // held the way a player holds them: Alt, then F4, both down for a moment
    std::string xdotool = "DISPLAY=" + display_name + " timeout 5 xdotool ";
    std::string window = " --window " + std::to_string(w) + " alt+F4";
    ASSERT_EQ(system((xdotool + "keydown" + window).c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    system((xdotool + "keyup" + window).c_str());   // the game may be gone by now
    expect_normal_end("Alt+F4");
}

TEST_F(WindowTest, ClosingTheWindowEndsTheGame) {
    Window w = 0;
    ASSERT_NO_FATAL_FAILURE(start_game_window(w));
    // what a window manager sends when the close button is clicked
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(x, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    ASSERT_TRUE(XSendEvent(x, w, False, NoEventMask, &event));
    XSync(x, False);
    ASSERT_EQ(x_errors, 0);
    expect_normal_end("the window was closed");
}

}  // namespace
