// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures, sounds and archives in hostile states: the game never blocks on
// them, never runs out of memory over them, and a file it cannot use is an
// absent asset. Archives are looked for only below the working folder.
#include "hostile_support.h"
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr int LOADED_FRAME = 190;   // loading is over by now

uint32_t crc_of(const std::string& type_and_data) {
    return (uint32_t)crc32(0, (const Bytef*)type_and_data.data(), (uInt)type_and_data.size());
}

std::string be32(uint32_t v) { return {(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v}; }

std::string png_chunk(const std::string& type, const std::string& data) {
    return be32((uint32_t)data.size()) + type + data + be32(crc_of(type + data));
}

// A valid black RGB picture of `side` x `side`, deflated a row at a time.
void write_square_png(const std::string& path, uint32_t side) {
    z_stream z{};
    deflateInit(&z, 9);
    std::string row(1 + (size_t)side * 3, '\0'), idat;
    std::vector<unsigned char> out(1 << 16);
    for (uint32_t y = 0; y <= side; y++) {
        bool last = y == side;
        z.next_in = (Bytef*)row.data();
        z.avail_in = last ? 0 : (uInt)row.size();
        do {
            z.next_out = out.data();
            z.avail_out = (uInt)out.size();
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            idat.append((const char*)out.data(), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    std::string header = be32(side) + be32(side) + std::string("\x08\x02\x00\x00\x00", 5);
    write_file(path, std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) + png_chunk("IDAT", idat) +
                         png_chunk("IEND", ""));
}

// The Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, not reflected.
uint32_t ogg_crc(const std::string& bytes) {
    uint32_t crc = 0;
    for (unsigned char b : bytes) {
        crc ^= (uint32_t)b << 24;
        for (int i = 0; i < 8; i++) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Copies an Ogg Vorbis file with the sample rate of its first header changed.
void write_ogg_with_rate(const std::string& from, const std::string& to, uint32_t rate) {
    std::string b = read_file(from);
    ASSERT_EQ(b.compare(0, 4, "OggS"), 0);
    size_t segments = (unsigned char)b[26], header = 27 + segments, length = 0;
    for (size_t i = 0; i < segments; i++) length += (unsigned char)b[27 + i];
    size_t id = b.find("\x01vorbis", header);
    ASSERT_NE(id, std::string::npos);
    for (int i = 0; i < 4; i++) b[id + 12 + i] = (char)(rate >> (8 * i));
    for (int i = 0; i < 4; i++) b[22 + i] = 0;
    uint32_t crc = ogg_crc(b.substr(0, header + length));
    for (int i = 0; i < 4; i++) b[22 + i] = (char)(crc >> (8 * i));
    write_file(to, b);
}

}  // namespace

TEST(HostileDataFiles, UnusableFilesAreAbsentAndNothingBlocks) {
    struct Case {
        const char* name;
        std::function<void(const std::string& data)> plant;
        int missing_assets;
    };
    const Case cases[] = {
        {"fifo_archive_beside_the_folder", [](const std::string& data) { mkfifo((data + ".dat").c_str(), 0666); }, 0},
        {"fifo_picture",
         [](const std::string& data) {
             unlink((data + "/img/title.png").c_str());
             mkfifo((data + "/img/title.png").c_str(), 0666);
         },
         1},
        {"picture_of_8192_squared", [](const std::string& data) { write_square_png(data + "/img/title.png", 8192); }, 1},
        {"sparse_picture_of_100_gb",
         [](const std::string& data) {
             write_file(data + "/img/title.png", "");
             ASSERT_EQ(truncate((data + "/img/title.png").c_str(), 100LL << 30), 0);
         },
         1},
        {"sound_at_192_khz_plays",
         [](const std::string& data) { write_ogg_with_rate(data + "/se/up.ogg", data + "/se/up.ogg", 192000); }, 0},
        {"sound_above_192_khz",
         [](const std::string& data) { write_ogg_with_rate(data + "/se/up.ogg", data + "/se/up.ogg", 192001); }, 1},
        {"sound_below_8_khz",
         [](const std::string& data) { write_ogg_with_rate(data + "/se/up.ogg", data + "/se/up.ogg", 7999); }, 1},
        {"music_at_2147483647_hz",
         [](const std::string& data) { write_ogg_with_rate(data + "/bgm/bgm0.ogg", data + "/bgm/bgm0.ogg", 0x7FFFFFFF); },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = game_dir_with_data_copy(c.name);
        c.plant(dir + "/data");
        std::string trace = dir + "/trace.jsonl";
        CommandRun run = run_command(sh_quote(headless_binary()) + " --dir " + sh_quote(dir) + " --frames " +
                                     std::to_string(LOADED_FRAME) + " --audio-out /dev/null --trace " + sh_quote(trace));
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(last_trace_int(trace, "frame"), LOADED_FRAME);
        EXPECT_EQ(last_trace_int(trace, "missing_assets"), c.missing_assets);
    }
}

// A game unpacked into x/ inside a folder h that has an archive h.dat beside
// it: the archive is above the working folder and is none of the game's.
TEST(HostileDataFiles, ArchiveBesideAParentFolderIsIgnored) {
    std::string top = scratch_dir("hostile_parent_archive");
    std::string game = top + "/h/x";
    ASSERT_EQ(system(("mkdir -p " + sh_quote(game) + " " + sh_quote(top + "/other")).c_str()), 0);
    write_file(top + "/other/readme.txt", "an unrelated archive");
    ASSERT_EQ(run_command(sh_quote(archive_binary()) + " pack " + sh_quote(top + "/other") + " " + sh_quote(top + "/h.dat"))
                  .status,
              0);
    add_data_folder(game);
    std::string trace = top + "/trace.jsonl";
    CommandRun run = run_command("cd " + sh_quote(game) + " && " + sh_quote(headless_binary()) + " --frames " +
                                 std::to_string(LOADED_FRAME) + " --trace " + sh_quote(trace));
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(last_trace_int(trace, "missing_assets"), 0);
}
