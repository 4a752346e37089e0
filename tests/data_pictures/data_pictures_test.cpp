// SPDX-License-Identifier: GPL-3.0-or-later
// The generated pictures: every file the game loads is there with the size its
// sheet grid needs, the generator gives the same bytes every time, refuses
// broken text files, and the game loads the whole set.
#include "platform/png_decode.h"
#include "test_support.h"
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct ExpectedPicture {
    const char* stem;
    int width, height;
};

// The pictures of the asset table: sheets are columns x rows of their cells.
const ExpectedPicture EXPECTED[] = {
    {"load", 160, 24},          {"icon", 64, 64},
    {"title", 640, 480},        {"title2", 640, 480},     {"title3", 400, 120},
    {"bad", 400, 20 * 25},      {"ed", 400, 40 * 25},     {"talk", 400, 120 * 25},  {"op", 400, 76 * 25},
    {"baded", 400, 400},        {"ed1", 400, 400},        {"ed2", 400, 400},        {"ed3", 400, 400},
    {"op1", 400, 400},          {"op2", 400, 400},        {"op3", 400, 400},        {"op4", 400, 400},
    {"op5", 400, 400},          {"block", 8 * 32, 32},    {"stone", 8 * 32, 32},    {"item", 8 * 16, 16},
    {"bomb", 8 * 100, 100},     {"count", 36, 11 * 25},   {"border", 320, 320},     {"start", 400, 100},
    {"finish", 400, 100},       {"flame", 640, 480},      {"flame2", 640, 480},     {"flame3", 640, 480},
    {"fire", 400, 240},         {"leaf", 32, 32},         {"neko", 40, 40},         {"river_bottom", 400, 400},
    {"river_top", 400, 160},    {"skip", 90, 90},         {"sleep", 48, 48},        {"luna", 400, 400},
    {"sol", 400, 400},          {"meteo", 400, 400},      {"star", 64, 64},         {"zasiki", 200, 200},
    {"win", 200, 200},          {"lose", 200, 200},       {"chars", 7 * 100, 150},  {"chars_back", 7 * 566, 566},
    {"chars_stand", 7 * 300, 500}, {"stage1", 400, 400}, {"stage2", 400, 400},     {"stage3", 400, 400},
    {"name", 400, 6 * 95},      {"menu", 280, 6 * 44},    {"menu2", 240, 6 * 28},   {"menu3", 280, 6 * 44},
    {"skill", 400, 60 * 28},    {"staff", 400, 3 * 35},   {"free", 400, 31 * 25},   {"result", 385, 3 * 35},
    {"game", 100, 11 * 25},     {"musicroom", 300, 7 * 22}, {"option", 150, 5 * 25}, {"num", 10 * 14, 28},
    {"highscore", 55, 15 * 25}, {"score", 96, 2 * 24},    {"pause", 80, 3 * 34},    {"music0", 300, 300},
    {"music1", 300, 300},       {"music2", 300, 300},     {"music3", 300, 300},     {"music4", 300, 300},
    {"music5", 300, 300},       {"music6", 300, 300},     {"p", 14, 28},            {"window", 400, 100},
    // loaded by an online game, after the asset table
    {"online", 320, 22 * 20},   {"glyphs", 16 * 10, 6 * 20},
    // loaded by the online scene
    {"onlinemenu", 400, 25 * 30},
};

std::string built_picture(const char* stem) { return data_dir() + "/data/img/" + stem + ".png"; }

