// SPDX-License-Identifier: GPL-3.0-or-later
// The window game's command line, which it reads before opening any window.
#include "replay_runs.h"
#include "shell/command_line.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Ran {
    int status;
    std::string out, err;
};

// Each test process runs in a folder of its own: ctest runs the tests side by
// side. `as` goes before the program (another user, for instance).
Ran run_velmora(const std::string& args, const std::string& as = "") {
    std::string dir = std::string(VELMORA_BINARY_DIR) + "/test-scratch/command-line-" + std::to_string(getpid());
    std::string command = "cd '" + dir + "' && DISPLAY= " + as + "'" + std::string(VELMORA_BINARY_DIR) + "/velmora' " +
                          args + " >cl.out 2>cl.err </dev/null";
    int raw = system(("mkdir -p '" + dir + "' && " + command).c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(dir + "/cl.out"), read_file(dir + "/cl.err")};
}

TEST(CommandLine, ReadsEveryOption) {
    const char* argv[] = {"velmora", "--window", "--sharp", "--dir", "d", "--record", "r.rec"};
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parse_command_line(7, (char**)argv, line, error)) << error;
    EXPECT_EQ(line.window_mode, 1);
    EXPECT_TRUE(line.sharp);
    EXPECT_EQ(line.dir, "d");
    EXPECT_EQ(line.record, "r.rec");
    const char* none[] = {"velmora"};
    ASSERT_TRUE(parse_command_line(1, (char**)none, line, error));
    EXPECT_EQ(line.window_mode, -1) << "without options config.dat decides";
    EXPECT_FALSE(line.sharp);
}

TEST(CommandLine, HelpAndVersionPrintAndEnd) {
    Ran help = run_velmora("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, velmora_usage());
    Ran version = run_velmora("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("velmora " VELMORA_VERSION "\n", 0), 0u) << version.out;
    // from its build folder it names the credits copied beside it
    EXPECT_NE(version.out.find(VELMORA_BINARY_DIR "/CREDITS\n"), std::string::npos) << version.out;
}

TEST(CommandLine, BadCommandLinesPrintTheUsageAndExitWith2) {
    std::string dir = replay_folder("command_line_bad");
    write_file(dir + "/bad.rec", "5 NOKEY\n");
    const std::string cases[] = {
        "--bogus", "--dir", "--record", "--replay", "-w", "--window --fullscreen",
        "--record a.rec --replay b.rec", "window",
    };
    for (const std::string& args : cases) {
        Ran r = run_velmora(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find(velmora_usage()), std::string::npos) << args << ": " << r.err;
        EXPECT_EQ(r.out, "") << args;
    }
    // a replay that cannot be read, a folder that is not there or cannot be
    // read, a record over a file the game keeps: refused in one line, nothing written
    write_file(dir + "/save.dat", "kept");
    std::string locked = dir + "/locked";
    mkdir(locked.c_str(), 0);
    struct Refusal {
        std::string args, says, as;
    };
    const Refusal refusals[] = {
        {"--replay '" + dir + "/bad.rec'", "not a Velmora record", ""},
        {"--replay '" + dir + "/none.rec'", "none.rec", ""},
        {"--dir '" + dir + "/nowhere'", "no such folder", ""},
        {"--dir '" + dir + "' --record '" + dir + "/save.dat'", "would write over save.dat", ""},
        {"--dir '" + dir + "' --record '" + dir + "/router.dat'", "would write over router.dat", ""},
        // a new name: a game that let it through would otherwise spoil the shared data set
        {"--dir '" + dir + "' --record '" + dir + "/data/img/record.rec'", "would write over the data set", ""},
        // root may read any folder: the player's own rights are another user's here
        {"--dir '" + locked + "'", "cannot read --dir", "setpriv --reuid=65534 --regid=65534 --clear-groups "},
    };
    // a build folder below a private folder is out of the unprivileged user's reach
    std::string nobody = refusals[6].as;
    bool nobody_can_run = system((nobody + "test -x '" VELMORA_BINARY_DIR "/velmora'").c_str()) == 0;
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.args);
        if (!refusal.as.empty() && !nobody_can_run) continue;
        Ran r = run_velmora(refusal.args, refusal.as);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(refusal.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(read_file(dir + "/save.dat"), "kept");
}

// A record that cannot start (no window here) leaves an old record of that
// name as it was, and no temporary file beside it: offline, and hosting an
// online game (whose record is written as frames are confirmed).
TEST(CommandLine, ARunThatNeverStartsKeepsTheOldRecord) {
    struct Case {
        const char* name;
        const char* options;
        bool online;
    };
    for (const Case& c : {Case{"offline", "", false}, Case{"hosting", "--host 0 --code K7QZ2M ", true}}) {
        // a build without online play refuses to host before this point (tests/no_online)
        if (c.online && !VELMORA_ONLINE_BUILT) continue;
        SCOPED_TRACE(c.name);
        std::string dir = replay_folder(std::string("command_line_old_record_") + c.name);
        write_file(dir + "/old.rec", "an evening's match");
        Ran r = run_velmora(std::string(c.options) + "--dir '" + dir + "' --record '" + dir + "/old.rec'");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("cannot open a window"), std::string::npos) << r.err;
        EXPECT_EQ(read_file(dir + "/old.rec"), "an evening's match");
        EXPECT_EQ(files_in(dir), std::vector<std::string>{"old.rec"});
    }
}

}  // namespace
