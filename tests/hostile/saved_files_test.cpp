// SPDX-License-Identifier: GPL-3.0-or-later
// save.dat and config.dat in hostile states: the game never blocks on them,
// never stores over what it could not read or may not replace, and never
// writes through a link; one line on standard error tells of a save problem.
#include "hostile_support.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Title -> Records -> Reset: stores save.dat on frame 389.
const char* RESET_RECORDS_KEYS = "250 DOWN\n252 DOWN\n254 Z\n350 DOWN\n352 Z\n354 DOWN\n356 Z\n";
// Title -> Options -> leave: stores config.dat on frame 389.
const char* LEAVE_OPTIONS_KEYS = "250 DOWN\n252 DOWN\n254 DOWN\n256 DOWN\n258 Z\n354 X\n356 Z\n";
constexpr int STORE_RUN_FRAMES = 400;

const std::string OLD_SAVE = save_bytes({3, 500});   // chapter 3, best score 500
const std::string OLD_CONFIG = save_bytes({1, 70, 30}).substr(0, 12);

enum Planted { FIFO, FOLDER, UNREADABLE, LINK_AT_TEMPORARY, READ_ONLY };

// Where the run's key script and trace go: a folder `nobody` may write in.
std::string aux_dir(const std::string& name) {
    std::string aux = scratch_dir("hostile_" + name + "_aux");
    chmod(aux.c_str(), 0777);
    return aux;
}

CommandRun store_run(const std::string& dir, const std::string& aux, const std::string& keys, bool unprivileged) {
    write_file(aux + "/keys.txt", keys);
    std::string command = (unprivileged ? as_nobody() : "") + sh_quote(headless_binary()) + " --dir " + sh_quote(dir) +
                          " --keys " + sh_quote(aux + "/keys.txt") + " --frames " + std::to_string(STORE_RUN_FRAMES) +
                          " --trace " + sh_quote(aux + "/trace.jsonl");
    return run_command(command);
}

}  // namespace

