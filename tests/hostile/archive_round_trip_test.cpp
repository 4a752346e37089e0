// SPDX-License-Identifier: GPL-3.0-or-later
// velmora-archive with names the reader could not give back, read errors and
// links in the way: pack refuses (one line naming the file) or every byte
// comes back as it went in.
#include "hostile_support.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TreeFile {
    std::string path;
    std::string bytes;
};

void write_tree(const std::string& folder, const std::vector<TreeFile>& files) {
    for (const TreeFile& f : files) {
        std::string path = folder + "/" + f.path;
        ASSERT_EQ(system(("mkdir -p " + sh_quote(path.substr(0, path.rfind('/')))).c_str()), 0);
        write_file(path, f.bytes);
    }
}

std::string noise(size_t size) {
    std::string bytes(size, '\0');
    uint32_t x = 12345;
    for (char& c : bytes) c = (char)((x = x * 1103515245 + 12345) >> 16);
    return bytes;
}

std::string nested(int depth, const std::string& leaf) {
    std::string path;
    for (int i = 0; i < depth; i++) path += "d/";
    return path + leaf;
}

CommandRun tool(const std::string& arguments) { return run_command(sh_quote(archive_binary()) + " " + arguments, 60); }

}  // namespace

TEST(HostileArchive, PackRefusesWhatCannotComeBackAndTheRestRoundTrips) {
    const std::string long_folder(200, 'L');
    struct Case {
        const char* name;
        std::vector<TreeFile> files;
        std::string refused;   // the file the refusal names; "" when the tree packs
    };
    const Case cases[] = {
        {"plain_tree", {{"img/Title.png", noise(70000)}, {"top.txt", "top"}, {"a/b/c.txt", std::string(9000, 'c')}}, ""},
        {"case_twin_files", {{"img/Title.png", "one"}, {"img/title.png", "two"}}, "img/title.png"},
        {"case_twin_folders", {{"Img/a.txt", "one"}, {"img/b.txt", "two"}}, "/img"},
        {"utf8_folder", {{"donn\xC3\xA9" "es/a.txt", "a"}}, "donn\xC3\xA9" "es"},
        {"backslash_in_a_name", {{"a\\b.txt", "a"}}, "a\\b.txt"},
        {"deepest_listing_packs", {{nested(64, "x.txt"), "deep"}}, ""},
        {"deeper_than_listing", {{nested(65, "x.txt"), "deeper"}}, nested(65, "")},
        {"long_names_are_shortened",
         {{long_folder + "/" + long_folder + "/" + long_folder + "/\xC3\x9C.txt", "u"}}, "\xC3\x9C.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = scratch_dir(std::string("hostile_archive_") + c.name);
        write_tree(dir + "/src", c.files);
        CommandRun pack = tool("pack " + sh_quote(dir + "/src") + " " + sh_quote(dir + "/a.dat"));
        if (!c.refused.empty()) {
            EXPECT_EQ(pack.status, 1);
            EXPECT_EQ(line_count(pack.errors), 1) << pack.errors;
            EXPECT_LE(pack.errors.size(), 400u) << pack.errors;
            EXPECT_NE(pack.errors.find(c.refused.substr(0, c.refused.size() - (c.refused.back() == '/'))),
                      std::string::npos)
                << pack.errors;
            EXPECT_NE(access((dir + "/a.dat").c_str(), F_OK), 0) << "no archive is left";
            continue;
        }
        ASSERT_EQ(pack.status, 0) << pack.errors;
        CommandRun extract = tool("extract " + sh_quote(dir + "/a.dat") + " " + sh_quote(dir + "/out"));
        ASSERT_EQ(extract.status, 0) << extract.errors;
        for (const TreeFile& f : c.files) EXPECT_EQ(read_file(dir + "/out/" + f.path), f.bytes) << f.path;
    }
}

// A read error in the middle of a file (injected by strace into the reads of
// the archive) is a failure, and leaves no file cut short.
TEST(HostileArchive, ReadErrorIsAFailure) {
    if (run_command("strace -o /dev/null true").status != 0)
        GTEST_SKIP() << "strace cannot run here: the read-error case is not run";
    std::string dir = scratch_dir("hostile_archive_read_error");
    const std::string bytes = noise(300000);   // several reads of the archive
    write_tree(dir + "/src", {{"img/noise.bin", bytes}, {"top.txt", "top"}});
    ASSERT_EQ(tool("pack " + sh_quote(dir + "/src") + " " + sh_quote(dir + "/a.dat")).status, 0);
    // leaks cannot be checked under ptrace; the fifth read of the archive on fails
    std::string failing_reads = "ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null -P " + sh_quote(dir + "/a.dat") +
                                " -e trace=read -e inject=read:error=EIO:when=5+ " + sh_quote(archive_binary()) + " ";
    CommandRun extract = run_command(failing_reads + "extract " + sh_quote(dir + "/a.dat") + " " + sh_quote(dir + "/out"));
    EXPECT_EQ(extract.status, 1);
    EXPECT_EQ(line_count(extract.errors), 1) << extract.errors;
    EXPECT_NE(extract.errors.find("img/noise.bin"), std::string::npos) << extract.errors;
    EXPECT_NE(access((dir + "/out/img/noise.bin").c_str(), F_OK), 0) << "the partial file is removed";

    CommandRun cat = run_command(failing_reads + "cat " + sh_quote(dir + "/a.dat") + " img/noise.bin >/dev/null");
    EXPECT_EQ(cat.status, 1);
    EXPECT_NE(cat.errors.find("img/noise.bin"), std::string::npos) << cat.errors;
}

TEST(HostileArchive, ExtractNeverWritesThroughALink) {
    struct Case {
        const char* name;
        const char* link;   // where in the target folder the link stands
    };
    const Case cases[] = {{"link_at_a_file", "top.txt"}, {"link_at_a_folder", "img"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = scratch_dir(std::string("hostile_archive_") + c.name);
        write_tree(dir + "/src", {{"img/a.txt", "a"}, {"top.txt", "top"}});
        ASSERT_EQ(tool("pack " + sh_quote(dir + "/src") + " " + sh_quote(dir + "/a.dat")).status, 0);
        write_tree(dir, {{"elsewhere/victim.txt", "not the archive's"}});
        ASSERT_EQ(mkdir((dir + "/out").c_str(), 0777), 0);
        std::string target = std::string(c.link) == "img" ? "../elsewhere" : "../elsewhere/victim.txt";
        ASSERT_EQ(symlink(target.c_str(), (dir + "/out/" + c.link).c_str()), 0);
        auto before = snapshot(dir + "/elsewhere");
        CommandRun extract = tool("extract " + sh_quote(dir + "/a.dat") + " " + sh_quote(dir + "/out"));
        EXPECT_EQ(extract.status, 1);
        EXPECT_NE(extract.errors.find(dir + "/out/" + c.link), std::string::npos) << extract.errors;
        EXPECT_EQ(snapshot(dir + "/elsewhere"), before);
    }
}
