// SPDX-License-Identifier: GPL-3.0-or-later
// The installed game: cmake --install into a scratch prefix, then the
// installed programs run from folders that have nothing to do with it.
#include "test_support.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool is_file(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

struct Shell {
    int status;
    std::string output;
};

// Runs a shell command with its standard output and error caught.
Shell run(const std::string& command, const std::string& log) {
    int raw = system((command + " >'" + log + "' 2>&1 </dev/null").c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(log)};
}

std::string save_bytes(int progress) {
    std::string bytes(64, '\0');
    bytes[0] = (char)progress;
    return bytes;
}

// Every test installs into its own scratch folder, so tests may run side by side.
class Installed : public ::testing::Test {
protected:
    std::string base, prefix, start;

    void SetUp() override {
        base = scratch_dir(std::string("install_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        prefix = base + "/prefix";
        start = base + "/start";
        ASSERT_EQ(mkdir(start.c_str(), 0755), 0);
        Shell s = run("'" CMAKE_PROGRAM "' --install '" VELMORA_BINARY_DIR "' --prefix '" + prefix + "'",
                      base + "/install.log");
        ASSERT_EQ(s.status, 0) << s.output;
    }

    // The installed runner in `start` with `xdg` as XDG_DATA_HOME: Title, Records,
    // Reset, so save.dat is read at the end of loading and written at the reset.
    Shell play_and_reset(const std::string& xdg) {
        write_file(base + "/keys.txt", "250 DOWN\n252 DOWN\n254 Z\n350 DOWN\n352 DOWN\n354 Z\n");
        return run("cd '" + start + "' && env XDG_DATA_HOME='" + xdg + "' HOME=/nonexistent '" + prefix +
                       "/" INSTALLED_BINDIR "/velmora-headless' --keys ../keys.txt --frames 400 --trace ../trace.jsonl",
                   base + "/run.log");
    }
    // save_data[0] and missing_assets once loading is over, from the last run's trace
    std::string loaded_progress() {
        std::string trace = read_file(base + "/trace.jsonl");
        size_t at = trace.find("{\"frame\":300,");
        if (at == std::string::npos) return "no frame 300";
        size_t save = trace.find("\"save_data\":[", at);
        size_t missing = trace.find("\"missing_assets\":", at);
        if (save == std::string::npos || missing == std::string::npos) return "no save_data or missing_assets";
        return trace.substr(save + 13, trace.find(',', save) - save - 13) + " missing " +
               trace.substr(missing + 17, trace.find_first_of(",}", missing) - missing - 17);
    }
};

TEST_F(Installed, PutsEveryFileWhereLinuxLooks) {
    for (const char* file : {INSTALLED_BINDIR "/velmora", INSTALLED_BINDIR "/velmora-headless",
                             INSTALLED_BINDIR "/velmora-archive", "share/velmora/data.dat",
                             "share/applications/org.velmora.Velmora.desktop",
                             "share/metainfo/org.velmora.Velmora.metainfo.xml", "share/icons/hicolor/16x16/apps/velmora.png",
                             "share/icons/hicolor/48x48/apps/velmora.png", "share/icons/hicolor/256x256/apps/velmora.png",
                             "share/man/man6/velmora.6", "share/man/man6/velmora-headless.6",
                             "share/man/man1/velmora-archive.1", "share/doc/velmora/CREDITS"
#ifdef VELMORA_COORDINATOR_BUILT
                             , "sbin/velmora-coordinator", "share/man/man8/velmora-coordinator.8"
#endif
                            })
        EXPECT_TRUE(is_file(prefix + "/" + file)) << file;
    Shell valid = run("desktop-file-validate '" + prefix + "/share/applications/org.velmora.Velmora.desktop'",
                      base + "/validate.log");
    EXPECT_EQ(valid.status, 0) << valid.output;
    EXPECT_EQ(valid.output, "");
    // the software-centre listing: --strict refuses warnings and notes as well as errors
    Shell listing = run("appstreamcli validate --no-net --strict '" + prefix +
                            "/share/metainfo/org.velmora.Velmora.metainfo.xml'",
                        base + "/listing.log");
    EXPECT_EQ(listing.status, 0) << listing.output;
}

// --version of both programs names the licence and the installed credits,
// which name every library and font a build of the game uses, signed by the team.
TEST_F(Installed, VersionNamesTheLicenceAndTheCredits) {
    std::string credits = prefix + "/share/doc/velmora/CREDITS";
    for (const char* program : {"velmora", "velmora-headless"}) {
        SCOPED_TRACE(program);
        Shell v = run("cd '" + start + "' && '" + prefix + "/" INSTALLED_BINDIR "/" + program + "' --version",
                      base + "/version.log");
        EXPECT_EQ(v.status, 0) << v.output;
        EXPECT_EQ(v.output.rfind(std::string(program) + " " VELMORA_VERSION "\n", 0), 0u) << v.output;
        EXPECT_NE(v.output.find("GNU GPL version 3 or later"), std::string::npos) << v.output;
        EXPECT_NE(v.output.find(": " + credits + "\n"), std::string::npos) << v.output;
    }
    std::string text = read_file(credits);
    for (const char* named : {"SDL2", "libpng", "zlib", "libogg", "libvorbis", "ENet", "stb", "MinGW-w64", "Emscripten",
                              "musl", "libc++", "P052", "DejaVu Sans", "GNU General Public License, version 3",
                              "the Velmora team"})
        EXPECT_NE(text.find(named), std::string::npos) << "CREDITS does not name " << named;
}

TEST_F(Installed, KeepsTheSavesUnderXdgDataHome) {
    std::string xdg = base + "/xdg/data";   // not there yet: made on the first start
    Shell first = play_and_reset(xdg);
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(loaded_progress(), "0 missing 0");
    EXPECT_EQ(read_file(xdg + "/velmora/save.dat"), std::string(64, '\0'));
    EXPECT_FALSE(is_file(start + "/save.dat"));
    // the next start reads what was kept there
    write_file(xdg + "/velmora/save.dat", save_bytes(3));
    Shell second = play_and_reset(xdg);
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(loaded_progress(), "3 missing 0");
}

TEST_F(Installed, AWorkingFolderWithADataSetStillWins) {
    std::string xdg = base + "/xdg";
    add_data_archive(start);
    write_file(start + "/save.dat", save_bytes(2));
    Shell s = play_and_reset(xdg);
    EXPECT_EQ(s.status, 0) << s.output;
    EXPECT_EQ(loaded_progress(), "2 missing 0");
    EXPECT_EQ(read_file(start + "/save.dat"), std::string(64, '\0'));
    EXPECT_FALSE(is_file(xdg + "/velmora/save.dat"));
}

TEST_F(Installed, ASavesFolderThatCannotBeMadeIsNamed) {
    write_file(base + "/blocker", "a file where the folder would go");
    Shell s = play_and_reset(base + "/blocker");
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.output, "velmora-headless: cannot create the folder for config.dat and save.dat, " + base +
                            "/blocker/velmora (" + base + "/blocker is not a folder)\n");
}

// The window game refuses in one line where it cannot play.
TEST_F(Installed, TheWindowGameSaysWhyItCannotStart) {
    // A runtime folder without a display socket. It must be short: Wayland's
    // client library complains on standard error when a socket path in it would
    // pass 108 bytes, as one under a deep build folder does.
    char runtime[] = "/tmp/velmora-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(runtime), nullptr);
    std::string env = "cd '" + start + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR='" +
                      std::string(runtime) + "' XDG_DATA_HOME='" + base + "/xdg' LSAN_OPTIONS=suppressions='" VELMORA_SOURCE_DIR
                      "/tests/window/lsan_suppressions.txt' ";
    // the build's own game has no installed data beside it
    std::string build = VELMORA_BINARY_DIR;
    std::string beside_build = build.substr(0, build.rfind('/')) + "/share/velmora";
    Shell no_data = run(env + "'" + build + "/velmora'", base + "/no_data.log");
    EXPECT_EQ(no_data.status, 1);
    EXPECT_EQ(no_data.output,
              "velmora: no data set found (looked for data.dat or data/ in " + start + " and " + beside_build + ")\n");
    // the installed one finds its data, and then no display
    Shell no_display = run(env + "'" + prefix + "/" INSTALLED_BINDIR "/velmora'", base + "/no_display.log");
    EXPECT_EQ(no_display.status, 1);
    EXPECT_EQ(no_display.output.rfind("velmora: cannot open a window: ", 0), 0u) << no_display.output;
    EXPECT_EQ(no_display.output.find('\n'), no_display.output.size() - 1) << no_display.output;
    rmdir(runtime);
}

}  // namespace
