// SPDX-License-Identifier: GPL-3.0-or-later
// Linux-only: it makes its own PNG files with libpng and zlib, which a cross build has not.
#include "fixtures.h"
#include "platform/png_decode.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <png.h>
#include <csetjmp>
#include <string>
#include <zlib.h>

namespace {

struct PngFixture {
    int width, height, colour_type, bit_depth, interlace;
    std::vector<std::vector<uint8_t>> rows;   // raw rows as the file stores them
    std::vector<png_color> palette = {};
    std::vector<png_byte> palette_alpha = {}; // tRNS for palettes
    bool has_key = false;                     // tRNS colour key for grey and RGB
    png_color_16 key = {};
};

void append_bytes(png_structp png, png_bytep data, size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append((const char*)data, size);
}
void flush_nothing(png_structp) {}

// libpng's writer with the fixture's settings, in memory.
bool write_fixture(const PngFixture& f, std::string* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (!setjmp(png_jmpbuf(png))) {
        png_set_write_fn(png, out, append_bytes, flush_nothing);
        png_set_IHDR(png, info, f.width, f.height, f.bit_depth, f.colour_type, f.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        if (!f.palette.empty()) png_set_PLTE(png, info, f.palette.data(), (int)f.palette.size());
        if (!f.palette_alpha.empty())
            png_set_tRNS(png, info, f.palette_alpha.data(), (int)f.palette_alpha.size(), nullptr);
        if (f.has_key) png_set_tRNS(png, info, nullptr, 0, &f.key);
        png_write_info(png, info);
        std::vector<png_bytep> rows;
        for (const auto& row : f.rows) rows.push_back((png_bytep)row.data());
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return ok;
}

std::string png_bytes(const PngFixture& f) {
    std::string bytes;
    EXPECT_TRUE(write_fixture(f, &bytes));
    return bytes;
}

std::vector<uint32_t> decoded(const std::string& bytes, int* width = nullptr, int* height = nullptr) {
    std::vector<uint32_t> pixels;
    int w = -1, h = -1;
    if (!decode_png((const uint8_t*)bytes.data(), bytes.size(), pixels, w, h)) return {};
    if (width) *width = w;
    if (height) *height = h;
    EXPECT_EQ(pixels.size(), (size_t)w * h);
    return pixels;
}

struct ColourCase {
    const char* name;
    PngFixture fixture;
    std::vector<uint32_t> expected;   // 0xAARRGGBB, row after row
};

std::vector<ColourCase> colour_cases() {
    png_color red{255, 0, 0}, green{0, 200, 0}, blue{0, 0, 90};
    std::vector<ColourCase> cases = {
        // 1-bit grey: 1 0 / 0 1
        {"grey 1-bit", {2, 2, PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE, {{0x80}, {0x40}}},
         {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF}},
        // 2-bit grey 0 1 / 2 3 stretches to 0, 85, 170, 255
        {"grey 2-bit", {2, 2, PNG_COLOR_TYPE_GRAY, 2, PNG_INTERLACE_NONE, {{0x10}, {0xB0}}},
         {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}},
        // 4-bit grey 3 15 / 0 8 with grey 3 keyed out
        {"grey 4-bit keyed", {2, 2, PNG_COLOR_TYPE_GRAY, 4, PNG_INTERLACE_NONE, {{0x3F}, {0x08}}},
         {0x00333333, 0xFFFFFFFF, 0xFF000000, 0xFF888888}},
        {"grey 8-bit", {2, 2, PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE, {{0x10, 0x80}, {0xFF, 0x00}}},
         {0xFF101010, 0xFF808080, 0xFFFFFFFF, 0xFF000000}},
        // 16-bit samples keep their high byte
        {"grey 16-bit", {2, 1, PNG_COLOR_TYPE_GRAY, 16, PNG_INTERLACE_NONE, {{0x12, 0x34, 0xAB, 0xCD}}},
         {0xFF121212, 0xFFABABAB}},
        {"grey alpha 8-bit", {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, {{0x40, 0x80, 0xFF, 0x00}}},
         {0x80404040, 0x00FFFFFF}},
        {"grey alpha 16-bit",
         {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, PNG_INTERLACE_NONE, {{0x40, 0x01, 0x80, 0xFF, 0xFF, 0xFF, 0x00, 0x00}}},
         {0x80404040, 0x00FFFFFF}},
        // RGB with the colour (10, 20, 30) keyed out
        {"rgb 8-bit keyed", {2, 1, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, {{10, 20, 30, 10, 20, 31}}},
         {0x000A141E, 0xFF0A141F}},
        {"rgb 16-bit", {1, 1, PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_NONE, {{0xC8, 0x01, 0x64, 0xFF, 0x32, 0x00}}},
         {0xFFC86432}},
        {"rgba 8-bit", {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE, {{1, 2, 3, 4, 250, 251, 252, 253}}},
         {0x04010203, 0xFDFAFBFC}},
        {"rgba 16-bit",
         {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, PNG_INTERLACE_NONE, {{0x11, 0, 0x22, 0, 0x33, 0, 0x7F, 0xFF}}},
         {0x7F112233}},
        // 2-bit palette 0 1 / 2 2; tRNS covers entries 0 and 1 only, entry 2 stays opaque
        {"palette 2-bit with tRNS", {2, 2, PNG_COLOR_TYPE_PALETTE, 2, PNG_INTERLACE_NONE, {{0x10}, {0xA0}}},
         {0x00FF0000, 0x8000C800, 0xFF00005A, 0xFF00005A}},
        {"palette 8-bit", {3, 1, PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, {{2, 1, 0}}},
         {0xFF00005A, 0xFF00C800, 0xFFFF0000}},
    };
    cases[2].fixture.has_key = true;
    cases[2].fixture.key.gray = 3;
    cases[7].fixture.has_key = true;
    cases[7].fixture.key.red = 10, cases[7].fixture.key.green = 20, cases[7].fixture.key.blue = 30;
    cases[11].fixture.palette = {red, green, blue};
    cases[11].fixture.palette_alpha = {0, 128};
    cases[12].fixture.palette = {red, green, blue};
    return cases;
}

TEST(Png, EveryColourTypeAndDepthBecomesArgb) {
    for (const ColourCase& c : colour_cases()) {
        SCOPED_TRACE(c.name);
        int w = 0, h = 0;
        EXPECT_EQ(decoded(png_bytes(c.fixture), &w, &h), c.expected);
        EXPECT_EQ(w, c.fixture.width);
        EXPECT_EQ(h, c.fixture.height);
    }
}

// Interlaced files of odd sizes, so every Adam7 pass has pixels to place.
TEST(Png, InterlacedPicturesComeOutInPlace) {
    const int w = 11, h = 9;
    PngFixture rgba{w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_ADAM7, {}};
    PngFixture deep{w, h, PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_ADAM7, {}};
    std::vector<uint32_t> expected_rgba, expected_deep;
    for (int y = 0; y < h; y++) {
        std::vector<uint8_t> row, deep_row;
        for (int x = 0; x < w; x++) {
            uint8_t r = (uint8_t)(x * 20), g = (uint8_t)(y * 25), b = (uint8_t)(x * y), a = (uint8_t)(255 - x - y);
            row.insert(row.end(), {r, g, b, a});
            deep_row.insert(deep_row.end(), {r, 0x99, g, 0x01, b, 0xFE});
            expected_rgba.push_back((uint32_t)a << 24 | r << 16 | g << 8 | b);
            expected_deep.push_back(0xFF000000u | r << 16 | g << 8 | b);
        }
        rgba.rows.push_back(row);
        deep.rows.push_back(deep_row);
    }
    EXPECT_EQ(decoded(png_bytes(rgba)), expected_rgba);
    EXPECT_EQ(decoded(png_bytes(deep)), expected_deep);
}

const PngFixture SMALL_RGBA{4, 3, PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE,
                            std::vector<std::vector<uint8_t>>(3, std::vector<uint8_t>(16, 0x5A))};

uint32_t crc_of(const std::string& bytes, size_t from, size_t count) {
    return (uint32_t)crc32(0, (const Bytef*)bytes.data() + from, (uInt)count);
}

void put_be32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) bytes[at + i] = (char)(value >> (24 - 8 * i));
}

TEST(Png, DamagedFilesAreRefused) {
    const std::string good = png_bytes(SMALL_RGBA);
    ASSERT_FALSE(decoded(good).empty());
    size_t idat = good.find("IDAT");
    size_t iend = good.find("IEND");
    ASSERT_NE(idat, std::string::npos);
    ASSERT_NE(iend, std::string::npos);
    size_t idat_length = iend - 4 - (idat + 8);   // IEND's length field ends the IDAT chunk's CRC

    std::string bad_crc = good;
    bad_crc[idat + 6] ^= 0x55;
    // garbled compressed data under a CRC that matches it
    std::string bad_zlib = good;
    for (size_t i = idat + 6; i < idat + 4 + idat_length - 4; i++) bad_zlib[i] = (char)0xEE;
    put_be32(bad_zlib, idat + 4 + idat_length, crc_of(bad_zlib, idat, 4 + idat_length));
    std::string bad_header = good;
    bad_header[16] = (char)0x7F;   // width beyond any sane picture
    put_be32(bad_header, 29, crc_of(bad_header, 12, 17));
    const std::string damaged[] = {
        "",
        good.substr(0, 8),
        good.substr(0, 30),
        good.substr(0, idat + 10),
        good.substr(0, iend - 4),   // everything but the end chunk
        bad_crc,
        bad_zlib,
        bad_header,
        std::string(200, 'x'),
    };
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes.size());
        std::vector<uint32_t> pixels{1, 2, 3};
        int w = 7, h = 7;
        EXPECT_FALSE(decode_png((const uint8_t*)bytes.data(), bytes.size(), pixels, w, h));
    }
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_FALSE(decode_png(nullptr, 0, pixels, w, h));
}

