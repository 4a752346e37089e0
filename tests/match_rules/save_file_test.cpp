// SPDX-License-Identifier: GPL-3.0-or-later
// Linux-only: it stops a Store half-way in a forked child at a file-size limit, and watches the order a Store reaches the disk in by standing in for fsync (dlsym).
// save.dat: its bytes, short and long files, the score and progress rules,
// a Store that dies half-way, and the order a Store reaches the disk in.
#include "match/rules/match_model.h"
#include "menus/save_file.h"
#include "shell/shell_state.h"
#include "test_support.h"
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// ---- the flushes and renames of this test program, noted
// These stand in front of the C library's for the whole program and pass
// every call on; while `noted_calls` is set they also note each one: a flush
// with the path of what it flushes and, for a file, the bytes it holds.
struct NotedCall {
    std::string kind;   // "flush" or "rename"
    std::string path, to;
    bool regular = false;
    std::string bytes;
};
static std::vector<NotedCall>* noted_calls = nullptr;

static void note_flush(int fd) {
    if (!noted_calls) return;
    NotedCall call{"flush", "?", "", false, ""};
    char target[4096];
    ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    if (n > 0) call.path.assign(target, (size_t)n);
    struct stat info;
    call.regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char bytes[256];
    ssize_t got = call.regular ? pread(fd, bytes, sizeof bytes, 0) : 0;
    if (got > 0) call.bytes.assign(bytes, (size_t)got);
    noted_calls->push_back(call);
}

extern "C" int fsync(int fd) {
    static auto real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    note_flush(fd);
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    static auto real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    note_flush(fd);
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static auto real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    if (noted_calls) noted_calls->push_back(NotedCall{"rename", from, to, false, ""});
    return real(from, to);
}

namespace {

std::string le_bytes(const std::vector<int>& values) {
    std::string bytes;
    for (int v : values)
        for (int k = 0; k < 4; k++) bytes += (char)((unsigned)v >> (8 * k) & 0xff);
    return bytes;
}

std::vector<int> saved() { return std::vector<int>(save_data, save_data + 16); }

// Each test works in a folder of its own, where save.dat is opened by its bare name.
class SaveFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        ASSERT_EQ(chdir(scratch_dir(std::string("save_") + info->name()).c_str()), 0);
        memset(save_data, 0, sizeof save_data);
        run_score = best_score = 0;
        story_mode = 0;
        story_chapter = 0;
    }
    void TearDown() override { ASSERT_EQ(chdir(previous), 0); }
    char previous[4096];
};

}  // namespace

TEST_F(SaveFile, StoreWritesSixteenLittleEndianIntsAndLoadReadsThemBack) {
    std::vector<int> values = {3, 123456, 99999, 0, -1, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2147483647};
    memcpy(save_data, values.data(), sizeof save_data);
    store_save();
    EXPECT_EQ(read_file("save.dat"), le_bytes(values));
    memset(save_data, 0x55, sizeof save_data);
    load_save();
    EXPECT_EQ(saved(), values);
}

TEST_F(SaveFile, ShortLongMissingAndOutOfRangeFiles) {
    struct Case {
        const char* name;
        std::string bytes;   // empty: no file at all
        std::vector<int> expected;
    };
    std::vector<int> sixteen = {6, 50, 40, 30, 20, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1};
    std::vector<int> seventeen = sixteen;
    seventeen.push_back(77);
    std::vector<int> zeros(16, 0);
    std::vector<int> first_two = zeros;
    first_two[0] = 2;
    first_two[1] = 500;
    std::vector<int> high = zeros, low = zeros;
    high[0] = 6;
    high[1] = 1000;
    const Case cases[] = {
        {"no file: all zero", "", zeros},
        {"two whole entries and half of a third", le_bytes({2, 500}) + std::string("\x09\x09", 2), first_two},
        {"a longer file is read to 64 bytes", le_bytes(seventeen), sixteen},
        {"progress above 6 is held at 6", le_bytes({42, 1000}), high},
        {"negative progress is held at 0", le_bytes({-3}), low},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink("save.dat");
        if (!c.bytes.empty()) write_file("save.dat", c.bytes);
        memset(save_data, 0x55, sizeof save_data);
        load_save();
        EXPECT_EQ(saved(), c.expected);
    }
}

TEST_F(SaveFile, TheScoreRuleComparesWithTheTopRowOnly) {
    std::vector<int> table = {1, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 9, 8, 7, 6, 5};
    struct Case {
        int run;
        bool enters;
    };
    for (Case c : {Case{100, false}, Case{95, false}, Case{0, false}, Case{101, true}}) {
        SCOPED_TRACE(c.run);
        memcpy(save_data, table.data(), sizeof save_data);
        run_score = c.run;
        match_end_update(-1);
        std::vector<int> expected = table;
        if (c.enters) {
            // every row moves down one; the last row falls off
            expected = {1, c.run, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 9, 8, 7, 6};
        }
        EXPECT_EQ(saved(), expected);
    }
}

