// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/archive_table.h"
#include "archive_fixture.h"
#include <filesystem>
#include <unistd.h>

namespace {

class ArchiveReader : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        reset_archive_layer();
        dir = scratch_dir(std::string("archive-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { reset_archive_layer(); }
    // The game's way of naming a file: backslashes, under `dir`.
    std::string game_path(const std::string& inside) const { return dir + "/data\\" + inside; }
};

const std::vector<FixtureFile> SAMPLE = {
    {"img/title.png", noise_bytes(3000, 1)},   // stored: noise does not compress
    {"img/words.txt", text_bytes(20000)},      // compressed
    {"se/empty.ogg", ""},
    {"bgm/deep/piece.ogg", noise_bytes(700, 2)},
};

}  // namespace

TEST_F(ArchiveReader, TheArchiveWinsOverTheFolderAndHidesIt) {
    write_tree(dir + "/data", {{"img/title.png", "from the folder"}, {"img/only_here.png", "folder only"}});
    EXPECT_EQ(read_through_layer(game_path("img\\title.png")), "from the folder");

    write_tree(dir + "/src", SAMPLE);
    pack_tree(dir + "/src", dir + "/data.dat");
    reset_archive_layer();
    EXPECT_EQ(read_through_layer(game_path("img\\title.png")), SAMPLE[0].bytes);
    bool opened = true;
    read_through_layer(game_path("img\\only_here.png"), &opened);
    EXPECT_FALSE(opened) << "a file missing from the archive must not come from the folder";

    // with archives switched off, the folder is all there is
    archive_set_enabled(0);
    EXPECT_EQ(read_through_layer(game_path("img\\only_here.png")), "folder only");
    archive_set_enabled(1);

    std::filesystem::remove_all(dir + "/data");
    for (const FixtureFile& f : SAMPLE) EXPECT_EQ(read_through_layer(game_path(f.path)), f.bytes) << f.path;
}

TEST_F(ArchiveReader, NamesMatchWithoutRegardToCase) {
    write_tree(dir + "/src", SAMPLE);
    pack_tree(dir + "/src", dir + "/data.dat");
    const char* spellings[] = {"img\\Title.PNG", "IMG/TITLE.png", "img/../img/./title.png", "se\\..\\img\\title.png"};
    for (const char* s : spellings) EXPECT_EQ(read_through_layer(game_path(s)), SAMPLE[0].bytes) << s;
    bool opened = true;
    read_through_layer(game_path("img\\title.pn"), &opened);
    EXPECT_FALSE(opened);
    read_through_layer(game_path("img"), &opened);
    EXPECT_FALSE(opened) << "a directory is no file";

    // a relative path is made whole against the working folder
    char previous[4096];
    ASSERT_TRUE(getcwd(previous, sizeof previous));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::string relative = read_through_layer("data\\img\\Title.PNG");
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(relative, SAMPLE[0].bytes);
}

TEST_F(ArchiveReader, EveryVersionReadsBack) {
    write_tree(dir + "/src", SAMPLE);
    for (int version = 0; version <= 4; version++) {
        PackOptions options;
        options.version = version;
        std::string archive = dir + "/v" + std::to_string(version) + "/data.dat";
        std::filesystem::create_directories(dir + "/v" + std::to_string(version));
        pack_tree(dir + "/src", archive, options);
        for (const FixtureFile& f : SAMPLE)
            EXPECT_EQ(read_through_layer(dir + "/v" + std::to_string(version) + "/data/" + f.path), f.bytes)
                << "version " << version << " " << f.path;

        int index = open_archive(archive);
        ASSERT_GE(index, 0);
        std::vector<ArchiveListing> files;
        ASSERT_TRUE(list_archive(index, files));
        ASSERT_EQ(files.size(), SAMPLE.size());
        for (const ArchiveListing& f : files) {
            if (f.path == "img/words.txt") {
                EXPECT_EQ(is_compressed(index, f.entry), version >= 2) << version;
            }
        }
        release_archive(index);
    }
}

TEST_F(ArchiveReader, StoredFilesWhenCompressionDoesNotPay) {
    // about one per cent would be saved: not worth unpacking the whole file at every load
    std::string nearly = noise_bytes(9900, 4);
    nearly += nearly.substr(0, 100);
    write_tree(dir + "/src", SAMPLE);
    write_tree(dir + "/src", {{"img/nearly.png", nearly}});
    pack_tree(dir + "/src", dir + "/data.dat");
    int index = open_archive(dir + "/data.dat");
    ASSERT_GE(index, 0);
    std::vector<ArchiveListing> files;
    ASSERT_TRUE(list_archive(index, files));
    for (const ArchiveListing& f : files) {
        bool noise = f.path == "img/title.png" || f.path == "bgm/deep/piece.ogg" || f.path == "img/nearly.png";
        if (noise || f.path == "se/empty.ogg") {
            EXPECT_FALSE(is_compressed(index, f.entry)) << f.path;
        } else {
            EXPECT_LT(f.entry.packed_size, f.entry.size / 2) << f.path;
        }
    }
    release_archive(index);
}

TEST_F(ArchiveReader, NamesFollowTheArchiveCodePage) {
    // 0xB0 stands alone in Shift-JIS but leads a pair in code page 949, so the
    // 'a' after it is raised in the first and kept in the second.
    const std::string name = "\xB0" "a.png";
    write_tree(dir + "/src", {{"img/" + name, "picture"}});
    PackOptions options;
    options.code_page = 949;
    pack_tree(dir + "/src", dir + "/data.dat", options);
    EXPECT_EQ(read_through_layer(game_path("IMG\\" + name)), "picture");
    bool opened = true;
    read_through_layer(game_path("img\\\xB0" "A.png"), &opened);
    EXPECT_FALSE(opened);
}

TEST_F(ArchiveReader, TheShortestFolderWithAnArchiveWins) {
    write_tree(dir + "/outer", {{"img/title.png", "outer"}});
    write_tree(dir + "/inner", {{"title.png", "inner"}});
    std::filesystem::create_directories(dir + "/data");
    pack_tree(dir + "/inner", dir + "/data/img.dat");
    EXPECT_EQ(read_through_layer(game_path("img\\title.png")), "inner");
    pack_tree(dir + "/outer", dir + "/data.dat");
    reset_archive_layer();
    EXPECT_EQ(read_through_layer(game_path("img\\title.png")), "outer");
}

TEST_F(ArchiveReader, SeekTellAndEndOfFile) {
    write_tree(dir + "/src", SAMPLE);
    pack_tree(dir + "/src", dir + "/data.dat");
    for (int which : {0, 1}) {   // stored, compressed
        const std::string& bytes = SAMPLE[which].bytes;
        const long long size = (long long)bytes.size();
        int h = stream_open(game_path(SAMPLE[which].path).c_str());
        ASSERT_GE(h, 0);
        struct Seek {
            long long offset;
            int origin;
            long long expected;
        } seeks[] = {
            {10, 0, 10}, {5, 1, 15}, {-100, 0, 0}, {size + 50, 0, size}, {-20, 2, size - 20},
            {100, 2, size}, {-size - 10, 2, 0}, {-3, 1, 0},
        };
        for (const Seek& s : seeks) {
            EXPECT_EQ(stream_seek(h, s.offset, s.origin), 0);
            EXPECT_EQ(stream_tell(h), s.expected) << s.offset << " from " << s.origin;
        }
        EXPECT_EQ(stream_seek(h, 0, 3), -1);

        char buffer[64];
        stream_seek(h, 100, 0);
        ASSERT_EQ(stream_read(h, buffer, 64), 64u);
        EXPECT_EQ(std::string(buffer, 64), bytes.substr(100, 64));
        // a read cut at the end returns what is left without reaching the end yet
        stream_seek(h, -10, 2);
        EXPECT_EQ(stream_read(h, buffer, 64), 10u);
        EXPECT_EQ(std::string(buffer, 10), bytes.substr(size - 10));
        EXPECT_FALSE(stream_at_end(h));
        EXPECT_EQ(stream_read(h, buffer, 64), 0u);
        EXPECT_TRUE(stream_at_end(h));
        EXPECT_EQ(stream_tell(h), size);
        stream_seek(h, 0, 1);
        EXPECT_FALSE(stream_at_end(h)) << "seeking clears the end";
        stream_close(h);
    }
}

TEST_F(ArchiveReader, AtMost512FilesAreOpen) {
    write_tree(dir + "/src", SAMPLE);
    pack_tree(dir + "/src", dir + "/data.dat");
    std::vector<int> handles;
    for (int i = 0; i < MAX_OPEN_FILES; i++) {
        int h = stream_open(game_path(SAMPLE[i % 2].path).c_str());
        ASSERT_GE(h, 0) << i;
        handles.push_back(h);
    }
    EXPECT_EQ(stream_open(game_path(SAMPLE[0].path).c_str()), -1);
    stream_close(handles[100]);
    handles[100] = stream_open(game_path(SAMPLE[1].path).c_str());
    EXPECT_GE(handles[100], 0);
    // the files keep their own positions in the one archive file they share
    char a[8], b[8];
    stream_seek(handles[0], 200, 0);
    stream_seek(handles[2], 300, 0);
    stream_read(handles[0], a, 8);
    stream_read(handles[2], b, 8);
    EXPECT_EQ(std::string(a, 8), SAMPLE[0].bytes.substr(200, 8));
    EXPECT_EQ(std::string(b, 8), SAMPLE[0].bytes.substr(300, 8));
    for (int h : handles) stream_close(h);
}

TEST_F(ArchiveReader, AFullArchiveTableClosesUnusedArchives) {
    write_tree(dir + "/src", {{"a.txt", "a"}});
    pack_tree(dir + "/src", dir + "/0.dat");
    std::string bytes = read_file(dir + "/0.dat");
    for (int i = 1; i <= MAX_ARCHIVES + 80; i++) write_file(dir + "/" + std::to_string(i) + ".dat", bytes);

    std::vector<int> held;
    for (int i = 0; i < MAX_ARCHIVES; i++) {
        held.push_back(open_archive(dir + "/" + std::to_string(i) + ".dat"));
        ASSERT_GE(held.back(), 0) << i;
    }
    EXPECT_EQ(open_archive(dir + "/" + std::to_string(MAX_ARCHIVES) + ".dat"), -1) << "all 512 are in use";
    EXPECT_EQ(open_archive(dir + "/7.dat"), held[7]) << "an open archive is shared";
    release_archive(held[7]);
    release_archive(held[7]);
    int index = open_archive(dir + "/" + std::to_string(MAX_ARCHIVES) + ".dat");
    EXPECT_EQ(index, held[7]) << "the one unused archive made room";
    release_archive(index);
    for (int i = 0; i < MAX_ARCHIVES; i++)
        if (i != 7) release_archive(held[i]);
    // nothing held: archives come and go as the table fills
    for (int i = 0; i <= MAX_ARCHIVES + 80; i++) {
        int a = open_archive(dir + "/" + std::to_string(i) + ".dat");
        ASSERT_GE(a, 0) << i;
        release_archive(a);
    }
}

// Broken archives: the archive counts as none (and the folder is used), or
// the one file fails to open.
TEST_F(ArchiveReader, BrokenArchivesAreRefused) {
    const std::vector<FixtureFile> files = {{"img/a.png", noise_bytes(1000, 5)}, {"img/t.txt", text_bytes(5000)}};
    write_tree(dir + "/src", files);
    write_tree(dir + "/data", {{"img/a.png", "loose a"}, {"img/t.txt", "loose t"}});
    pack_tree(dir + "/src", dir + "/good.dat");
    const ArchiveKey key = make_archive_key(VELMORA_ARCHIVE_KEY);
    const PlainArchive good = read_plain_archive(dir + "/good.dat", key);
    // the packer lays out the folder img (entry 0), then its files a.png and t.txt
    ASSERT_EQ(good.field(good.entry_at(1) + ENTRY_SIZE), 1000u);
    ASSERT_EQ(good.field(good.entry_at(2) + ENTRY_SIZE), 5000u);
    const uint32_t file_size = (uint32_t)good.bytes.size();
    const size_t t_block = good.header.data_offset + good.field(good.entry_at(2) + ENTRY_DATA);

    using Patch = void (*)(PlainArchive&, uint32_t file_size, size_t t_block);
    struct Case {
        const char* what;
        Patch patch;
        bool counts_as_archive;   // false: no archive, the folder is read
        const char* fails;        // when the archive counts: the file that no longer opens
        const char* still_reads;  // and the file the damage does not touch, if any
    } cases[] = {
        {"a version above 4", [](PlainArchive& p, uint32_t, size_t) { p.bytes[2] = 5; }, false, nullptr, nullptr},
        {"wrong magic", [](PlainArchive& p, uint32_t, size_t) { p.bytes[1] = 'Y'; }, false, nullptr, nullptr},
        {"entry table outside the block",
         [](PlainArchive& p, uint32_t, size_t) { p.set_field(16, p.header.block_size + 4); }, false, nullptr, nullptr},
        {"directory table outside the block",
         [](PlainArchive& p, uint32_t, size_t) { p.set_field(20, p.header.block_size - 8); }, false, nullptr, nullptr},
        {"header block past the end of the file",
         [](PlainArchive& p, uint32_t, size_t) { p.set_field(4, p.header.block_size + 100); }, false, nullptr, nullptr},
        {"data area past the end of the file",
         [](PlainArchive& p, uint32_t size, size_t) { p.set_field(8, size + 1); }, false, nullptr, nullptr},
        {"truncated inside the header block",
         [](PlainArchive& p, uint32_t, size_t) { p.bytes.resize(p.bytes.size() - 10); }, false, nullptr, nullptr},
        {"truncated inside the header", [](PlainArchive& p, uint32_t, size_t) { p.bytes.resize(5); }, false, nullptr, nullptr},
        {"name record outside the block",
         [](PlainArchive& p, uint32_t, size_t) { p.set_field(p.entry_at(1) + ENTRY_NAME, p.header.block_size - 2); },
         true, "img/a.png", nullptr},
        {"name running past the block",
         [](PlainArchive& p, uint32_t, size_t) {
             size_t name = p.header.block_offset + p.field(p.entry_at(1) + ENTRY_NAME);
             p.bytes[name] = (char)0xFF;
             p.bytes[name + 1] = (char)0xFF;
         },
         true, "img/a.png", nullptr},
        {"folder record outside the table",
         [](PlainArchive& p, uint32_t, size_t) { p.set_field(p.entry_at(0) + ENTRY_DATA, 0xFFFFFF00u); }, true,
         "img/a.png", nullptr},
        {"stored data past the end of the file",
         [](PlainArchive& p, uint32_t size, size_t) { p.set_field(p.entry_at(1) + ENTRY_DATA, size); }, true,
         "img/a.png", "img/t.txt"},
        {"stored size past the end of the file",
         [](PlainArchive& p, uint32_t size, size_t) { p.set_field(p.entry_at(1) + ENTRY_SIZE, size); }, true,
         "img/a.png", "img/t.txt"},
        {"compressed block past the end of the file",
         [](PlainArchive& p, uint32_t size, size_t) { p.set_field(p.entry_at(2) + ENTRY_PACKED_SIZE, size); },
         true, "img/t.txt", "img/a.png"},
        {"block stating another size",
         [](PlainArchive& p, uint32_t, size_t) { p.set_field(p.entry_at(2) + ENTRY_SIZE, 5001); }, true,
         "img/t.txt", "img/a.png"},
        {"back-reference before the start",
         [](PlainArchive& p, uint32_t, size_t block) {
             uint8_t escape = (uint8_t)p.bytes[block + 8];
             p.bytes[block + 9] = (char)escape;
             p.bytes[block + 10] = (char)(escape == 0 ? 1 : 0);   // length 4, one distance byte
             p.bytes[block + 11] = (char)0xFF;
         },
         true, "img/t.txt", "img/a.png"},
    };
    for (const Case& c : cases) {
        PlainArchive broken = good;
        c.patch(broken, file_size, t_block);
        write_plain_archive(dir + "/data.dat", broken, key);
        reset_archive_layer();
        bool opened;
        std::string a = read_through_layer(game_path("img\\a.png"), &opened);
        if (!c.counts_as_archive) {
            EXPECT_EQ(a, "loose a") << c.what;
            continue;
        }
        read_through_layer(game_path(c.fails), &opened);
        EXPECT_FALSE(opened) << c.what;
        if (c.still_reads) {
            const FixtureFile& kept = std::string(c.still_reads) == files[0].path ? files[0] : files[1];
            EXPECT_EQ(read_through_layer(game_path(c.still_reads)), kept.bytes) << c.what;
        }
    }
}
