// SPDX-License-Identifier: GPL-3.0-or-later
// The real game in a window on a virtual X display, ended the two ways a
// player ends it: Alt+F4 on the keyboard, and the window's close button.
#include "test_support.h"
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include "layout_swap.h"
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

// The frame the game shows now, read from the line F12 prints (0 when none comes).
int frame_shown(const std::string& display, Window w, const std::string& log_path) {
    size_t before = read_file(log_path).size();
    system(("DISPLAY=" + display + " timeout 5 xdotool key --window " + std::to_string(w) + " F12 >/dev/null 2>&1").c_str());
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        std::string text = read_file(log_path);
        size_t at = text.find("frame ", before);
        if (at != std::string::npos && text.find(" written", at) != std::string::npos) return atoi(text.c_str() + at + 6);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

// Until the game shows frame `frame` or later; false when it never does.
bool wait_for_frame(const std::string& display, Window w, const std::string& log_path, int frame) {
    auto deadline = Clock::now() + std::chrono::seconds(90);
    while (Clock::now() < deadline) {
        int now = frame_shown(display, w, log_path);
        if (now == 0) return false;
        if (now >= frame) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// The online scene's fields take text as the keyboard's layout types it: with
// Z and Y swapped (a German layout's letters), the code typed "zyxc9" arrives
// as ZYXC9, and neither its Z nor its X acts as confirm or back. Enter hosts,
// which the game tells on standard output with the port and code typed.
TEST_F(WindowTest, TheOnlineScenesFieldsTakeTextAsTheLayoutTypesIt) {
    Window w = 0;
    ASSERT_NO_FATAL_FAILURE(start_game_window(w));
    swap_y_and_z(x);

    std::string log_path = dir + "/output.txt";
    std::string xdotool = "DISPLAY=" + display_name + " timeout 10 xdotool ";
    std::string window = " --window " + std::to_string(w) + " ";
    // the Title takes keys from frame 250; O opens the scene, which takes keys 96 frames later
    ASSERT_TRUE(wait_for_frame(display_name, w, log_path, 256)) << log();
    system((xdotool + "key" + window + "o").c_str());
    int opened = frame_shown(display_name, w, log_path);
    ASSERT_TRUE(wait_for_frame(display_name, w, log_path, opened + 110)) << log();
    int port = free_udp_port();
    // Host: the port field (7849, typed over), Enter, the code field, Enter
    system((xdotool + "key --delay 120" + window + "z").c_str());
    system((xdotool + "type --delay 120" + window + std::to_string(port)).c_str());
    system((xdotool + "key --delay 120" + window + "Return").c_str());
    system((xdotool + "type --delay 120" + window + "zyxc9").c_str());
    system((xdotool + "key --delay 120" + window + "Return").c_str());
    auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline && log().find("hosting on UDP port") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(log().find("hosting on UDP port " + std::to_string(port) + ";"), std::string::npos) << log();
    EXPECT_NE(log().find("--code ZYXC9\n"), std::string::npos) << log();

    system((xdotool + "keydown" + window + "alt+F4").c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    system((xdotool + "keyup" + window + "alt+F4").c_str());
    expect_normal_end("Alt+F4 while hosting from the online scene");
}

}  // namespace