std::string save_png(const std::string& dir, const std::string& name, const std::string& bytes) {
    std::string path = dir + "/" + name;
    write_file(path, bytes);
    return path;
}

TEST(Png, LoadPictureGivesAHandleOrMinusOne) {
    std::string dir = scratch_dir("compositor_load");
    std::string good = png_bytes(SMALL_RGBA);
    int handle = load_picture(save_png(dir, "good.png", good).c_str(), 0);
    ASSERT_GE(handle, 0);
    int w = 0, h = 0;
    picture_size(handle, &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(load_picture(save_png(dir, "cut.png", good.substr(0, good.size() / 2)).c_str(), 0), -1);
    EXPECT_EQ(load_picture(save_png(dir, "junk.png", "not a picture at all").c_str(), 0), -1);
    EXPECT_EQ(load_picture((dir + "/missing.png").c_str(), 0), -1);
    EXPECT_EQ(load_picture(nullptr, 0), -1);
    int handles[3] = {5, 5, 5};
    EXPECT_EQ(load_picture_sheet((dir + "/cut.png").c_str(), 3, 3, 1, 1, 1, handles, 0), -1);
    EXPECT_EQ(handles[0], -1);
    EXPECT_EQ(handles[2], -1);
}

// A 12 x 6 sheet of 4 x 3 cells, three across and two down, each cell one colour.
std::string sheet_png() {
    PngFixture f{12, 6, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, {}};
    for (int y = 0; y < 6; y++) {
        std::vector<uint8_t> row;
        for (int x = 0; x < 12; x++) row.insert(row.end(), {(uint8_t)(y / 3 * 3 + x / 4), 0x11, 0x22});
        f.rows.push_back(row);
    }
    return png_bytes(f);
}

uint32_t colour_of_cell(int handle) {
    fill_screen(0);
    reset_draw_state();
    draw_picture(0, 0, handle, 0);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            if (screen_at(x, y) != screen_at(0, 0)) return 0xDEADBEEF;   // a cell must be one colour
    return screen_at(0, 0);
}

TEST(Png, SheetsAreCutRowByRow) {
    std::string path = save_png(scratch_dir("compositor_sheet"), "sheet.png", sheet_png());
    int handles[6];
    ASSERT_EQ(load_picture_sheet(path.c_str(), 6, 3, 2, 4, 3, handles, 0), 0);
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        int w = 0, h = 0;
        picture_size(handles[i], &w, &h);
        EXPECT_EQ(w, 4);
        EXPECT_EQ(h, 3);
        EXPECT_EQ(colour_of_cell(handles[i]), (uint32_t)i << 16 | 0x1122);
    }
    // one cell asked of a grid wider than the picture: the cell that fits is cut
    int first[11];
    for (int& handle : first) handle = 77;
    EXPECT_EQ(load_picture_sheet(path.c_str(), 1, 11, 1, 4, 3, first, 0), 0);
    EXPECT_EQ(colour_of_cell(first[0]), 0x001122u);
    EXPECT_EQ(first[1], 77);   // only `count` handles are written
}

