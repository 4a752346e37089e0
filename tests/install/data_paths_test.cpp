// SPDX-License-Identifier: GPL-3.0-or-later
// Where the data set and the player's two files are taken from, as a pure
// rule over the start folder, the program's folder and the environment.
#include "platform/data_paths.h"
#include "platform/posix/installed_folders.h"
#include <gtest/gtest.h>
#include <set>

namespace {

// The folders that hold a data set in these cases.
std::set<std::string> data_sets;
bool fake_holds_data_set(const std::string& folder) { return data_sets.count(folder) > 0; }

struct Case {
    const char* what;
    std::set<std::string> with_data;
    const char* dir_option;
    const char* xdg_data_home;
    const char* home;
    bool found;
    const char* data_folder;
    const char* player_folder;
    bool problem;
};

const Case CASES[] = {
    {"a start folder with a data set serves for everything", {"/play", "/opt/v/share/velmora"}, nullptr,
     "/xdg", "/home/p", true, "/play", "", false},
    {"installed data, saves under XDG_DATA_HOME", {"/opt/v/share/velmora"}, nullptr, "/xdg", "/home/p", true,
     "/opt/v/share/velmora", "/xdg/velmora", false},
    {"installed data, XDG_DATA_HOME unset", {"/opt/v/share/velmora"}, nullptr, nullptr, "/home/p", true,
     "/opt/v/share/velmora", "/home/p/.local/share/velmora", false},
    {"an empty or relative XDG_DATA_HOME counts as unset", {"/opt/v/share/velmora"}, nullptr, "rel/xdg", "/home/p",
     true, "/opt/v/share/velmora", "/home/p/.local/share/velmora", false},
    {"no folder for the saves at all", {"/opt/v/share/velmora"}, nullptr, "", nullptr, true, "/opt/v/share/velmora",
     "", true},
    {"--dir wins over the start folder and the installed data", {"/play", "/opt/v/share/velmora", "/d"}, "/d",
     "/xdg", "/home/p", true, "/d", "", false},
    {"--dir without a data set is not replaced by another folder", {"/play", "/opt/v/share/velmora"}, "/d",
     "/xdg", "/home/p", false, "/d", "", false},
    {"no data set anywhere leaves the start folder as it was", {}, nullptr, "/xdg", "/home/p", false, "/play", "",
     false},
};

TEST(FileFolders, ChosenByTheRuleTable) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        data_sets = c.with_data;
        FolderFacts facts{c.dir_option, "/play", posix_installed_folders("/opt/v/bin", c.xdg_data_home, c.home),
                          fake_holds_data_set};
        FolderPlan plan = plan_file_folders(facts);
        EXPECT_EQ(plan.found_data, c.found);
        EXPECT_EQ(plan.data_folder, c.data_folder);
        EXPECT_EQ(plan.player_folder, c.player_folder);
        EXPECT_EQ(!plan.problem.empty(), c.problem) << plan.problem;
    }
}

TEST(FileFolders, TheMessageNamesEveryPlaceLookedIn) {
    data_sets.clear();
    FolderFacts facts{nullptr, "/play", posix_installed_folders("/opt/v/bin", nullptr, "/home/p"),
                      fake_holds_data_set};
    EXPECT_EQ(plan_file_folders(facts).looked_in, "/play and /opt/v/share/velmora");
    // a program in the root folder, or one whose folder is unknown
    facts.installed = posix_installed_folders("/", nullptr, "/home/p");
    EXPECT_EQ(plan_file_folders(facts).looked_in, "/play and /share/velmora");
    facts.installed = posix_installed_folders("", nullptr, "/home/p");
    EXPECT_EQ(plan_file_folders(facts).looked_in, "/play");
}

TEST(FileFolders, DirOptionIsReadFromTheCommandLine) {
    char program[] = "velmora", dir[] = "--dir", value[] = "/d", other[] = "--window";
    char* with[] = {program, other, dir, value};
    char* dangling[] = {program, dir};
    EXPECT_STREQ(dir_option_of(4, with), "/d");
    EXPECT_EQ(dir_option_of(2, dangling), nullptr);
    EXPECT_EQ(dir_option_of(2, with), nullptr);
}

}  // namespace