TEST(HostileSavedFiles, OldFilesSurviveAndNothingBlocks) {
    struct Case {
        const char* name;
        const char* file;
        Planted planted;
        bool unprivileged;   // the player's own rights, not root's
        bool replaced;       // the store goes through (and only the file itself changes)
        int error_lines;
    };
    const Case cases[] = {
        {"save_fifo", "save.dat", FIFO, false, false, 1},
        {"config_fifo", "config.dat", FIFO, false, false, 0},
        {"save_folder", "save.dat", FOLDER, false, false, 1},
        {"config_folder", "config.dat", FOLDER, false, false, 0},
        {"save_unreadable", "save.dat", UNREADABLE, true, false, 1},
        {"save_link_at_temporary", "save.dat", LINK_AT_TEMPORARY, false, true, 0},
        {"config_link_at_temporary", "config.dat", LINK_AT_TEMPORARY, false, true, 0},
        {"save_read_only", "save.dat", READ_ONLY, true, false, 1},
        {"config_read_only", "config.dat", READ_ONLY, true, false, 0},
    };
    std::string not_run;   // rows an unprivileged user cannot run from this build folder
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool is_save = std::string(c.file) == "save.dat";
        const std::string& old_bytes = is_save ? OLD_SAVE : OLD_CONFIG;
        std::string dir = game_dir(c.name), aux = aux_dir(c.name);
        std::string file = dir + "/" + c.file;
        // a build folder below a private folder (root's home) is out of nobody's reach
        if (c.unprivileged && run_command(as_nobody() + "test -x " + sh_quote(headless_binary()) + " -a -w " +
                                          sh_quote(dir) + " -a -w " + sh_quote(aux)).status != 0) {
            not_run += std::string(" ") + c.name;
            continue;
        }
        switch (c.planted) {
        case FIFO: ASSERT_EQ(mkfifo(file.c_str(), 0666), 0); break;
        case FOLDER:
            ASSERT_EQ(mkdir(file.c_str(), 0777), 0);
            write_file(file + "/inside.txt", "kept");
            break;
        case UNREADABLE:
        case READ_ONLY:
            write_file(file, old_bytes);
            ASSERT_EQ(chown(file.c_str(), NOBODY, NOBODY), 0);
            ASSERT_EQ(chmod(file.c_str(), c.planted == UNREADABLE ? 0 : 0444), 0);
            break;
        case LINK_AT_TEMPORARY:
            write_file(file, old_bytes);
            write_file(dir + "/victim.txt", "not the game's");
            ASSERT_EQ(symlink("victim.txt", (file + ".tmp").c_str()), 0);
            break;
        }
        auto before = snapshot(dir);
        CommandRun run = store_run(dir, aux, is_save ? RESET_RECORDS_KEYS : LEAVE_OPTIONS_KEYS, c.unprivileged);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(last_trace_int(aux + "/trace.jsonl", "frame"), STORE_RUN_FRAMES);
        EXPECT_EQ(line_count(run.errors), c.error_lines) << run.errors;
        if (c.error_lines) {
            EXPECT_EQ(run.errors.rfind("velmora: save.dat ", 0), 0u) << run.errors;
        }

        auto after = snapshot(dir);
        if (c.replaced) {
            // the store went to the file itself, as a regular file; the link's target is untouched
            struct stat info;
            ASSERT_EQ(lstat(file.c_str(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(read_file(file), is_save ? std::string(64, '\0') : OLD_CONFIG);
            before.erase(c.file);
            after.erase(c.file);
        }
        // everything else stays byte for byte, and no temporary file is left behind
        EXPECT_EQ(after, before);
    }
    if (!not_run.empty())
        GTEST_SKIP() << "an unprivileged user cannot reach this build folder; rows not run:" << not_run;
}

// A disk with no room left: the temporary file cannot be written, and the old
// save survives whole. Needs a small tmpfs, which only root in a mount
// namespace of its own can make.
TEST(HostileSavedFiles, FullDiskKeepsTheOldSave) {
    std::string mount_point = scratch_dir("hostile_full_disk"), aux = aux_dir("full_disk");
    if (run_command("unshare -m sh -c " + sh_quote("mount -t tmpfs -o size=64k tmpfs " + sh_quote(mount_point))).status != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and mount namespaces): full-disk case not run";
    write_file(aux + "/old.dat", OLD_SAVE);
    write_file(aux + "/keys.txt", RESET_RECORDS_KEYS);
    std::string m = sh_quote(mount_point), a = aux;
    std::string script =
        "mount -t tmpfs -o size=64k tmpfs " + m + " && ln -s " + sh_quote(data_dir() + "/data") + " " + m + "/data" +
        " && cp " + sh_quote(a + "/old.dat") + " " + m + "/save.dat" + " && (dd if=/dev/zero of=" + m +
        "/filler bs=4096 2>/dev/null; true)" + " && " + sh_quote(headless_binary()) + " --dir " + m + " --keys " +
        sh_quote(a + "/keys.txt") + " --frames " + std::to_string(STORE_RUN_FRAMES) + " --trace " +
        sh_quote(a + "/trace.jsonl") + "; echo $? > " + sh_quote(a + "/status") + "; cp " + m + "/save.dat " +
        sh_quote(a + "/kept.dat") + "; ls " + m + " > " + sh_quote(a + "/listing");
    CommandRun run = run_command("unshare -m sh -c " + sh_quote(script));
    EXPECT_EQ(read_file(a + "/status"), "0\n") << run.errors;
    EXPECT_EQ(last_trace_int(a + "/trace.jsonl", "frame"), STORE_RUN_FRAMES);
    EXPECT_EQ(read_file(a + "/kept.dat"), OLD_SAVE);
    EXPECT_EQ(read_file(a + "/listing"), "data\nfiller\nsave.dat\n");
    EXPECT_NE(run.errors.find("velmora: save.dat cannot be written"), std::string::npos) << run.errors;
}

// The folder for the two files comes from XDG_DATA_HOME: however many parts
// its path has, it is made in one pass (no recursion to run out of stack on),
// and a path longer than the system takes is refused in one short line.
TEST(HostileSavedFiles, TheSavesFolderFromAVeryLongPathIsMadeOrRefusedInOneShortLine) {
    // an installed runner: PREFIX/bin/velmora-headless reads PREFIX/share/velmora
    std::string top = scratch_dir("hostile_long_xdg");
    std::string runner = top + "/prefix/bin/velmora-headless";
    ASSERT_EQ(system(("mkdir -p " + sh_quote(top + "/prefix/bin") + " " + sh_quote(top + "/prefix/share/velmora") + " " +
                      sh_quote(top + "/elsewhere") + " && (ln " + sh_quote(headless_binary()) + " " + sh_quote(runner) +
                      " 2>/dev/null || cp " + sh_quote(headless_binary()) + " " + sh_quote(runner) + ")")
                         .c_str()),
              0);
    add_data_folder(top + "/prefix/share/velmora");
    struct Case {
        const char* name;
        int parts;     // "/p" repeated under the scratch folder
        int status;
        bool made;
    };
    const Case cases[] = {
        {"deep but within the limit", 1900, 0, true},
        {"past the limit", 6000, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string xdg = top + "/xdg";
        for (int i = 0; i < c.parts; i++) xdg += "/p";
        // a small stack, as a thread or a tight ulimit would give
        CommandRun run = run_command("ulimit -s 512 && cd " + sh_quote(top + "/elsewhere") + " && XDG_DATA_HOME=" +
                                     sh_quote(xdg) + " " + sh_quote(runner) + " --frames 1", 60);
        EXPECT_EQ(run.status, c.status) << run.errors.substr(0, 300);
        EXPECT_EQ(line_count(run.errors), c.status ? 1 : 0) << run.errors.substr(0, 300);
        EXPECT_LT(run.errors.size(), 300u);
        if (c.status) {
            EXPECT_NE(run.errors.find("over the system's limit"), std::string::npos) << run.errors.substr(0, 300);
        }
        struct stat info;
        EXPECT_EQ(stat((xdg + "/velmora").c_str(), &info) == 0 && S_ISDIR(info.st_mode), c.made);
    }
}
