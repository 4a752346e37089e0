// Loading pictures and cutting sheets into cells. Every file comes through the
// stream layer, so a picture can live in the data folder or in its archive.
#include "platform/pictures.h"
#include "platform/platform.h"
#include "platform/png_decode.h"
#include "archive/stream.h"
#include <algorithm>

static std::vector<Picture> pictures;

const Picture* find_picture(int handle) {
    if (handle < 0 || handle >= (int)pictures.size()) return nullptr;
    return &pictures[handle];
}

int add_picture(const uint32_t* pixels, int width, int height, int stride) {
    if (!pixels || width <= 0 || height <= 0 || stride < width) return -1;
    Picture picture{width, height, {}};
    picture.pixels.reserve((size_t)width * height);   // filled by the copy, never zeroed first
    for (int row = 0; row < height; row++) {
        const uint32_t* from = pixels + (size_t)row * stride;
        picture.pixels.insert(picture.pixels.end(), from, from + width);
    }
    pictures.push_back(std::move(picture));
    return (int)pictures.size() - 1;
}

// The file and its decoded pixels pass through buffers kept from load to load,
// so a large sheet does not pay for fresh memory twice.
static std::vector<uint8_t> file_buffer;
static std::vector<uint32_t> decode_buffer;

static bool read_picture_file(const char* path, std::vector<uint32_t>& pixels, int& width, int& height) {
    std::vector<uint8_t>& bytes = file_buffer;
    if (!path || !stream_read_file(path, bytes)) return false;
    return decode_png(bytes.data(), bytes.size(), pixels, width, height);
}

void picture_size(int handle, int* w, int* h) {
    const Picture* picture = find_picture(handle);
    if (w) *w = picture ? picture->width : 0;
    if (h) *h = picture ? picture->height : 0;
}

int load_picture(const char* path, int) {
    std::vector<uint32_t>& pixels = decode_buffer;
    int width = 0, height = 0;
    if (!read_picture_file(path, pixels, width, height)) return -1;
    return add_picture(pixels.data(), width, height, width);
}

// Cells are numbered row by row (row * columns + column). A cell that the grid
// does not hold, or that reaches past the picture's edge, gets -1; the load then
// reports -1, though the cells it could cut stay usable.
int load_picture_sheet(const char* path, int count, int columns, int rows, int w, int h, int* handles, int) {
    if (!handles || count <= 0) return -1;
    for (int i = 0; i < count; i++) handles[i] = -1;
    if (columns <= 0 || rows <= 0 || w <= 0 || h <= 0) return -1;
    std::vector<uint32_t>& pixels = decode_buffer;
    int width = 0, height = 0;
    if (!read_picture_file(path, pixels, width, height)) return -1;
    int result = 0;
    for (int i = 0; i < count; i++) {
        int column = i % columns, row = i / columns;
        long long left = (long long)column * w, top = (long long)row * h;
        if (row < rows && left + w <= width && top + h <= height)
            handles[i] = add_picture(pixels.data() + top * width + left, w, h, width);
        if (handles[i] < 0) result = -1;
    }
    return result;
}
