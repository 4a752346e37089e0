// SPDX-License-Identifier: GPL-3.0-or-later
// The real window on a virtual X display: a run recorded there replays
// off-screen frame for frame, a replay shown there touches no file, F12 keeps
// the frame on screen, and the picture fills the screen or window it is given.
#include <gtest/gtest.h>
#include "display.h"
#include "replay_runs.h"
#include <chrono>
#include <cstdio>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int TITLE_READY = 250;   // the first frame the Title takes keys

class GameWindow : public ::testing::Test {
protected:
    VirtualDisplay display;
    pid_t game = -1;
    Window window = 0;
    std::string dir;

    void TearDown() override {
        if (game > 0) end_program(game);
        stop_display(display);
    }

    std::string log() { return read_file(dir + "/output.txt"); }

    void start(int screen_w, int screen_h, bool window_manager, const std::vector<std::string>& args) {
        ASSERT_TRUE(start_display(display, screen_w, screen_h)) << "Xvfb did not start";
        if (window_manager) {
            ASSERT_TRUE(start_window_manager(display)) << "openbox did not start";
        }
        game = start_velmora(display, dir, args);
        window = find_game_window(display, game, 60);
        ASSERT_NE(window, 0u) << log();
        if (!window_manager) xdotool(display, "windowfocus --sync " + std::to_string(window));
    }

    // F12 shots the game has reported: frame number and file name, in order.
    std::vector<std::pair<int, std::string>> shots_reported() { return reported_shots(log()); }

    // Presses F12 and returns the frame the game reports for it; -1 when none comes.
    int frame_now() {
        size_t before = shots_reported().size();
        xdotool(display, "key F12");
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            auto shots = shots_reported();
            if (shots.size() > before) return shots.back().first;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

    // Waits until the game has shown frame `frame`; the frame it reports then.
    int wait_for_frame(int frame) {
        auto deadline = Clock::now() + std::chrono::seconds(120);
        int now = -1;
        while (Clock::now() < deadline && (now = frame_now()) < frame) {
            if (now < 0) return now;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return now;
    }

    void expect_exit_status_0(double seconds) {
        int status = wait_for_exit(game, seconds);
        ASSERT_NE(status, -1) << "still running";
        game = -1;
        ASSERT_TRUE(WIFEXITED(status)) << log();
        EXPECT_EQ(WEXITSTATUS(status), 0) << log();
    }
};

TEST_F(GameWindow, ARunRecordedInTheWindowReplaysOffScreenFrameForFrame) {
    dir = replay_folder("window_record");
    write_file(dir + "/config.dat", le_bytes({1, 40, 60}));
    write_file(dir + "/save.dat", le_bytes({2, 5000, 400}));
    std::string start_copy = copy_folder(dir, "window_record_start");
    // a link planted at the first shot's name, leading nowhere: the game must
    // pass over it, not create the file it points to
    ASSERT_EQ(symlink("planted.png", (dir + "/velmora-0001.png").c_str()), 0);
    std::string record = dir + "/../window_record.rec";
    ASSERT_NO_FATAL_FAILURE(start(1024, 768, false, {"--record", record}));

    // Records, then its Reset; each time waiting until the scene takes keys
    int now = wait_for_frame(TITLE_READY + 10);
    ASSERT_GE(now, TITLE_READY + 10) << log();
    xdotool(display, "key --delay 300 Down Down z");
    now = wait_for_frame(frame_now() + 100);
    xdotool(display, "key --delay 300 Down Down z");
    now = wait_for_frame(frame_now() + 40);
    ASSERT_GT(now, 0) << log();
    xdotool(display, "keydown alt+F4");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xdotool(display, "keyup alt+F4");
    ASSERT_NO_FATAL_FAILURE(expect_exit_status_0(30));
    ASSERT_EQ(read_file(dir + "/save.dat"), std::string(64, '\0')) << "the run reset the records";

    std::string text = read_file(record);
    size_t end = text.rfind("# end ");
    ASSERT_NE(end, std::string::npos) << text;
    int last_frame = atoi(text.c_str() + end + 6);
    auto shots = shots_reported();
    ASSERT_GE(shots.size(), 4u);
    std::string args = "--dir '" + start_copy + "' --replay '" + record + "'";
    for (const auto& shot : shots)
        args += " --shot " + std::to_string(shot.first) + ":'" + start_copy + "/replayed-" + shot.second + "'";
    RunResult replayed = run_headless_game(args);
    ASSERT_EQ(replayed.status, 0) << replayed.errors;
    ASSERT_EQ(replayed.trace.size(), (size_t)last_frame);
    EXPECT_EQ(trace_ints(replayed.trace.back(), "save_data"), std::vector<int>(16, 0));
    EXPECT_EQ(trace_int(replayed.trace.back(), "scene"), 1);
    bool saw_records = false;
    for (const std::string& line : replayed.trace) saw_records = saw_records || trace_int(line, "scene") == 4;
    EXPECT_TRUE(saw_records);
    // every F12 picture is the frame the replay shows at that number
    for (const auto& shot : shots) {
        std::string mine = read_file(dir + "/" + shot.second);
        ASSERT_FALSE(mine.empty()) << shot.second;
        EXPECT_EQ(mine, read_file(start_copy + "/replayed-" + shot.second)) << "frame " << shot.first;
    }
    EXPECT_EQ(shots[0].second, "velmora-0002.png");
    EXPECT_EQ(shots[1].second, "velmora-0003.png");
    struct stat planted;
    EXPECT_NE(lstat((dir + "/planted.png").c_str(), &planted), 0) << "a shot went through the planted link";
    ASSERT_EQ(lstat((dir + "/velmora-0001.png").c_str(), &planted), 0);
    EXPECT_TRUE(S_ISLNK(planted.st_mode));
}

TEST_F(GameWindow, AReplayInTheWindowEndsWith0AndLeavesThePlayersFilesAlone) {
    dir = replay_folder("window_replay");
    const std::string config = le_bytes({1, 40, 60}), save = le_bytes({1, 100});
    write_file(dir + "/config.dat", config);
    write_file(dir + "/save.dat", save);
    // a recorded reset of a save file with progress 4
    std::string record = dir + "/../window_replay.rec";
    write_file(record, "# Velmora record\n# version " VELMORA_VERSION "\n# config.dat 010000002800000064000000\n"
                       "# save.dat 0400000009030000\n"
                       "250 DOWN\n252 DOWN\n254 Z\n350 DOWN\n352 DOWN\n354 Z\n# end 420\n");
    ASSERT_NO_FATAL_FAILURE(start(1024, 768, false, {"--replay", record}));
    // typed keys change nothing in a replay
    xdotool(display, "key --delay 100 z z z Escape z");
    ASSERT_NO_FATAL_FAILURE(expect_exit_status_0(120));
    EXPECT_EQ(read_file(dir + "/config.dat"), config);
    EXPECT_EQ(read_file(dir + "/save.dat"), save);
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"config.dat", "output.txt", "save.dat"}));
}