TEST_F(SaveFile, ProgressRisesOnlyWithAStoryWinAboveTheRecordedChapter) {
    struct Case {
        const char* name;
        int story, chapter, winner, before, after;
    };
    const Case cases[] = {
        {"a story win of a new chapter", 1, 3, 0, 2, 3},
        {"a story win of an old chapter", 1, 2, 0, 4, 4},
        {"a lost story match", 1, 5, 1, 2, 2},
        {"nobody won", 1, 5, -1, 2, 2},
        {"a free battle won by seat 0", 0, 5, 0, 2, 2},
        {"the sixth chapter", 1, 6, 0, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memset(save_data, 0, sizeof save_data);
        save_data[0] = c.before;
        story_mode = c.story;
        story_chapter = c.chapter;
        match_end_update(c.winner);
        EXPECT_EQ(save_data[0], c.after);
        load_save();
        EXPECT_EQ(save_data[0], c.after);
    }
}

TEST_F(SaveFile, EveryMatchEndStoresTheFileEvenWhenNothingChanged) {
    save_data[1] = 500;
    run_score = 10;
    match_end_update(1);
    EXPECT_EQ(read_file("save.dat"), le_bytes({0, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SaveFile, ResetClearsAndStoresAndARunStartsFromTheTopScore) {
    std::vector<int> values = {6, 900, 800, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    memcpy(save_data, values.data(), sizeof save_data);
    run_score = 1234;
    run_start();
    EXPECT_EQ(run_score, 0);
    EXPECT_EQ(best_score, 900);
    reset_save();
    EXPECT_EQ(saved(), std::vector<int>(16, 0));
    EXPECT_EQ(read_file("save.dat"), std::string(64, '\0'));
    // after a reset the last run's total enters again at the next match end
    run_score = 700;
    match_end_update(-1);
    EXPECT_EQ(save_data[1], 700);
}

// A power cut at any moment leaves the old save or the new one: the new bytes
// go to a file of their own, which is flushed before it is renamed over the
// old save, and the folder is flushed after, so that the rename itself lasts.
TEST_F(SaveFile, AStoreFlushesTheNewFileBeforeItsRenameAndTheFolderAfter) {
    store_save();   // an old save to replace
    for (int i = 0; i < 16; i++) save_data[i] = 100 + i;
    const std::string new_bytes = le_bytes(saved());
    std::vector<NotedCall> calls;
    noted_calls = &calls;
    store_save();
    noted_calls = nullptr;
    ASSERT_EQ(read_file("save.dat"), new_bytes);

    // paths as seen from the test's folder; the temporary file's random name as {temporary}
    char* here = realpath(".", nullptr);
    ASSERT_NE(here, nullptr);
    const std::string folder = here;
    free(here);
    std::string temporary;
    auto shown = [&](std::string path) {
        if (path == folder) return std::string("the folder");
        if (path.rfind(folder + "/", 0) == 0) path = path.substr(folder.size() + 1);
        if (path.rfind("save.dat.", 0) != 0) return path;
        if (temporary.empty()) temporary = path;
        return std::string(path == temporary ? "{temporary}" : "{another temporary}");
    };
    std::string order;
    for (const NotedCall& c : calls) {
        order += c.kind + " " + shown(c.path);
        if (c.kind == "rename") order += " over " + shown(c.to);
        if (c.regular) order += c.bytes == new_bytes ? " holding the new save" : " holding other bytes";
        order += "\n";
    }
    EXPECT_EQ(order,
              "flush {temporary} holding the new save\n"
              "rename {temporary} over save.dat\n"
              "flush the folder\n");
}

TEST_F(SaveFile, AStoreKilledPartWayLeavesTheOldFileWhole) {
    std::vector<int> old_values = {4, 300, 200, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    memcpy(save_data, old_values.data(), sizeof save_data);
    store_save();
    std::string old_bytes = read_file("save.dat");
    ASSERT_EQ(old_bytes.size(), 64u);

    // a child process is killed by the file-size limit after 10 bytes of its Store
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_DFL);
        rlimit limit = {10, 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        for (int i = 0; i < 16; i++) save_data[i] = 1000 + i;
        store_save();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child's Store was meant to die mid-write";
    EXPECT_EQ(read_file("save.dat"), old_bytes);
    load_save();
    EXPECT_EQ(saved(), old_values);
    // and the next Store still goes through
    save_data[1] = 301;
    store_save();
    load_save();
    EXPECT_EQ(save_data[1], 301);
}
