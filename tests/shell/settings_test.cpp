// SPDX-License-Identifier: GPL-3.0-or-later
// config.dat: missing, short, over-long, hand-edited and unwritable cases.
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "test_support.h"

static std::string ints_le(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values)
        for (int i = 0; i < 4; i++) bytes += (char)(((unsigned)v >> (8 * i)) & 0xff);
    return bytes;
}

struct InFolder {
    char old[4096];
    explicit InFolder(const std::string& dir) {
        if (!getcwd(old, sizeof old)) old[0] = 0;
        if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "cannot enter " << dir;
    }
    ~InFolder() {
        if (chdir(old) != 0) ADD_FAILURE();
    }
};

TEST(Settings, ReadingTheFile) {
    struct Case { const char* name; bool present; std::string bytes; int windowed, bgm, se; };
    const Case cases[] = {
        {"missing", false, "", 0, 40, 60},
        {"window_full_music_no_effects", true, ints_le({1, 100, 0}), 1, 100, 0},
        {"short_keeps_defaults_for_the_rest", true, ints_le({1, 70}), 1, 70, 60},
        {"half_a_field_is_no_field", true, ints_le({1}) + "\x05\x00", 1, 40, 60},
        {"over_long_uses_the_first_12_bytes", true, ints_le({0, 10, 20, 99, 99}), 0, 10, 20},
        {"hand_edited_values_are_brought_into_range", true, ints_le({7, 300, -5}), 1, 100, 0},
        {"huge_values_do_not_overflow", true, ints_le({-1, 0x7f7f7f7f, (int)0x80000000}), 1, 100, 0},
        {"empty_file", true, "", 0, 40, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = scratch_dir(std::string("settings_") + c.name);
        if (c.present) write_file(dir + "/config.dat", c.bytes);
        InFolder in(dir);
        windowed = bgm_volume = se_volume = 12345;
        read_settings();
        EXPECT_EQ(windowed, c.windowed);
        EXPECT_EQ(bgm_volume, c.bgm);
        EXPECT_EQ(se_volume, c.se);
    }
}

TEST(Settings, StoringReplacesTheWholeFileWithTwelveBytes) {
    std::string dir = scratch_dir("settings_store");
    write_file(dir + "/config.dat", std::string(40, 'x'));
    InFolder in(dir);
    windowed = 1;
    bgm_volume = 55;
    se_volume = 0;
    store_settings();
    EXPECT_EQ(read_file("config.dat"), ints_le({1, 55, 0}));
    EXPECT_EQ(system("test \"$(ls)\" = config.dat"), 0) << "no temporary file is left behind";
}

TEST(Settings, AFileThatCannotBeWrittenIsNotAnError) {
    // a config.dat without write rights is kept, even for root
    std::string dir = scratch_dir("settings_unwritable");
    write_file(dir + "/config.dat", ints_le({0, 40, 60}));
    chmod((dir + "/config.dat").c_str(), 0444);
    InFolder in(dir);
    windowed = 1;
    store_settings();
    EXPECT_EQ(read_file("config.dat"), ints_le({0, 40, 60}));
    EXPECT_EQ(windowed, 1) << "the game goes on with the settings in memory";
}