TEST(Png, CellsBeyondThePictureOrTheGridGetMinusOne) {
    std::string path = save_png(scratch_dir("compositor_short_sheet"), "sheet.png", sheet_png());
    // four columns of 4 pixels ask for 16; the picture has 12
    int handles[9];
    EXPECT_EQ(load_picture_sheet(path.c_str(), 9, 4, 2, 4, 3, handles, 0), -1);
    const int expected_colour[9] = {0, 1, 2, -1, 3, 4, 5, -1, -1};   // cell 8 is past the 4 x 2 grid
    for (int i = 0; i < 9; i++) {
        SCOPED_TRACE(i);
        if (expected_colour[i] < 0) {
            EXPECT_EQ(handles[i], -1);
        } else {
            EXPECT_EQ(colour_of_cell(handles[i]), (uint32_t)expected_colour[i] << 16 | 0x1122);
        }
    }
    // cells taller than the picture
    int tall[2];
    EXPECT_EQ(load_picture_sheet(path.c_str(), 2, 1, 2, 4, 4, tall, 0), -1);
    EXPECT_GE(tall[0], 0);
    EXPECT_EQ(tall[1], -1);
    // a grid or cell of no size
    int none[2] = {3, 3};
    EXPECT_EQ(load_picture_sheet(path.c_str(), 2, 0, 2, 4, 3, none, 0), -1);
    EXPECT_EQ(none[0], -1);
    EXPECT_EQ(none[1], -1);
}

