// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/datagen/pictures/png_write.h"
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <zlib.h>

static void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

static void put_chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
    put_u32(out, uint32_t(size));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    uLong crc = crc32(0, out.data() + start, uInt(out.size() - start));
    put_u32(out, uint32_t(crc));
}

static int paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Filters one row with each of the five PNG filters and keeps the one whose
// bytes, read as signed, sum smallest: the usual heuristic, and a fixed one.
static void filter_row(const uint8_t* row, const uint8_t* above, int length, int bpp, bool indexed,
                       std::vector<uint8_t>& out) {
    static thread_local std::vector<uint8_t> trial[5];
    long best_cost = -1;
    int best = 0;
    for (int f = 0; f < (indexed ? 1 : 5); f++) {
        std::vector<uint8_t>& t = trial[f];
        t.resize(length);
        long cost = 0;
        for (int i = 0; i < length; i++) {
            int a = i >= bpp ? row[i - bpp] : 0;
            int b = above ? above[i] : 0;
            int c = (above && i >= bpp) ? above[i - bpp] : 0;
            int predicted = 0;
            switch (f) {
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: predicted = paeth(a, b, c); break;
            default: break;
            }
            uint8_t v = uint8_t(row[i] - predicted);
            t[i] = v;
            cost += v < 128 ? v : 256 - v;
        }
        if (best_cost < 0 || cost < best_cost) {
            best_cost = cost;
            best = f;
        }
    }
    out.push_back(uint8_t(best));
    out.insert(out.end(), trial[best].begin(), trial[best].end());
}

// Pictures with at most 256 colours are written with a palette: one byte a
// pixel instead of three or four, so the game has a third of the bytes to
// inflate when it loads them (text on black, the stained-glass backdrops).
static bool build_palette(const std::vector<uint8_t>& rgba, PngColour colour, std::vector<uint32_t>& palette,
                          std::vector<uint8_t>& indexes) {
    std::unordered_map<uint32_t, uint8_t> index_of;
    indexes.resize(rgba.size() / 4);
    for (size_t i = 0; i < indexes.size(); i++) {
        const uint8_t* p = &rgba[i * 4];
        uint32_t key = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 |
                       (colour == PngColour::RGB ? 255u : p[3]);
        auto found = index_of.find(key);
        if (found == index_of.end()) {
            if (palette.size() == 256) return false;
            found = index_of.emplace(key, uint8_t(palette.size())).first;
            palette.push_back(key);   // in order of first appearance: the same every run
        }
        indexes[i] = found->second;
    }
    return true;
}

bool write_png_file(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height,
                    PngColour colour) {
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indexes;
    const bool indexed = build_palette(rgba, colour, palette, indexes);
    const int bpp = indexed ? 1 : colour == PngColour::RGB ? 3 : 4;
    const int length = width * bpp;
    std::vector<uint8_t> raw;
    raw.reserve(size_t(length + 1) * height);
    std::vector<uint8_t> row(length), above(length);
    for (int y = 0; y < height; y++) {
        if (indexed) {
            std::copy_n(indexes.data() + size_t(y) * width, width, row.data());
        } else {
            const uint8_t* src = rgba.data() + size_t(y) * width * 4;
            for (int x = 0; x < width; x++)
                for (int k = 0; k < bpp; k++) row[x * bpp + k] = src[x * 4 + k];
        }
        // the filters only help on colour values, not on palette indexes
        filter_row(row.data(), y ? above.data() : nullptr, length, bpp, indexed, raw);
        above.swap(row);
    }

    uLongf packed_size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 6) != Z_OK) return false;
    packed.resize(packed_size);

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    std::vector<uint8_t> header;
    put_u32(header, uint32_t(width));
    put_u32(header, uint32_t(height));
    header.push_back(8);                                                    // bit depth
    header.push_back(indexed ? 3 : colour == PngColour::RGB ? 2 : 6);       // colour type
    header.push_back(0);                                                    // deflate
    header.push_back(0);                                                    // adaptive filtering
    header.push_back(0);                                                    // not interlaced
    put_chunk(file, "IHDR", header.data(), header.size());
    if (indexed) {
        std::vector<uint8_t> plte, trns;
        bool any_alpha = false;
        for (uint32_t c : palette) {
            plte.push_back(uint8_t(c >> 24));
            plte.push_back(uint8_t(c >> 16));
            plte.push_back(uint8_t(c >> 8));
            trns.push_back(uint8_t(c));
            any_alpha = any_alpha || uint8_t(c) != 255;
        }
        put_chunk(file, "PLTE", plte.data(), plte.size());
        if (any_alpha) put_chunk(file, "tRNS", trns.data(), trns.size());
    }
    put_chunk(file, "IDAT", packed.data(), packed.size());
    put_chunk(file, "IEND", nullptr, 0);

    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(file.data(), 1, file.size(), f) == file.size();
    ok = (fclose(f) == 0) && ok;
    return ok;
}
