// SPDX-License-Identifier: GPL-3.0-or-later
// PNG files through libpng. libpng reports errors by longjmp, so the functions
// that call it hold no objects with destructors between setjmp and the calls:
// every buffer is made by the caller first and passed down by pointer.
#include "platform/libpng_vorbis/libpng_vorbis.h"
#include "platform/png_decode.h"
#include <png.h>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <new>

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

static void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
static void png_ignore_warning(png_structp, png_const_charp) {}

static void append_bytes(png_structp png, png_bytep data, size_t size) {
    auto* bytes = (std::vector<uint8_t>*)png_get_io_ptr(png);
    bytes->insert(bytes->end(), data, data + size);
}
static void flush_nothing(png_structp) {}

static void png_read_from_memory(png_structp png, png_bytep out, size_t count) {
    PngSource* source = (PngSource*)png_get_io_ptr(png);
    if (count > source->size - source->offset) png_error(png, "file too short");
    memcpy(out, source->data + source->offset, count);
    source->offset += count;
}

// Reads the header, then grows `pixels` and `rows` to the picture and reads it
// as RGBA bytes. False on any libpng error.
static bool read_png_image(png_structp png, png_infop info, std::vector<uint32_t>* pixels,
                           std::vector<png_bytep>* rows, png_uint_32* width, png_uint_32* height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, PNG_LARGEST_SIDE, PNG_LARGEST_SIDE);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if ((size_t)w * h > PNG_MOST_PIXELS) return false;
    // every colour type, depth and transparency becomes 8-bit RGBA; no gamma
    // correction, the stored values are the colours
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // B, G, R, A bytes are the 0xAARRGGBB word on a little-endian machine
    if constexpr (std::endian::native == std::endian::little) png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != (size_t)w * 4) return false;
    pixels->resize((size_t)w * h);
    rows->resize(h);
    for (png_uint_32 row = 0; row < h; row++) (*rows)[row] = (png_bytep)(pixels->data() + (size_t)row * w);
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    *width = w, *height = h;
    return true;
}

bool libpng_decode(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int& width, int& height) {
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_ignore_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{data, size, 0};
    png_set_read_fn(png, &source, png_read_from_memory);
    std::vector<png_bytep> rows;
    png_uint_32 w = 0, h = 0;
    bool ok = false;
    try {
        ok = read_png_image(png, info, &pixels, &rows, &w, &h);
    } catch (const std::bad_alloc&) {
        ok = false;   // no memory for the pixels: the picture is absent
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        pixels.clear();
        return false;
    }
    // elsewhere RGBA bytes become 0xAARRGGBB here
    if constexpr (std::endian::native != std::endian::little) {
        for (uint32_t& pixel : pixels) {
            uint8_t bytes[4];
            memcpy(bytes, &pixel, 4);
            pixel = (uint32_t)bytes[3] << 24 | (uint32_t)bytes[0] << 16 | (uint32_t)bytes[1] << 8 | bytes[2];
        }
    }
    width = (int)w, height = (int)h;
    return true;
}

// Writes the header and every row; `row` holds one row of RGB bytes.
static bool write_png_image(png_structp png, png_infop info, std::vector<uint8_t>* bytes, const uint32_t* pixels,
                            int width, int height, png_bytep row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, bytes, append_bytes, flush_nothing);
    // fixed settings and no time stamp, so the same frame gives the same bytes
    png_set_compression_level(png, 6);
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint32_t p = pixels[(size_t)y * width + x];
            row[x * 3] = (png_byte)(p >> 16);
            row[x * 3 + 1] = (png_byte)(p >> 8);
            row[x * 3 + 2] = (png_byte)p;
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

bool libpng_encode(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& bytes) {
    bytes.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_ignore_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row((size_t)width * 3);
    bool ok = false;
    try {
        ok = info && write_png_image(png, info, &bytes, pixels, width, height, row.data());
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    return ok;
}
