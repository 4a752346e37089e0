// SPDX-License-Identifier: GPL-3.0-or-later
// PNG files: their structure checked here, their pixels decoded and encoded
// by the build's decoder set, their files written through the file layer.
#include "platform/png_decode.h"
#include "platform/crc32.h"
#include "platform/decoders.h"
#include "platform/file_system.h"
#include <cstdio>
#include <cstring>

static const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool decode_png(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int& width, int& height) {
    if (!data || size < 8 || memcmp(data, PNG_SIGNATURE, 8) != 0) return false;
    return decoders.decode_png(data, size, pixels, width, height);
}

// Walks the chunks without decoding: the signature, an IHDR first with a size
// the decoder accepts, every chunk inside the file with a matching CRC, at least
// one IDAT, and IEND last. A file that passes can still hold a broken image
// stream, which only decoding finds.
bool check_png(const uint8_t* data, size_t size, int& width, int& height) {
    if (!data || size < 8 || memcmp(data, PNG_SIGNATURE, 8) != 0) return false;
    auto be32 = [](const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; };
    size_t at = 8;
    bool seen_header = false, seen_data = false;
    while (size - at >= 12) {
        uint32_t length = be32(data + at);
        if (length > 0x7FFFFFFF || length > size - at - 12) return false;
        const uint8_t* type = data + at + 4;
        if (crc32_of(type, length + 4) != be32(type + 4 + length)) return false;
        if (!seen_header) {
            if (memcmp(type, "IHDR", 4) != 0 || length != 13) return false;
            uint32_t w = be32(type + 4), h = be32(type + 8);
            if (w == 0 || h == 0 || w > PNG_LARGEST_SIDE || h > PNG_LARGEST_SIDE || (size_t)w * h > PNG_MOST_PIXELS)
                return false;
            uint8_t depth = type[12], colour = type[13];
            bool depth_fits = colour == 0   ? depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16
                              : colour == 3 ? depth == 1 || depth == 2 || depth == 4 || depth == 8
                              : colour == 2 || colour == 4 || colour == 6 ? depth == 8 || depth == 16
                                                                          : false;
            if (!depth_fits || type[14] != 0 || type[15] != 0 || type[16] > 1) return false;
            width = (int)w, height = (int)h;
            seen_header = true;
        } else if (memcmp(type, "IDAT", 4) == 0) {
            seen_data = true;
        } else if (memcmp(type, "IEND", 4) == 0) {
            return seen_data;
        }
        at += 12 + (size_t)length;
    }
    return false;
}

static bool picture_fits(const uint32_t* pixels, int width, int height) {
    return pixels && width > 0 && height > 0 && (uint32_t)width <= PNG_LARGEST_SIDE &&
           (uint32_t)height <= PNG_LARGEST_SIDE;
}

// Writes the picture into `file` and closes it; a half-written picture is
// worse than none, so a regular file that failed is removed (a device or a
// FIFO was never a picture and is left).
static bool write_png_file(FILE* file, const char* path, const uint32_t* pixels, int width, int height) {
    std::vector<uint8_t> bytes;
    bool ok = decoders.encode_png(pixels, width, height, bytes) &&
              fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (fflush(file) != 0) ok = false;
    if (fclose(file) != 0) ok = false;
    FileFacts written;
    if (!ok && file_facts(path, written) && written.kind == FILE_REGULAR) remove_file(path);
    return ok;
}

bool write_png(const char* path, const uint32_t* pixels, int width, int height) {
    if (!path || !picture_fits(pixels, width, height)) return false;
    FILE* file = open_file_to_write(path);
    return file && write_png_file(file, path, pixels, width, height);
}

int write_new_png(const char* path, const uint32_t* pixels, int width, int height) {
    if (!path || !picture_fits(pixels, width, height)) return PNG_NOT_WRITTEN;
    bool name_taken = false;
    FILE* file = create_new_file(path, name_taken);
    if (!file) return name_taken ? PNG_NAME_TAKEN : PNG_NOT_WRITTEN;
    return write_png_file(file, path, pixels, width, height) ? PNG_WRITTEN : PNG_NOT_WRITTEN;
}