uint32_t big_endian(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

std::string datagen() { return data_dir() + "/tools/datagen/velmora-datagen"; }

int run(const std::string& command) {
    int raw = system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

TEST(DataPictures, EveryPictureOfTheAssetTableHasItsExactSize) {
    for (const ExpectedPicture& e : EXPECTED) {
        SCOPED_TRACE(e.stem);
        std::string bytes = read_file(built_picture(e.stem));
        ASSERT_GE(bytes.size(), 33u) << "missing or short file";
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(bytes.substr(12, 4), "IHDR");
        EXPECT_EQ(int(big_endian(bytes, 16)), e.width);
        EXPECT_EQ(int(big_endian(bytes, 20)), e.height);
    }
}

TEST(DataPictures, AGenerationGivesTheSameBytesAsTheBuild) {
    std::string dir = scratch_dir("DataPicturesAgain");
    ASSERT_EQ(run("'" + datagen() + "' '" + std::string(VELMORA_SOURCE_DIR) + "/tools/datagen/text' '" + dir +
                  "' 2>/dev/null"),
              0);
    for (const ExpectedPicture& e : EXPECTED) {
        SCOPED_TRACE(e.stem);
        std::string again = read_file(dir + "/img/" + e.stem + ".png");
        ASSERT_FALSE(again.empty());
        EXPECT_TRUE(again == read_file(built_picture(e.stem)));
    }
}

// A text file that does not match its sheet stops the generator with a message
// naming the file, before anything is written.
TEST(DataPictures, BrokenTextFilesAreRefused) {
    struct Case {
        const char* name;
        const char* file;
        std::string shell;   // edits the copied text folder
    };
    const Case cases[] = {
        {"missing", "pause.txt", "rm pause.txt"},
        {"one line short", "skill.txt", "sed -i '$d' skill.txt"},
        {"one line too many", "talk.txt", "echo 'An extra line' >> talk.txt"},
        {"not UTF-8", "menu.txt", "printf 'Caf\\351\\n' >> menu.txt && sed -i '0,/^Quit$/{/^Quit$/d}' menu.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = scratch_dir("DataPicturesBroken");
        ASSERT_EQ(run("cp -r '" + std::string(VELMORA_SOURCE_DIR) + "/tools/datagen/text' '" + dir + "/text'"), 0);
        ASSERT_EQ(run("cd '" + dir + "/text' && " + c.shell), 0);
        int status = run("'" + datagen() + "' '" + dir + "/text' '" + dir + "/out' 2>'" + dir + "/errors'");
        EXPECT_NE(status, 0);
        EXPECT_NE(read_file(dir + "/errors").find(c.file), std::string::npos) << read_file(dir + "/errors");
        EXPECT_TRUE(read_file(dir + "/out/img/title.png").empty());
    }
}

namespace {

struct Pixels {
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
};

Pixels decode(const char* stem) {
    Pixels p;
    std::string bytes = read_file(built_picture(stem));
    bool ok = decode_png(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), p.argb, p.width, p.height);
    EXPECT_TRUE(ok) << stem;
    return p;
}

double channel(uint32_t argb, int shift) { return ((argb >> shift) & 255) / 255.0; }

// sRGB to CIE Lab (D65), enough to compare how far apart two colours look.
void to_lab(double r, double g, double b, double lab[3]) {
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    r = linear(r), g = linear(g), b = linear(b);
    double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    lab[0] = 116 * f(y) - 16;
    lab[1] = 500 * (f(x) - f(y));
    lab[2] = 200 * (f(y) - f(z));
}

}  // namespace

// The seven side colours must look different, and each carries a mark of its
// own shape, so sides can be told apart without telling colours apart.
TEST(DataPictures, SideStonesDifferInColourAndInMark) {
    Pixels stones = decode("stone");
    ASSERT_EQ(stones.width, 256);
    double lab[8][3];
    std::vector<std::vector<bool>> marks(8);
    for (int cell = 1; cell < 8; cell++) {
        // the body colour: the ring between the mark and the rim
        double sum[3] = {0, 0, 0};
        int n = 0;
        marks[cell].assign(32 * 32, false);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                uint32_t p = stones.argb[size_t(y) * 256 + cell * 32 + x];
                double d = std::hypot(x - 15.5, y - 15.5);
                if (d > 9.5 && d < 12 && (p >> 24) == 255) {
                    sum[0] += channel(p, 16), sum[1] += channel(p, 8), sum[2] += channel(p, 0);
                    n++;
                }
            }
        ASSERT_GT(n, 0);
        to_lab(sum[0] / n, sum[1] / n, sum[2] / n, lab[cell]);
        // the mark: pixels far lighter or darker than the stone's body
        double body = (sum[0] + sum[1] + sum[2]) / (3.0 * n);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                uint32_t p = stones.argb[size_t(y) * 256 + cell * 32 + x];
                double level = (channel(p, 16) + channel(p, 8) + channel(p, 0)) / 3;
                marks[cell][size_t(y) * 32 + x] = std::hypot(x - 15.5, y - 15.5) < 9 && std::fabs(level - body) > 0.25;
            }
    }
    for (int a = 1; a < 8; a++)
        for (int b = a + 1; b < 8; b++) {
            SCOPED_TRACE("colours " + std::to_string(a) + " and " + std::to_string(b));
            double distance = std::hypot(lab[a][0] - lab[b][0], lab[a][1] - lab[b][1], lab[a][2] - lab[b][2]);
            EXPECT_GT(distance, 25.0);
            int both = 0, either = 0;
            for (size_t i = 0; i < marks[a].size(); i++) {
                both += marks[a][i] && marks[b][i];
                either += marks[a][i] || marks[b][i];
            }
            ASSERT_GT(either, 0);
            EXPECT_LT(double(both) / either, 0.8) << "the two marks cover almost the same pixels";
        }
}

// Pictures that are added onto the screen must be dark where they show
// nothing, or the whole cell would light up: the story and talk lines, and
// the corners of the additive effects.
TEST(DataPictures, AddedPicturesAreBlackWhereEmpty) {
    for (const char* stem : {"op", "bad", "ed", "talk", "border", "fire"}) {
        SCOPED_TRACE(stem);
        Pixels p = decode(stem);
        ASSERT_FALSE(p.argb.empty());
        EXPECT_EQ(p.argb[0] & 0xffffff, 0u);
        EXPECT_EQ(p.argb[size_t(p.width) - 1] & 0xffffff, 0u);
    }
    for (const char* stem : {"bomb", "sol", "luna", "meteo", "star"}) {
        SCOPED_TRACE(stem);
        Pixels p = decode(stem);
        ASSERT_FALSE(p.argb.empty());
        EXPECT_EQ(p.argb[0] >> 24, 0u);
    }
}

// The whole data set loads: after Loading's 143 steps no handle is missing.
// (This needs the sound half and the PNG loader of the platform as well.)
TEST(DataPictures, LoadingFindsEveryAsset) {
    std::string dir = scratch_dir("DataPicturesLoading");
    add_data_folder(dir);
    RunResult r = run_headless_game("--dir '" + dir + "' --frames 200");
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_GE(r.trace.size(), 200u);
    EXPECT_EQ(trace_int(r.trace[199], "missing_assets"), 0);
}
