// SPDX-License-Identifier: GPL-3.0-or-later
// The helpers every system's tests can use: folders and files, pictures and
// trace lines. The ones that start and watch other programs are POSIX-only,
// in test_programs.cpp.
#include "test_support.h"
#include "platform/png_decode.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

std::string scratch_dir(const std::string& name) {
    std::string dir = std::string(VELMORA_BINARY_DIR) + "/test-scratch/" + name;
    std::error_code error;
    fs::remove_all(dir, error);
    if (error || !fs::create_directories(dir, error)) abort();
    return dir;
}

std::string data_dir() { return VELMORA_BINARY_DIR; }

void add_data_folder(const std::string& dir) {
    std::error_code error;
    fs::remove(dir + "/data", error);
    // a link where the system makes them for anyone, else a copy
    fs::create_directory_symlink(data_dir() + "/data", dir + "/data", error);
    if (error) fs::copy(data_dir() + "/data", dir + "/data", fs::copy_options::recursive, error);
    if (error) abort();
}

void add_data_archive(const std::string& dir) {
    std::error_code error;
    fs::copy_file(data_dir() + "/data.dat", dir + "/data.dat", fs::copy_options::overwrite_existing, error);
    if (error) abort();
}

Shot read_shot(const std::string& path) {
    std::string bytes = read_file(path);
    Shot pixels;
    int w = 0, h = 0;
    if (!decode_png((const uint8_t*)bytes.data(), bytes.size(), pixels, w, h) || w != 640 || h != 480) {
        ADD_FAILURE() << "cannot read the shot " << path;
        pixels.assign(640 * 480, 0);
    }
    for (uint32_t& p : pixels) p &= 0xffffff;
    return pixels;
}

const DataPicture& data_picture(const std::string& stem) {
    static std::map<std::string, DataPicture> loaded;
    DataPicture& p = loaded[stem];
    if (p.argb.empty()) {
        std::string bytes = read_file(data_dir() + "/data/img/" + stem + ".png");
        if (!decode_png((const uint8_t*)bytes.data(), bytes.size(), p.argb, p.width, p.height)) {
            ADD_FAILURE() << "the picture " << stem << " of the data set is missing";
            p.argb.assign(1, 0);
            p.width = p.height = 1;
        }
    }
    return p;
}

int intact_pixels(const Shot& screen, const DataPicture& picture, int px, int py, int w, int h, int x, int y) {
    int opaque = 0;
    for (int gy = 0; gy < h; gy++)
        for (int gx = 0; gx < w; gx++) {
            if (px + gx >= picture.width || py + gy >= picture.height) return -1;
            uint32_t g = picture.argb[(size_t)(py + gy) * picture.width + px + gx];
            if (g >> 24 != 0xff) continue;
            int sx = x + gx, sy = y + gy;
            if (sx < 0 || sx >= 640 || sy < 0 || sy >= 480 || screen[(size_t)sy * 640 + sx] != (g & 0xffffff)) return -1;
            opaque++;
        }
    return opaque;
}

std::string read_number(const Shot& screen, int units_x, int y) {
    const DataPicture& digits = data_picture("num");
    std::string number;
    for (int x = units_x; x >= 0; x -= 15) {
        int best = -1, best_pixels = 0;
        for (int d = 0; d < 10; d++) {
            int pixels = intact_pixels(screen, digits, d * 14, 0, 14, 28, x, y);
            if (pixels > best_pixels) best = d, best_pixels = pixels;
        }
        if (best < 0) break;
        number.insert(number.begin(), (char)('0' + best));
    }
    return number;
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

static size_t value_start(const std::string& line, const std::string& field, size_t from = 0) {
    std::string key = "\"" + field + "\":";
    size_t at = line.find(key, from);
    return at == std::string::npos ? std::string::npos : at + key.size();
}

int trace_int(const std::string& line, const std::string& field) {
    size_t at = value_start(line, field);
    if (at == std::string::npos) return -999999;
    return atoi(line.c_str() + at);
}

std::vector<int> trace_ints(const std::string& line, const std::string& field) {
    std::vector<int> values;
    size_t at = value_start(line, field);
    if (at == std::string::npos || line[at] != '[') return values;
    const char* p = line.c_str() + at + 1;
    while (*p && *p != ']') {
        char* end;
        values.push_back((int)strtol(p, &end, 10));
        p = end;
        if (*p == ',') p++;
    }
    return values;
}

std::vector<std::string> trace_sounds(const std::string& line) {
    std::vector<std::string> names;
    size_t at = value_start(line, "sounds");
    if (at == std::string::npos) return names;
    size_t end = line.find(']', at);
    for (size_t q = line.find('"', at); q != std::string::npos && q < end; q = line.find('"', q + 1)) {
        size_t close = line.find('"', q + 1);
        names.push_back(line.substr(q + 1, close - q - 1));
        q = close;
    }
    return names;
}

int trace_seat(const std::string& line, int seat, const std::string& field) {
    size_t at = value_start(line, "seats");
    if (at == std::string::npos) return -999999;
    for (int s = 0; s <= seat; s++) at = line.find('{', at + 1);
    size_t end = line.find('}', at);
    size_t v = value_start(line, field, at);
    if (v == std::string::npos || v > end) return -999999;
    return atoi(line.c_str() + v);
}

