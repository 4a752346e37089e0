// SPDX-License-Identifier: GPL-3.0-or-later
// PNG files through libpng. libpng reports errors by longjmp, so the functions
// that call it hold no objects with destructors between setjmp and the calls:
// every buffer is made by the caller first and passed down by pointer.
#include <bit>
#include "platform/png_decode.h"
#include <png.h>
#include <zlib.h>
#include <csetjmp>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

// The game draws on 640 x 480 and its widest sheet is under 4000 pixels wide
// and holds some 2.2 million pixels: a picture past these bounds is none it can
// use, and is refused before its pixels (4 bytes each, 16 MB at most) are made.
constexpr png_uint_32 PNG_MAX_SIDE = 8192;
constexpr size_t PNG_MAX_PIXELS = (size_t)1 << 22;

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

static void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
static void png_ignore_warning(png_structp, png_const_charp) {}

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
    png_set_user_limits(png, PNG_MAX_SIDE, PNG_MAX_SIDE);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if ((size_t)w * h > PNG_MAX_PIXELS) return false;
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

bool decode_png(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int& width, int& height) {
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

// Walks the chunks without decoding: the signature, an IHDR first with a size
// the decoder accepts, every chunk inside the file with a matching CRC, at least
// one IDAT, and IEND last. A file that passes can still hold a broken image
// stream, which only decoding finds.
bool check_png(const uint8_t* data, size_t size, int& width, int& height) {
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    auto be32 = [](const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; };
    size_t at = 8;
    bool seen_header = false, seen_data = false;
    while (size - at >= 12) {
        uint32_t length = be32(data + at);
        if (length > 0x7FFFFFFF || length > size - at - 12) return false;
        const uint8_t* type = data + at + 4;
        if (crc32(crc32(0, nullptr, 0), type, length + 4) != be32(type + 4 + length)) return false;
        if (!seen_header) {
            if (memcmp(type, "IHDR", 4) != 0 || length != 13) return false;
            uint32_t w = be32(type + 4), h = be32(type + 8);
            if (w == 0 || h == 0 || w > PNG_MAX_SIDE || h > PNG_MAX_SIDE || (size_t)w * h > PNG_MAX_PIXELS) return false;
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

// Writes the header and every row; `row` holds one row of RGB bytes.
static bool write_png_image(png_structp png, png_infop info, FILE* file, const uint32_t* pixels, int width,
                            int height, png_bytep row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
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

// Writes the picture into `file` and closes it; a half-written picture is
// worse than none, so a regular file that failed is removed (a device or a
// FIFO was never a picture and is left).
static bool write_png_file(FILE* file, const char* path, const uint32_t* pixels, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_ignore_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row((size_t)width * 3);
    bool ok = info && write_png_image(png, info, file, pixels, width, height, row.data());
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    if (fflush(file) != 0) ok = false;
    struct stat written;
    bool regular = fstat(fileno(file), &written) == 0 && S_ISREG(written.st_mode);
    if (fclose(file) != 0) ok = false;
    if (!ok && regular) remove(path);
    return ok;
}

static bool picture_fits(const uint32_t* pixels, int width, int height) {
    return pixels && width > 0 && height > 0 && (png_uint_32)width <= PNG_MAX_SIDE &&
           (png_uint_32)height <= PNG_MAX_SIDE;
}

bool write_png(const char* path, const uint32_t* pixels, int width, int height) {
    if (!path || !picture_fits(pixels, width, height)) return false;
    FILE* file = fopen(path, "wb");
    return file && write_png_file(file, path, pixels, width, height);
}

int write_new_png(const char* path, const uint32_t* pixels, int width, int height) {
    if (!path || !picture_fits(pixels, width, height)) return PNG_NOT_WRITTEN;
    // created here or not at all: whatever stands at the name, a dangling
    // link included, is never opened
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EEXIST ? PNG_NAME_TAKEN : PNG_NOT_WRITTEN;
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        remove(path);
        return PNG_NOT_WRITTEN;
    }
    return write_png_file(file, path, pixels, width, height) ? PNG_WRITTEN : PNG_NOT_WRITTEN;
}
