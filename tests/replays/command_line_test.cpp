// The window game's command line, which it reads before opening any window.
#include "replay_runs.h"
#include "shell/command_line.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Ran {
    int status;
    std::string out, err;
};

// Each test process runs in a folder of its own: ctest runs the tests side by side.
Ran run_velmora(const std::string& args) {
    std::string dir = std::string(VELMORA_BINARY_DIR) + "/test-scratch/command-line-" + std::to_string(getpid());
    std::string command = "cd '" + dir + "' && DISPLAY= '" + std::string(VELMORA_BINARY_DIR) + "/velmora' " + args +
                          " >cl.out 2>cl.err </dev/null";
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
    EXPECT_EQ(version.out, "velmora " VELMORA_VERSION "\n");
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
    // a replay that cannot be read, or a folder that is not there, is refused in one line
    for (const std::string& args : {"--replay '" + dir + "/bad.rec'", "--replay '" + dir + "/none.rec'",
                                    "--dir '" + dir + "/nowhere'"}) {
        Ran r = run_velmora(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    }
}

}  // namespace
