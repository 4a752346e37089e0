// SPDX-License-Identifier: GPL-3.0-or-later
// Records of driven runs and their replays off-screen: the same frames, the
// same trace, the player's files untouched, and records cut short.
#include "replay_runs.h"
#include "shell/replay.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Records, Reset (writes save.dat), back on the Title, then Options: window
// mode on and leave (writes config.dat). The Title takes input from frame 250.
const char* RESET_AND_OPTIONS =
    "250 DOWN\n252 DOWN\n254 Z\n"            // Records, ready at 350
    "350 DOWN\n352 Z\n354 DOWN\n356 Z\n"     // Reset; Title again at 388, ready at 452
    "452-453 DOWN\n456 DOWN\n458 DOWN\n460 DOWN\n462 Z\n"   // Options, ready at 558
    "558 RIGHT\n560 X\n562 Z\n";             // leaves at 594
constexpr int RUN_FRAMES = 640;

// The line every record starts with.
const std::string HEAD = "# Velmora record: the keys down in each frame; replay with --replay\n";

TEST(ReplayFormat, ReadsHeadersKeysAndTheClosingLine) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        int last_frame;
        bool closed;
        size_t key_lines;
        int lines_after_end;
        const char* says;   // a failure's reason holds this
    };
    const Case cases[] = {
        {"closed", HEAD + "# version 1.0.0\n# config.dat 010000002800000064000000\n# save.dat absent\n5 Z\n9-12 UP\n# end 40\n",
         true, 40, true, 2, 0, ""},
        // nothing after the closing line is part of the run, a bad key there included
        {"keys after the end", HEAD + "3 Z\n# end 7\n6 LALT F4\n\n8 SPACE\n", true, 7, true, 1, 2, ""},
        {"two records run together", HEAD + "3 Z\n# end 7\n" + HEAD + "# version 1.0.0\n5 X\n# end 9\n", true, 7, true, 1, 4,
         ""},
        {"cut mid-line", HEAD + "3 Z\n10 DOWN\n12 DO", true, 10, false, 2, 0, ""},
        {"cut in the closing line", HEAD + "3 Z\n10 DOWN\n# end 4", true, 10, false, 2, 0, ""},
        {"nothing but the head", HEAD + "30 Z", true, 0, false, 0, 0, ""},
        {"a day of frames", HEAD + "5184000 Z\n# end 5184000\n", true, 5184000, true, 1, 0, ""},
        {"bad hex", HEAD + "# save.dat 0g\n3 Z\n", false, 0, false, 0, 0, "line 2"},
        {"odd hex", HEAD + "# save.dat 012\n3 Z\n", false, 0, false, 0, 0, "line 2"},
        {"bad end", HEAD + "3 Z\n# end soon\n", false, 0, false, 0, 0, "line 3"},
        {"bad key", HEAD + "3 Z\n4 SPACE\n", false, 0, false, 0, 0, "line 3"},
        {"a key past a day", HEAD + "5184001 Z\n", false, 0, false, 0, 0, "frame 5184001 lies past 5184000,"},
        {"an end past a day", HEAD + "3 Z\n# end 5184001\n", false, 0, false, 0, 0, "frame 5184001 lies past 5184000,"},
        // a record starts with its head line, or it is no record
        {"empty", "", false, 0, false, 0, 0, "not a Velmora record"},
        {"keys without the head", "5 Z\n# end 9\n", false, 0, false, 0, 0, "not a Velmora record"},
        {"the head cut short", "# Velmora rec", false, 0, false, 0, 0, "not a Velmora record"},
        {"the head not first", "# version 1.0.0\n" + HEAD + "# end 9\n", false, 0, false, 0, 0, "not a Velmora record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayFile replay;
        std::string error;
        ASSERT_EQ(parse_replay(c.text, replay, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(replay.last_frame, c.last_frame);
        EXPECT_EQ(replay.closed, c.closed);
        EXPECT_EQ(replay.keys.size(), c.key_lines);
        EXPECT_EQ(replay.lines_after_end, c.lines_after_end);
        EXPECT_EQ(replay_end_warning(replay).empty(), c.lines_after_end == 0);
    }
    ReplayFile replay;
    std::string error;
    ASSERT_TRUE(parse_replay(cases[0].text, replay, error));
    EXPECT_EQ(replay.version, "1.0.0");
    EXPECT_TRUE(replay.config.present);
    EXPECT_EQ(replay.config.bytes, std::string("\x01\0\0\0\x28\0\0\0\x64\0\0\0", 12));
    EXPECT_FALSE(replay.save.present);
}

// What a file says reaches the terminal quoted: no control byte, no byte
// above 0x7E, and never more than a few dozen of its characters.
TEST(ReplayFormat, AnotherVersionEarnsAWarningThatQuotesItSafely) {
    ReplayFile replay;
    replay.version = VELMORA_VERSION;
    EXPECT_EQ(replay_version_warning(replay), "");
    struct Case {
        const char* name;
        std::string version;
        std::string shown;   // the warning holds this
    };
    const Case cases[] = {
        {"another version", "0.1.0", "'0.1.0'"},
        {"none named", "", "an unknown version"},
        {"terminal escapes", "\x1b]0;owned\x07\x1b[2J1.0", "'\\x1B]0;owned\\x07\\x1B[2J1.0'"},
        {"a NUL inside", std::string("1.0\0-evil", 9), "'1.0\\x00-evil'"},
        {"bytes above 0x7E", "1.0\x9b\xff", "'1.0\\x9B\\xFF'"},
        {"ten thousand bytes", std::string(10000, 'v'), "(10000 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replay.version = c.version;
        std::string warning = replay_version_warning(replay);
        EXPECT_NE(warning.find(c.shown), std::string::npos) << warning;
        EXPECT_NE(warning.find("frames may differ"), std::string::npos) << warning;
        EXPECT_LT(warning.size(), 200u);
        for (unsigned char ch : warning) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << warning;
    }
}

TEST(HeadlessReplay, ReplaysARecordedRunFrameForFrameWithoutWritingFiles) {
    std::string start = replay_folder("replay_start");
    const std::string config = le_bytes({0, 70, 30}), save = le_bytes({3, 90000, 500});
    write_file(start + "/config.dat", config);
    write_file(start + "/save.dat", save);
    std::string played = copy_folder(start, "replay_played");
    write_file(played + "/keys.txt", RESET_AND_OPTIONS);
    std::string record = played + "/run.rec";
    std::string last = std::to_string(RUN_FRAMES);
    RunResult original = run_headless_game("--dir '" + played + "' --keys '" + played + "/keys.txt' --record '" + record +
                                           "' --frames " + last + " --shot " + last + ":'" + played + "/last.png'");
    ASSERT_EQ(original.status, 0) << original.errors;
    ASSERT_EQ(original.trace.size(), (size_t)RUN_FRAMES);
    // the run really wrote both files, so their first contents matter to a replay
    ASSERT_EQ(read_file(played + "/save.dat"), std::string(64, '\0'));
    ASSERT_EQ(le_bytes({1, 70, 30}), read_file(played + "/config.dat"));

    std::string text = read_file(record);
    EXPECT_EQ(text.find("# version " VELMORA_VERSION "\n"), text.find("# version"));
    EXPECT_NE(text.find("\n# config.dat 00000000460000001e000000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n# save.dat 03000000905f0100f4010000\n"), std::string::npos);
    EXPECT_NE(text.find("\n452 DOWN\n453 DOWN\n"), std::string::npos) << "one line per frame with keys down";
    EXPECT_EQ(text.substr(text.size() - 10), "# end 640\n");

    // a fresh copy of the starting folder, and a folder without either file:
    // the record's copies of the files decide, and neither folder is written
    struct Case {
        const char* name;
        std::string dir;
    };
    const Case cases[] = {{"fresh copy", copy_folder(start, "replay_copy")}, {"no files", replay_folder("replay_bare")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> before = files_in(c.dir);
        RunResult again = run_headless_game("--dir '" + c.dir + "' --replay '" + record + "' --shot " + last + ":'" +
                                            c.dir + "/../" + c.name + ".png'");
        EXPECT_EQ(again.status, 0) << again.errors;
        EXPECT_EQ(again.errors, "");   // same version: no warning
        ASSERT_EQ(again.trace.size(), original.trace.size()) << "the replay runs exactly as long as the run";
        for (size_t i = 0; i < again.trace.size(); i++) ASSERT_EQ(again.trace[i], original.trace[i]) << "frame " << i + 1;
        std::string shot = c.dir + "/../" + c.name + ".png";
        EXPECT_EQ(read_file(shot), read_file(played + "/last.png"));
        EXPECT_EQ(files_in(c.dir), before);
        remove(shot.c_str());
    }
    EXPECT_EQ(read_file(cases[0].dir + "/config.dat"), config);
    EXPECT_EQ(read_file(cases[0].dir + "/save.dat"), save);
}

TEST(HeadlessReplay, AnotherVersionOrLinesAfterTheEndPlayWithAOneLineWarning) {
    std::string dir = replay_folder("replay_version");
    struct Case {
        const char* name;
        std::string text;
        const char* warning;
    };
    const Case cases[] = {
        {"another version", HEAD + "# version 0.0.1\n# config.dat absent\n# save.dat absent\n# end 5\n",
         "frames may differ"},
        // Esc in frame 4 would be nothing to see; the run still ends at 5
        {"lines after the end", HEAD + "# version " VELMORA_VERSION "\n# end 5\n4 ESC\n9 Z\n", "not part of the run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir + "/run.rec", c.text);
        RunResult r = run_headless_game("--dir '" + dir + "' --replay '" + dir + "/run.rec'");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.trace.size(), 5u);
        EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
        EXPECT_NE(r.errors.find(c.warning), std::string::npos) << r.errors;
    }
}

TEST(HeadlessReplay, BadReplayArgumentsExitWith2) {
    std::string dir = replay_folder("replay_args");
    write_file(dir + "/bad.rec", HEAD + "# save.dat zz\n");
    write_file(dir + "/good.rec", HEAD + "# end 3\n");
    const std::string cases[] = {
        "--replay '" + dir + "/missing.rec'", "--replay '" + dir + "/bad.rec'", "--replay",
        "--replay '" + dir + "/good.rec' --keys '" + dir + "/good.rec'",
        "--replay '" + dir + "/good.rec' --record '" + dir + "/out.rec'",
    };
    for (const std::string& args : cases) {
        RunResult r = run_headless_game(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << args << ": " << r.errors;
    }
    EXPECT_FALSE(file_exists(dir + "/out.rec"));
}

// A recording killed mid-run keeps every frame it had read: the runner is fed
// keys a frame at a time and killed while it waits for the next line.
TEST(HeadlessReplay, ARecordCutShortReplaysToItsLastWholeLine) {
    std::string dir = replay_folder("replay_killed");
    std::string record = dir + "/cut.rec", trace = dir + "/cut.trace";
    constexpr int FED = 300;
    int to_game[2];
    ASSERT_EQ(pipe(to_game), 0);
    pid_t game = fork();
    if (game == 0) {
        dup2(to_game[0], 0);
        close(to_game[1]);
        execl(headless_path().c_str(), "velmora-headless", "--dir", dir.c_str(), "--lockstep", "--record",
              record.c_str(), "--trace", trace.c_str(), (char*)nullptr);
        _exit(127);
    }
    close(to_game[0]);
    std::string lines;
    for (int frame = 1; frame <= FED; frame++)
        lines += frame == 250 || frame == 252 || frame == FED ? "DOWN\n" : frame == 254 ? "Z\n" : "\n";
    ASSERT_EQ(write(to_game[1], lines.data(), lines.size()), (ssize_t)lines.size());
    // wait until the last fed frame is traced, then kill it where it stands
    for (int tries = 0; tries < 600; tries++) {
        std::string t = read_file(trace);
        if (std::count(t.begin(), t.end(), '\n') >= FED) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(game, SIGKILL);
    waitpid(game, nullptr, 0);
    close(to_game[1]);
    std::string text = read_file(record);
    EXPECT_EQ(text.find("# end"), std::string::npos);
    ASSERT_EQ(text.substr(text.size() - 9), "300 DOWN\n");
    // and a last line torn in half is dropped
    write_file(record, text + "301 DO");

    std::vector<std::string> fed;
    {
        std::string t = read_file(trace);
        size_t at = 0;
        for (size_t nl; (nl = t.find('\n', at)) != std::string::npos; at = nl + 1) fed.push_back(t.substr(at, nl - at));
    }
    ASSERT_GE(fed.size(), (size_t)FED);
    RunResult again = run_headless_game("--dir '" + dir + "' --replay '" + record + "'");
    EXPECT_EQ(again.status, 0) << again.errors;
    ASSERT_EQ(again.trace.size(), (size_t)FED);
    for (int i = 0; i < FED; i++) ASSERT_EQ(again.trace[i], fed[i]) << "frame " << i + 1;
    EXPECT_EQ(trace_int(again.trace.back(), "scene"), 4);   // the Records menu
}

}  // namespace
