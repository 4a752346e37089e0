// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive_fixture.h"
#include <filesystem>

namespace {

const std::vector<FixtureFile> TOOL_SAMPLE = {
    {"img/Title.png", noise_bytes(2000, 9)},
    {"img/words.txt", text_bytes(8000)},
    {"top.txt", "top"},
};

std::string shell_quoted(const std::string& s) { return "'" + s + "'"; }

// A failure is one line on standard error that names the file.
void expect_failure(const ToolRun& run, const std::string& names, const std::string& reason) {
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(names), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

}  // namespace

TEST(ArchiveTool, PacksListsExtractsAndPrints) {
    std::string dir = scratch_dir("archive-tool");
    write_tree(dir + "/src", TOOL_SAMPLE);
    write_file(dir + "/src/.stamp", "");
    std::string archive = dir + "/out.dat";

    ToolRun pack = run_archive_tool("pack " + shell_quoted(dir + "/src") + " " + shell_quoted(archive));
    ASSERT_EQ(pack.status, 0) << pack.err;

    ToolRun list = run_archive_tool("list " + shell_quoted(archive));
    EXPECT_EQ(list.status, 0);
    // size, packed size or "stored", path; folders in byte order ("img" before "top.txt")
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = list.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(list.out.substr(at, end - at));
    ASSERT_EQ(lines.size(), 3u) << list.out;
    EXPECT_EQ(lines[0], "      2000     stored  img/Title.png");
    EXPECT_EQ(lines[2], "         3     stored  top.txt");
    unsigned size = 0, packed = 0;
    char path[64] = {};
    ASSERT_EQ(sscanf(lines[1].c_str(), "%u %u %63s", &size, &packed, path), 3) << lines[1];
    EXPECT_EQ(size, 8000u);
    EXPECT_LT(packed, 4000u);
    EXPECT_STREQ(path, "img/words.txt");
    EXPECT_EQ(list.out.find(".stamp"), std::string::npos) << "hidden files are left out";

    ToolRun cat = run_archive_tool("cat " + shell_quoted(archive) + " IMG\\\\title.PNG");
    EXPECT_EQ(cat.status, 0);
    EXPECT_EQ(cat.out, TOOL_SAMPLE[0].bytes);

    ToolRun extract = run_archive_tool("extract " + shell_quoted(archive) + " " + shell_quoted(dir + "/out"));
    EXPECT_EQ(extract.status, 0) << extract.err;
    for (const FixtureFile& f : TOOL_SAMPLE) EXPECT_EQ(read_file(dir + "/out/" + f.path), f.bytes) << f.path;

    ToolRun help = run_archive_tool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: velmora-archive"), std::string::npos);
}

TEST(ArchiveTool, TheKeyCanBeChosen) {
    std::string dir = scratch_dir("archive-tool-key");
    write_tree(dir + "/src", TOOL_SAMPLE);
    std::string archive = dir + "/out.dat";
    ASSERT_EQ(run_archive_tool("pack --key secret " + shell_quoted(dir + "/src") + " " + shell_quoted(archive)).status, 0);
    expect_failure(run_archive_tool("list " + shell_quoted(archive)), archive, "not an archive");
    ToolRun cat = run_archive_tool("cat --key secret " + shell_quoted(archive) + " top.txt");
    EXPECT_EQ(cat.status, 0);
    EXPECT_EQ(cat.out, "top");
}

TEST(ArchiveTool, FailuresNameTheFile) {
    std::string dir = scratch_dir("archive-tool-fail");
    write_tree(dir + "/src", TOOL_SAMPLE);
    std::string archive = dir + "/out.dat";
    ASSERT_EQ(run_archive_tool("pack " + shell_quoted(dir + "/src") + " " + shell_quoted(archive)).status, 0);

    expect_failure(run_archive_tool("list " + shell_quoted(dir + "/src/top.txt")), dir + "/src/top.txt", "not an archive");
    expect_failure(run_archive_tool("list " + shell_quoted(dir + "/missing.dat")), dir + "/missing.dat", "cannot read");
    expect_failure(run_archive_tool("cat " + shell_quoted(archive) + " img/nothing.png"), archive, "no such entry");
    expect_failure(run_archive_tool("pack " + shell_quoted(dir + "/src") + " " + shell_quoted(dir + "/no/such/out.dat")),
                   dir + "/no/such/out.dat", "cannot write");
    expect_failure(run_archive_tool("pack " + shell_quoted(dir + "/nothing") + " " + shell_quoted(dir + "/x.dat")),
                   dir + "/nothing", "cannot read");
    write_file(dir + "/blocker", "a file where a folder should go");
    expect_failure(run_archive_tool("extract " + shell_quoted(archive) + " " + shell_quoted(dir + "/blocker")), dir + "/blocker",
                   "cannot write");
    // a failed pack leaves an existing archive as it was
    std::string before = read_file(archive);
    EXPECT_EQ(run_archive_tool("pack " + shell_quoted(dir + "/nothing") + " " + shell_quoted(archive)).status, 1);
    EXPECT_EQ(read_file(archive), before);

    EXPECT_EQ(run_archive_tool("").status, 2);
    EXPECT_EQ(run_archive_tool("unpack x").status, 2);
    EXPECT_EQ(run_archive_tool("list").status, 2);
    EXPECT_EQ(run_archive_tool("pack --format 9 a b").status, 2);
}

TEST(ArchiveTool, ExtractRefusesNamesThatLeaveTheFolder) {
    std::string dir = scratch_dir("archive-tool-unsafe");
    write_tree(dir + "/src", {{"ab/x.txt", "inside"}});
    std::string archive = dir + "/out.dat";
    ASSERT_EQ(run_archive_tool("pack " + shell_quoted(dir + "/src") + " " + shell_quoted(archive)).status, 0);
    // rename the folder "ab" to ".." in its written copy
    const ArchiveKey key = make_archive_key(VELMORA_ARCHIVE_KEY);
    PlainArchive plain = read_plain_archive(archive, key);
    size_t name = plain.header.block_offset + plain.field(plain.entry_at(0) + ENTRY_NAME);
    ASSERT_EQ(plain.bytes.substr(name + 4 + 4, 2), "ab");
    plain.bytes[name + 8] = '.';
    plain.bytes[name + 9] = '.';
    write_plain_archive(archive, plain, key);

    expect_failure(run_archive_tool("extract " + shell_quoted(archive) + " " + shell_quoted(dir + "/out/deeper")), archive,
                   "unsafe name");
    EXPECT_FALSE(std::filesystem::exists(dir + "/out/x.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/out/deeper/x.txt"));
}
