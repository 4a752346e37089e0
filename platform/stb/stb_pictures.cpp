// SPDX-License-Identifier: GPL-3.0-or-later
// PNG files through stb_image and stb_image_write. stb_image reads no CRC, so
// the chunk walk of check_png comes first: a file libpng refuses for its
// structure is refused here the same way before stb sees it.
#include "platform/stb/stb.h"
#include "platform/png_decode.h"
#include <cstdlib>
#include <new>
#define STBI_NO_STDIO
#include <stb_image.h>
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

bool stb_decode_png(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int& width, int& height) {
    int w = 0, h = 0, channels = 0;
    if (!check_png(data, size, w, h) || size > 0x7FFFFFFF) return false;
    // every colour type, depth and transparency comes out as 8-bit RGBA
    // (16-bit samples keep their high byte, as libpng's strip does)
    stbi_uc* rgba = stbi_load_from_memory(data, (int)size, &w, &h, &channels, 4);
    if (!rgba) return false;
    bool ok = true;
    try {
        pixels.resize((size_t)w * h);
    } catch (const std::bad_alloc&) {
        ok = false;   // no memory for the pixels: the picture is absent
    }
    if (ok) {
        const stbi_uc* p = rgba;
        for (uint32_t& pixel : pixels) {
            pixel = (uint32_t)p[3] << 24 | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
            p += 4;
        }
        width = w, height = h;
    } else {
        pixels.clear();
    }
    stbi_image_free(rgba);
    return ok;
}

struct PngOutput {
    std::vector<uint8_t>* bytes;
    bool out_of_memory;
};

// Called from C: no exception may leave it.
static void append_bytes(void* context, void* data, int size) {
    auto* out = (PngOutput*)context;
    try {
        out->bytes->insert(out->bytes->end(), (uint8_t*)data, (uint8_t*)data + size);
    } catch (const std::bad_alloc&) {
        out->out_of_memory = true;
    }
}

bool stb_encode_png(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::vector<uint8_t> rgb;
    try {
        rgb.resize((size_t)width * height * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t i = 0; i < (size_t)width * height; i++) {
        rgb[3 * i] = (uint8_t)(pixels[i] >> 16);
        rgb[3 * i + 1] = (uint8_t)(pixels[i] >> 8);
        rgb[3 * i + 2] = (uint8_t)pixels[i];
    }
    PngOutput out{&bytes, false};
    return stbi_write_png_to_func(append_bytes, &out, width, height, 3, rgb.data(), width * 3) != 0 &&
           !out.out_of_memory;
}
