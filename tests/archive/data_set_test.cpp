// SPDX-License-Identifier: GPL-3.0-or-later
// The built data set: data.dat holds exactly the data folder, and the game
// looks the same run from either.
#include "archive/archive_table.h"
#include "archive_fixture.h"
#include <algorithm>
#include <filesystem>
#include <map>

namespace {

// Every file under the data folder by its path inside it, hidden files left out.
std::map<std::string, std::string> folder_files(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        std::string inside = e.path().lexically_relative(folder).generic_string();
        if (e.is_regular_file() && e.path().filename().string()[0] != '.') files[inside] = read_file(e.path());
    }
    return files;
}

std::string with_backslashes(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

}  // namespace

TEST(DataSet, EveryFileReadsTheSameThroughTheArchive) {
    reset_archive_layer();
    std::map<std::string, std::string> files = folder_files(data_dir() + "/data");
    ASSERT_GT(files.size(), 10u) << "the data set was not generated";

    int index = open_archive(data_dir() + "/data.dat");
    ASSERT_GE(index, 0);
    std::vector<ArchiveListing> listing;
    ASSERT_TRUE(list_archive(index, listing));
    release_archive(index);
    std::vector<std::string> listed, expected;
    for (const ArchiveListing& f : listing) listed.push_back(f.path);
    for (const auto& [path, bytes] : files) expected.push_back(path);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);

    // data.dat beside the folder wins, so every read below comes from the archive
    for (const auto& [path, bytes] : files) {
        bool opened;
        std::string read = read_through_layer(data_dir() + "/data\\" + with_backslashes(path), &opened);
        EXPECT_TRUE(opened) << path;
        EXPECT_TRUE(read == bytes) << path << " differs";
    }
}

// The Title, and a free battle's first frames, drawn from the archive alone
// and from the folder alone.
TEST(DataSet, FramesAgreeFromArchiveAndFolder) {
    constexpr int TITLE_FRAME = 260;
    constexpr int MATCH_FRAME = 900;
    std::string keys = scratch_dir("frames-keys") + "/keys.txt";
    // Title: down to free battle, confirm; then confirm every row to start the match.
    std::string script = "400 DOWN\n420 Z\n";
    for (int frame = 520; frame <= 760; frame += 20) script += std::to_string(frame) + " Z\n";
    write_file(keys, script);

    std::string shots[2][2];
    for (int from_archive = 0; from_archive < 2; from_archive++) {
        std::string dir = scratch_dir(from_archive ? "frames-archive" : "frames-folder");
        if (from_archive) add_data_archive(dir);
        else add_data_folder(dir);
        std::string title = dir + "/title.png", match = dir + "/match.png";
        RunResult run = run_headless_game("--dir '" + dir + "' --keys '" + keys + "' --frames " +
                                          std::to_string(MATCH_FRAME) + " --shot " + std::to_string(TITLE_FRAME) +
                                          ":'" + title + "' --shot " + std::to_string(MATCH_FRAME) + ":'" + match + "'");
        ASSERT_EQ(run.status, 0) << run.errors;
        ASSERT_EQ(run.trace.size(), (size_t)MATCH_FRAME);
        const std::string& at_title = run.trace[TITLE_FRAME - 1];
        const std::string& at_match = run.trace[MATCH_FRAME - 1];
        EXPECT_EQ(trace_int(at_title, "scene"), 1) << "the Title is on screen";
        EXPECT_EQ(trace_int(at_match, "scene"), 10) << "a match is on screen";
        EXPECT_EQ(trace_int(at_match, "missing_assets"), 0) << (from_archive ? "archive" : "folder");
        shots[from_archive][0] = read_file(title);
        shots[from_archive][1] = read_file(match);
        EXPECT_GT(shots[from_archive][0].size(), 1000u);
        EXPECT_GT(shots[from_archive][1].size(), 1000u);
    }
    EXPECT_TRUE(shots[0][0] == shots[1][0]) << "Title frames differ";
    EXPECT_TRUE(shots[0][1] == shots[1][1]) << "match frames differ";
}
