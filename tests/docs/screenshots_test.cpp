// SPDX-License-Identifier: GPL-3.0-or-later
// The README's screenshots stay true: tools/screenshots.sh draws every one of
// them from this build, and each committed picture must decode to the very
// pixels drawn. A picture that differs is named, with the command that
// draws it again.
#include "test_support.h"
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sys/wait.h>

namespace {

// The docs/NAME.png files the README shows.
std::set<std::string> readme_pictures() {
    std::string readme = read_file(std::string(VELMORA_SOURCE_DIR) + "/README.md");
    std::set<std::string> found;
    static const std::regex picture(R"(\]\(docs/([a-z0-9-]+\.png)\))");
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), picture); it != std::sregex_iterator(); ++it)
        found.insert((*it)[1].str());
    return found;
}

bool file_exists(const std::string& path) { return !read_file(path).empty(); }

TEST(ScreenshotsStayTrue, EveryReadmePictureIsWhatTheCommandDraws) {
    std::set<std::string> pictures = readme_pictures();
    ASSERT_GE(pictures.size(), 10u) << "the README shows fewer pictures than it did";
    std::string dir = scratch_dir("screenshots");
    std::string command = std::string("sh '") + VELMORA_SOURCE_DIR + "/tools/screenshots.sh' '" VELMORA_BINARY_DIR "' '" +
                          dir + "' >'" + dir + "/log.txt' 2>&1";
    int raw = system(command.c_str());
    int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // 3: the online pictures could not be drawn here (no network namespace)
    ASSERT_TRUE(status == 0 || status == 3) << read_file(dir + "/log.txt");
    std::vector<std::string> left_out;
    for (const std::string& name : pictures) {
        SCOPED_TRACE(name);
        std::string drawn = dir + "/" + name;
        if (!file_exists(drawn)) {
            EXPECT_EQ(status, 3) << "tools/screenshots.sh does not draw docs/" << name;
            left_out.push_back(name);
            continue;
        }
        Shot committed = read_shot(std::string(VELMORA_SOURCE_DIR) + "/docs/" + name);
        Shot now = read_shot(drawn);
        ASSERT_EQ(now.size(), 640u * 480u) << drawn;
        size_t differing = 0;
        for (size_t i = 0; i < now.size() && i < committed.size(); i++) differing += (now[i] & 0xffffff) != (committed[i] & 0xffffff);
        EXPECT_TRUE(committed.size() == now.size() && differing == 0)
            << "docs/" << name << " is not what this build draws (" << differing
            << " pixels differ): run sh tools/screenshots.sh and commit docs/*.png";
    }
    if (!left_out.empty()) GTEST_SKIP() << left_out.size() << " online pictures not drawn: " << read_file(dir + "/log.txt");
}

}  // namespace