// The Title as the runner draws it, the picture every screen below must show whole.
const std::vector<uint32_t>& title_frame() {
    static std::vector<uint32_t> frame;
    if (frame.empty()) {
        std::string folder = replay_folder("window_title_frame");
        run_headless_game("--dir '" + folder + "' --frames 300 --shot 300:'" + folder + "/title.png'");
        frame = read_frame_png(folder + "/title.png");
    }
    return frame;
}

TEST_F(GameWindow, ThePictureFillsTheLargest43RectangleOfTheScreenOrWindow) {
    ASSERT_EQ(title_frame().size(), 640u * 480u);
    struct Case {
        const char* name;
        int screen_w, screen_h;
        bool window_manager;
        std::vector<std::string> args;
        int window_w, window_h;   // 0: as it opens
        Box expected;             // where the frame shows, in the grabbed window or screen
    };
    const Case cases[] = {
        {"full screen, bare X", 1366, 768, false, {"--fullscreen"}, 0, 0, {171, 0, 1024, 768}},
        {"full screen, openbox", 1366, 768, true, {"--fullscreen"}, 0, 0, {171, 0, 1024, 768}},
        {"sharp full screen", 1366, 768, false, {"--fullscreen", "--sharp"}, 0, 0, {363, 144, 640, 480}},
        {"window of 1500 x 700", 1600, 900, false, {"--window"}, 1500, 700, {283, 0, 933, 700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir = replay_folder(std::string("window_scale_") + std::to_string(&c - cases));
        ASSERT_NO_FATAL_FAILURE(start(c.screen_w, c.screen_h, c.window_manager, c.args));
        // the whole window must be on the screen to be grabbed
        if (c.window_w)
            xdotool(display, "windowmove " + std::to_string(window) + " 0 0 windowsize " + std::to_string(window) + " " +
                                 std::to_string(c.window_w) + " " + std::to_string(c.window_h));
        Window grabbed = c.window_w ? window : DefaultRootWindow(display.x);
        // the Title takes a few seconds to come up; then it stands still
        Grab g;
        Box box;
        int difference = 256;
        auto deadline = Clock::now() + std::chrono::seconds(90);
        while (Clock::now() < deadline) {
            g = grab_window(display, grabbed);
            box = lit_box(g);
            difference = block_difference(title_frame(), g, box);
            if (box == c.expected && difference < 8) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        if (c.window_w) {
            EXPECT_EQ(g.w, c.window_w);
            EXPECT_EQ(g.h, c.window_h);
        }
        EXPECT_TRUE(box == c.expected) << "shown at " << box.x << "," << box.y << " " << box.w << " x " << box.h;
        EXPECT_LT(difference, 8);
        end_program(game);
        game = -1;
        stop_display(display);
    }
}

TEST_F(GameWindow, AltEnterSwitchesToFullScreenAndBackWithoutStoringIt) {
    dir = replay_folder("window_alt_enter");
    const std::string config = le_bytes({1, 40, 60});
    write_file(dir + "/config.dat", config);
    ASSERT_NO_FATAL_FAILURE(start(1366, 768, false, {}));
    auto size_of_window = [&] {
        XWindowAttributes a{};
        XGetWindowAttributes(display.x, window, &a);
        return std::make_pair(a.width, a.height);
    };
    auto wait_for_size = [&](int w, int h) {
        auto deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline && size_of_window() != std::make_pair(w, h))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return size_of_window();
    };
    EXPECT_EQ(size_of_window(), std::make_pair(640, 480));
    xdotool(display, "key alt+Return");
    EXPECT_EQ(wait_for_size(1366, 768), std::make_pair(1366, 768));
    xdotool(display, "key alt+Return");
    EXPECT_EQ(wait_for_size(640, 480), std::make_pair(640, 480));
    xdotool(display, "keydown alt+F4");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xdotool(display, "keyup alt+F4");
    ASSERT_NO_FATAL_FAILURE(expect_exit_status_0(30));
    EXPECT_EQ(read_file(dir + "/config.dat"), config);
}

}  // namespace