// The first IDAT chunk's data replaced by `data`, its CRC made to match again,
// so only decoding can tell the image is broken.
std::string with_image_data(std::string png, const std::string& data) {
    size_t at = png.find("IDAT") - 4;
    uint32_t length = (uint8_t)png[at] << 24 | (uint8_t)png[at + 1] << 16 | (uint8_t)png[at + 2] << 8 | (uint8_t)png[at + 3];
    std::string chunk = "IDAT" + data;
    uint32_t crc = (uint32_t)crc32(0, (const Bytef*)chunk.data(), (uInt)chunk.size());
    std::string header = {(char)(data.size() >> 24), (char)(data.size() >> 16), (char)(data.size() >> 8), (char)data.size()};
    std::string tail = {(char)(crc >> 24), (char)(crc >> 16), (char)(crc >> 8), (char)crc};
    return png.replace(at, 12 + length, header + chunk + tail);
}

TEST(Png, BrokenFilesAreFoundAtLoadOrNameNothingOnceDecoded) {
    std::string dir = scratch_dir("compositor_broken");
    std::string good = sheet_png();
    // a flipped bit anywhere in a chunk fails its CRC: -1 at once
    std::string flipped = good;
    flipped[flipped.find("IDAT") + 6] ^= 0x10;
    EXPECT_EQ(load_picture(save_png(dir, "flipped.png", flipped).c_str(), 0), -1);
    // a header no decoder takes (colour type 2 at depth 4)
    std::string odd_depth = good;
    odd_depth[24] = 4;
    uint32_t crc = (uint32_t)crc32(0, (const Bytef*)odd_depth.data() + 12, 17);
    for (int i = 0; i < 4; i++) odd_depth[29 + i] = (char)(crc >> (24 - 8 * i));
    EXPECT_EQ(load_picture(save_png(dir, "depth.png", odd_depth).c_str(), 0), -1);
    // sound chunks around a stream that is no zlib stream: the handles exist,
    // but once decoded they name nothing, like -1
    std::string garbled = with_image_data(good, "this is not deflate data");
    int handles[6];
    ASSERT_EQ(load_picture_sheet(save_png(dir, "garbled.png", garbled).c_str(), 6, 3, 2, 4, 3, handles, 0), 0);
    for (int handle : handles) {
        int w = 9, h = 9;
        picture_size(handle, &w, &h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        EXPECT_EQ(colour_of_cell(handle), 0u);   // draws nothing
    }
}

TEST(Png, PicturesAskedForInAnyOrderHaveTheirOwnPixels) {
    std::string path = save_png(scratch_dir("compositor_order"), "sheet.png", sheet_png());
    int first[6], second[7];
    ASSERT_EQ(load_picture_sheet(path.c_str(), 6, 3, 2, 4, 3, first, 0), 0);
    ASSERT_EQ(load_picture_sheet(path.c_str(), 7, 6, 1, 2, 3, second, 0), -1);   // the seventh is past the grid
    EXPECT_EQ(second[6], -1);
    // the later load first, then the earlier one backwards
    fill_screen(0);
    reset_draw_state();
    draw_picture(0, 0, second[2], 0);   // columns 4 and 5 of the sheet
    EXPECT_EQ(screen_at(1, 2), 0x011122u);
    EXPECT_EQ(screen_at(2, 2), 0u);
    for (int i = 5; i >= 0; i--) EXPECT_EQ(colour_of_cell(first[i]), (uint32_t)i << 16 | 0x1122) << i;
}

TEST(Png, WrittenFramesReadBackOpaqueAndAreTheSameBytesEveryTime) {
    std::string dir = scratch_dir("compositor_write");
    std::vector<uint32_t> frame(64 * 48);
    for (size_t i = 0; i < frame.size(); i++) frame[i] = (uint32_t)(i * 2654435761u) & 0xFFFFFF;
    std::string a = dir + "/a.png", b = dir + "/b.png";
    ASSERT_TRUE(write_png(a.c_str(), frame.data(), 64, 48));
    ASSERT_TRUE(write_png(b.c_str(), frame.data(), 64, 48));
    std::string bytes = read_file(a);
    EXPECT_EQ(bytes, read_file(b));
    int w = 0, h = 0;
    std::vector<uint32_t> back = decoded(bytes, &w, &h);
    ASSERT_EQ(back.size(), frame.size());
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    for (size_t i = 0; i < frame.size(); i++) ASSERT_EQ(back[i], frame[i] | 0xFF000000u) << i;
    EXPECT_FALSE(write_png((dir + "/no/such/folder/c.png").c_str(), frame.data(), 64, 48));
    EXPECT_FALSE(write_png((dir + "/d.png").c_str(), frame.data(), 0, 48));
}

}  // namespace
