// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows build under wine, held against this build: the saves it writes
// are the same bytes and are read back on the next start, a read-only save
// is read, played on and left alone with the same one line; the real window
// on a virtual display shows the game, plays a free battle to a placed stone
// from the keyboard, takes an F12 shot of exactly the frame the native runner
// draws there, and ends on Alt+F4; the installer installs and uninstalls,
// leaving the player's files. VELMORA_WINDOWS_BUILD names the Windows build.
#include "platform/png_decode.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string WINDOWS_BUILD = VELMORA_WINDOWS_BUILD;
constexpr int TITLE_READY = 250;   // the Title's first frame of input
const std::string PREFIX = WINDOWS_BUILD + "/wine-prefix";
const std::string WINE = std::string("sh '") + VELMORA_SOURCE_DIR + "/tools/windows/wine.sh' '" + PREFIX + "'";

// Title -> Records -> Reset: stores save.dat on frame 389.
const char* RESET_RECORDS_KEYS = "250 DOWN\n252 DOWN\n254 Z\n350 DOWN\n352 Z\n354 DOWN\n356 Z\n";
// Title -> Options -> leave: stores config.dat on frame 389.
const char* LEAVE_OPTIONS_KEYS = "250 DOWN\n252 DOWN\n254 DOWN\n256 DOWN\n258 Z\n354 X\n356 Z\n";
constexpr int STORE_RUN_FRAMES = 400;

struct RunnerRun {
    int status = -1;
    std::string errors, trace;
};

// One runner (this build's, or a command under wine) in `dir` with a key
// script, its trace and standard error read back.
RunnerRun run_in(const std::string& runner, const std::string& dir, const std::string& keys, int frames) {
    write_file(dir + "/keys.txt", keys);
    int raw = system(("cd '" + dir + "' && " + runner + " --keys keys.txt --frames " + std::to_string(frames) +
                      " --trace trace.jsonl >out.txt 2>errors.txt </dev/null")
                         .c_str());
    RunnerRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.errors = read_file(dir + "/errors.txt");
    run.trace = read_file(dir + "/trace.jsonl");
    return run;
}

