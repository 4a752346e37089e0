// SPDX-License-Identifier: GPL-3.0-or-later
// Online in the real window: two games on two virtual displays, one hosting
// and one joining on loopback, play the first turns. The host's screen shows
// the joined player in the set-up, the guest's move, and "Waiting for" while
// the guest is held still. Every wait is on what the games show: the frame
// numbers their F12 shots report, and their own lines.
#include <gtest/gtest.h>
#include "display.h"
#include "replay_runs.h"
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Screen {
    VirtualDisplay display;
    std::string dir;
    pid_t game = -1;
    Window window = 0;

    std::string log() const { return read_file(dir + "/output.txt"); }

    // The F12 shots the game reported: frame and file, in order.
    // (the names the game prints are its own folder's when not absolute)
    std::vector<std::pair<int, std::string>> shots() const {
        std::vector<std::pair<int, std::string>> all = reported_shots(log());
        for (auto& shot : all)
            if (!shot.second.empty() && shot.second[0] != '/') shot.second = dir + "/" + shot.second;
        return all;
    }
    // Takes an F12 shot; its frame and file ({-1, ""} when none comes).
    std::pair<int, std::string> shot() {
        size_t before = shots().size();
        xdotool(display, "key F12");
        auto deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline) {
            auto all = shots();
            if (all.size() > before) return all.back();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {-1, ""};
    }
    int wait_for_frame(int frame) {
        auto deadline = Clock::now() + std::chrono::seconds(180);
        int now = -1;
        while (Clock::now() < deadline && (now = shot().first) < frame) {
            if (now < 0) return now;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return now;
    }
    bool wait_for_line(const std::string& text) {
        auto deadline = Clock::now() + std::chrono::seconds(120);
        while (Clock::now() < deadline) {
            if (log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    void keys(const std::string& names) { xdotool(display, "key --delay 150 " + names); }
};

// Pixels brighter than the board's and frames' colours in a box of a shot: the
// online lines' light letters.
int light_pixels(const std::string& png, int x0, int y0, int x1, int y1) {
    std::vector<uint32_t> p = read_frame_png(png);
    if (p.empty()) return -1;
    int count = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            uint32_t c = p[(size_t)y * 640 + x];
            if (((c >> 16) & 255) > 200 && ((c >> 8) & 255) > 180 && (c & 255) > 120) count++;
        }
    return count;
}

int differing_pixels(const std::string& a, const std::string& b, int x0, int y0, int x1, int y1) {
    std::vector<uint32_t> p = read_frame_png(a), q = read_frame_png(b);
    if (p.empty() || q.empty()) return -1;
    int count = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) count += p[(size_t)y * 640 + x] != q[(size_t)y * 640 + x];
    return count;
}

class OnlineWindow : public ::testing::Test {
protected:
    Screen host, guest;
    void TearDown() override {
        for (Screen* s : {&guest, &host}) {
            if (s->game > 0) end_program(s->game);
            stop_display(s->display);
        }
    }
    void start(Screen& s, const char* name, const std::vector<std::string>& args) {
        s.dir = replay_folder(std::string("online_window_") + name);
        write_file(s.dir + "/config.dat", le_bytes({1, 40, 60}));
        ASSERT_TRUE(start_display(s.display, 800, 600)) << "Xvfb did not start";
        s.game = start_velmora(s.display, s.dir, args);
        s.window = find_game_window(s.display, s.game, 60);
        ASSERT_NE(s.window, 0u) << s.log();
        xdotool(s.display, "windowfocus --sync " + std::to_string(s.window));
    }
};

TEST_F(OnlineWindow, AHostAndAGuestPlayTheirFirstTurns) {
    int port = free_udp_port();
    ASSERT_GT(port, 0);
    ASSERT_NO_FATAL_FAILURE(start(host, "host", {"--host", std::to_string(port), "--code", "WINDOW", "--name", "Host"}));
    ASSERT_TRUE(host.wait_for_line("players join with")) << host.log();
    ASSERT_GE(host.wait_for_frame(260), 260) << host.log();   // the set-up has faded in
    auto alone = host.shot();

    ASSERT_NO_FATAL_FAILURE(start(guest, "guest", {"--join", "127.0.0.1:" + std::to_string(port), "--code", "WINDOW",
                                                   "--name", "Ilse"}));
    ASSERT_TRUE(host.wait_for_line("Ilse joined")) << host.log();
    ASSERT_TRUE(guest.wait_for_line("joined the game")) << guest.log();
    // the joined player's name under seat 1's stone, on both screens
    auto joined = host.shot();
    ASSERT_GT(joined.first, 0);
    joined = {host.wait_for_frame(joined.first + 30), ""};
    joined = host.shots().back();
    EXPECT_GT(light_pixels(joined.second, 550, 210, 612, 230), light_pixels(alone.second, 550, 210, 612, 230) + 20)
        << joined.second;

    // the host walks to its seat and on to the guest's row; the guest takes its
    // seat and steps past it; the host starts the match
    host.keys("Down Down Down Down Down z z");
    int at = host.wait_for_frame(host.shot().first + 20);
    guest.keys("z z");
    at = host.wait_for_frame(at + 20);
    host.keys("z");
    // fade-out, fade-in and the countdown: the first turn (the host's) comes after
    ASSERT_GE(host.wait_for_frame(at + 350), at + 350) << host.log();
    host.keys("Right Right z");   // the host places at (5, 3)
    at = host.wait_for_frame(host.shot().first + 20);
    auto before_move = host.shots().back();
    guest.keys("Left Up z");      // the guest places at (3, 2)
    at = host.wait_for_frame(at + 40);
    auto after_move = host.shots().back();
    // the cell (3, 2) is centred at (304, 192): the guest's stone shows on the host's screen
    EXPECT_GT(differing_pixels(before_move.second, after_move.second, 292, 180, 316, 204), 100)
        << before_move.second << " " << after_move.second;

    // the guest held still: the host runs out of frames to guess and waits, saying for whom
    kill(guest.game, SIGSTOP);
    int light_before = light_pixels(after_move.second, 180, 230, 400, 250), light_waiting = light_before;
    std::string waiting;
    auto deadline = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < deadline && light_waiting < light_before + 100) {
        waiting = host.shot().second;
        light_waiting = light_pixels(waiting, 180, 230, 400, 250);
    }
    kill(guest.game, SIGCONT);
    EXPECT_GE(light_waiting, light_before + 100) << "no \"Waiting for\" on " << waiting;

    // the guest leaves; the host is told and plays on, then closes too
    at = host.wait_for_frame(host.shot().first + 30);
    xdotool(guest.display, "keydown alt+F4");
    int status = wait_for_exit(guest.game, 60);
    xdotool(guest.display, "keyup alt+F4");
    guest.game = -1;
    ASSERT_TRUE(WIFEXITED(status)) << guest.log();
    EXPECT_EQ(WEXITSTATUS(status), 0) << guest.log();
    ASSERT_TRUE(host.wait_for_line("Ilse has left")) << host.log();
    xdotool(host.display, "keydown alt+F4");
    status = wait_for_exit(host.game, 60);
    xdotool(host.display, "keyup alt+F4");
    host.game = -1;
    ASSERT_TRUE(WIFEXITED(status)) << host.log();
    EXPECT_EQ(WEXITSTATUS(status), 0) << host.log();
    printf("shots: set-up %s, move %s, waiting %s\n", joined.second.c_str(), after_move.second.c_str(), waiting.c_str());
}

}  // namespace