std::string native_runner() { return "'" + std::string(VELMORA_BINARY_DIR) + "/velmora-headless'"; }
std::string windows_runner() { return WINE + " '" + WINDOWS_BUILD + "/velmora-headless.exe'"; }

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Waits at most `seconds` for `path` to be there (or gone); true once it is.
bool wait_for_path(const std::string& path, bool there, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (exists(path) != there) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

std::string file_names(const std::string& dir) {
    std::string names;
    FILE* list = popen(("ls -A '" + dir + "'").c_str(), "r");
    if (!list) return "";
    char line[4096];
    while (fgets(line, sizeof line, list)) names += line;
    pclose(list);
    return names;
}

TEST(WindowsSaves, WrittenAsOnLinuxReadBackAndReadOnlyLeftAlone) {
    struct Case {
        const char* name;
        const char* file;
        const char* keys;
        bool planted;     // an old file stands there first
        bool read_only;
    };
    // chapter 3 with a best score of 500; windowed, music 70 %, effects 30 %
    std::string old_save(64, '\0'), old_config(12, '\0');
    old_save[0] = 3;
    old_save[4] = (char)(500 & 0xFF), old_save[5] = (char)(500 >> 8);
    old_config[0] = 1, old_config[4] = 70, old_config[8] = 30;
    const Case cases[] = {
        {"save", "save.dat", RESET_RECORDS_KEYS, true, false},
        {"config", "config.dat", LEAVE_OPTIONS_KEYS, false, false},
        {"save_read_only", "save.dat", RESET_RECORDS_KEYS, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string old_bytes = std::string(c.file) == "save.dat" ? old_save : old_config;
        std::string dirs[2] = {scratch_dir(std::string("windows_saves_native_") + c.name),
                               scratch_dir(std::string("windows_saves_wine_") + c.name)};
        RunnerRun runs[2];
        for (int i = 0; i < 2; i++) {
            add_data_archive(dirs[i]);
            std::string file = dirs[i] + "/" + c.file;
            if (c.planted) write_file(file, old_bytes);
            if (c.read_only) ASSERT_EQ(chmod(file.c_str(), 0444), 0);
            runs[i] = run_in(i == 0 ? native_runner() : windows_runner(), dirs[i], c.keys, STORE_RUN_FRAMES);
            ASSERT_EQ(runs[i].status, 0) << runs[i].errors;
        }
        // the same game from the same file, and the same bytes stored (or the same refusal)
        EXPECT_EQ(runs[1].trace, runs[0].trace);
        EXPECT_EQ(runs[1].errors, runs[0].errors);
        std::string stored = read_file(dirs[1] + "/" + c.file);
        EXPECT_EQ(stored, read_file(dirs[0] + "/" + c.file));
        if (c.read_only) {
            EXPECT_EQ(stored, old_bytes);
            EXPECT_EQ(runs[1].errors.rfind("velmora: save.dat ", 0), 0u) << runs[1].errors;
            EXPECT_EQ(std::count(runs[1].errors.begin(), runs[1].errors.end(), '\n'), 1) << runs[1].errors;
        } else {
            EXPECT_EQ(stored.size(), old_bytes.size());
            if (c.planted) EXPECT_NE(stored, old_bytes);
            EXPECT_EQ(runs[1].errors, "");
            // the next start reads what was stored: both systems again play the same game
            RunnerRun again[2];
            for (int i = 0; i < 2; i++)
                again[i] = run_in(i == 0 ? native_runner() : windows_runner(), dirs[i], "", 60);
            EXPECT_EQ(again[1].status, 0) << again[1].errors;
            EXPECT_EQ(again[1].trace, again[0].trace);
        }
        // the same files in both folders: no temporary left from the replacement
        EXPECT_EQ(file_names(dirs[1]), file_names(dirs[0]));
    }
}

// The shots the window reported on standard output: frame and file.
std::vector<std::pair<int, std::string>> reported_shots(const std::string& output) {
    std::vector<std::pair<int, std::string>> shots;
    size_t at = 0;
    while ((at = output.find("frame ", at)) != std::string::npos) {
        int frame = 0;
        char name[64] = "";
        if (sscanf(output.c_str() + at, "frame %d written to %63s", &frame, name) == 2) shots.push_back({frame, name});
        at += 6;
    }
    return shots;
}

TEST(WindowsWindow, PlaysAFreeBattleToAPlacedStoneTakesAShotAndEndsOnAltF4) {
    std::string display;
    int report_pipe = -1;
    pid_t xvfb = start_virtual_display(display, report_pipe);
    ASSERT_GT(xvfb, 0) << "Xvfb did not start";
    std::string dir = scratch_dir("windows_window");
    add_data_archive(dir);
    const unsigned char windowed[12] = {1, 0, 0, 0, 40, 0, 0, 0, 60, 0, 0, 0};
    write_file(dir + "/config.dat", std::string((const char*)windowed, sizeof windowed));
    pid_t game = start_program({"sh", std::string(VELMORA_SOURCE_DIR) + "/tools/windows/wine.sh", PREFIX,
                                WINDOWS_BUILD + "/velmora.exe", "--record", "played.keys"},
                               dir, {"DISPLAY=" + display}, dir + "/output.txt");
    auto ended = [&] { return wait_for_exit(game, 0) != -1; };
    unsigned long window = find_velmora_window(display, 120, ended);
    ASSERT_NE(window, 0u) << read_file(dir + "/output.txt");
    std::string xdotool = "DISPLAY=" + display + " timeout 10 xdotool ";
    // no window manager gives it the keys: the keyboard's focus is set on it
    system((xdotool + "windowfocus --sync " + std::to_string(window) + " >/dev/null 2>&1").c_str());
    auto keys = [&](const std::string& names) { system((xdotool + "key --delay 150 " + names + " >/dev/null 2>&1").c_str()); };
    // Every wait is for a frame the game has shown, never for a stretch of the
    // clock: a busy machine runs the window's frames slower. F12 makes the game
    // report the frame it shows (and every shot is compared below).
    auto frame_now = [&]() {
        size_t before = reported_shots(read_file(dir + "/output.txt")).size();
        keys("F12");
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             std::chrono::steady_clock::now() < deadline;) {
            auto shots = reported_shots(read_file(dir + "/output.txt"));
            if (shots.size() > before) return shots.back().first;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return -1;
    };
    // (a press while the window is still opening may be lost: it is pressed again)
    auto wait_for_frame = [&](int frame) {
        int now = -1;
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
             std::chrono::steady_clock::now() < deadline && now < frame;) {
            now = std::max(now, frame_now());
            if (now < frame) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return now;
    };
    // Loading, then the Title: Free Battle, and Z through the set-up rows
    // (one human against one computer) into the match
    ASSERT_GE(wait_for_frame(TITLE_READY + 10), TITLE_READY + 10) << read_file(dir + "/output.txt");
    keys("Down z");
    int now = wait_for_frame(frame_now() + 120);
    for (int i = 0; i < 14; i++) {
        keys("z");
        now = wait_for_frame(now + 30);
    }
    // the human's turn comes once the match has opened: a legal cell up and
    // to the right of the cursor
    now = wait_for_frame(now + 480);
    ASSERT_GT(now, 0) << read_file(dir + "/output.txt");
    keys("Up Right z");
    now = wait_for_frame(now + 180);
    ASSERT_GT(now, 0) << read_file(dir + "/output.txt");
    system((xdotool + "key alt+F4 >/dev/null 2>&1").c_str());
    int status = wait_for_exit(game, 60);
    if (status == -1) end_program(game);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    close(report_pipe);
    std::string output = read_file(dir + "/output.txt");
    ASSERT_NE(status, -1) << "still running after Alt+F4: " << output;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

    // the record replayed here gives the same game: the stone placed, and
    // every shot's frame drawn exactly as the window showed it (where the assists
    // start on, as a new player's game has them)
    auto shots = reported_shots(output);
    ASSERT_GE(shots.size(), 20u) << output;
    std::string shot_args;
    for (const auto& shot : shots) shot_args += " --shot " + std::to_string(shot.first) + ":replayed-" + shot.second;
    int raw = system(("cd '" + dir + "' && " + native_runner() + " --replay played.keys --assists --trace replayed.jsonl" +
                      shot_args + " >/dev/null 2>replay-errors.txt </dev/null")
                         .c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << read_file(dir + "/replay-errors.txt");
    for (const auto& shot : shots) {
        Shot window_shot = read_shot(dir + "/" + shot.second), replayed = read_shot(dir + "/replayed-" + shot.second);
        ASSERT_EQ(window_shot.size(), 640u * 480u) << shot.second;
        EXPECT_TRUE(window_shot == replayed) << "the window's F12 shot of frame " << shot.first << " differs from the replay's";
    }
    std::ifstream trace(dir + "/replayed.jsonl");
    int most_stones = 0;
    for (std::string line; std::getline(trace, line);) {
        std::vector<int> board = trace_ints(line, "board");
        most_stones = std::max(most_stones, (int)std::count_if(board.begin(), board.end(), [](int v) { return v >= 0; }));
    }
    EXPECT_GT(most_stones, 4) << "no stone was placed in the free battle";
}

TEST(WindowsInstaller, InstallsAndUninstallsLeavingThePlayersFiles) {
    std::string setup = WINDOWS_BUILD + "/velmora-" + VELMORA_VERSION + "-setup.exe";
    ASSERT_TRUE(exists(setup)) << setup;
    std::string program_files = PREFIX + "/drive_c/Program Files/Velmora";
    ASSERT_EQ(system((WINE + " '" + setup + "' /S").c_str()), 0);
    for (const char* file : {"velmora.exe", "velmora-headless.exe", "uninstall.exe", "share/data.dat", "share/CREDITS",
                             "LICENSE.txt", "source/velmora-" VELMORA_VERSION "-source.zip"})
        EXPECT_TRUE(exists(program_files + "/" + file)) << file;
    std::string shortcut = PREFIX + "/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Velmora.lnk";
    EXPECT_TRUE(exists(shortcut));

    // the installed game, started away from its folder, keeps its files in %APPDATA%\Velmora
    std::string dir = scratch_dir("windows_installed");
    RunnerRun run = run_in(WINE + " 'C:\\Program Files\\Velmora\\velmora-headless.exe'", dir, LEAVE_OPTIONS_KEYS,
                     STORE_RUN_FRAMES);
    ASSERT_EQ(run.status, 0) << run.errors;
    FILE* found = popen(("ls -d '" + PREFIX + "'/drive_c/users/*/AppData/Roaming/Velmora").c_str(), "r");
    char path[4096] = "";
    if (found) {
        if (!fgets(path, sizeof path, found)) path[0] = 0;
        pclose(found);
    }
    std::string player_folder = path;
    if (!player_folder.empty() && player_folder.back() == '\n') player_folder.pop_back();
    ASSERT_FALSE(player_folder.empty()) << "no %APPDATA%\\Velmora";
    std::string config = read_file(player_folder + "/config.dat");
    EXPECT_EQ(config.size(), 12u);
    EXPECT_FALSE(exists(program_files + "/config.dat"));

    ASSERT_EQ(system((WINE + " 'C:\\Program Files\\Velmora\\uninstall.exe' /S").c_str()), 0);
    // the uninstaller runs on from a copy of itself
    EXPECT_TRUE(wait_for_path(program_files, false, 120)) << "the program folder stays";
    EXPECT_FALSE(exists(shortcut));
    EXPECT_EQ(read_file(player_folder + "/config.dat"), config);
}

}  // namespace
