// SPDX-License-Identifier: GPL-3.0-or-later
// Loading pictures and cutting sheets into cells. Every file comes through the
// stream layer, so a picture can live in the data folder or in its archive.
//
// A load reads the file and checks its structure on the spot, so its handles and
// its -1 results are settled when the call returns. Decoding and cutting happen
// on the library's decoder thread, and a picture's pixels are taken over the
// first time anything asks for that picture. A large sheet therefore costs the
// calling frame only its file read, and what the game sees is exactly what it
// would see had every load decoded in place. A system without threads decodes
// waiting pictures when its back-end has time between frames
// (decode_a_waiting_picture), or at their first use.
#include "platform/pictures.h"
#include "platform/platform.h"
#include "platform/png_decode.h"
#include "archive/stream.h"
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

// A picture with width 0 is one whose file turned out broken: it is treated as
// a handle that names nothing.
static std::vector<Picture> pictures;
// For every picture still with the decoder, the load it belongs to; -1 otherwise.
static std::vector<int> picture_load;
static int pictures_waiting = 0;

struct CellCut {
    int handle;
    int left, top;
};

struct PendingLoad {
    std::vector<uint8_t> bytes;   // the file, freed once decoded
    int width, height;            // as the header gives them
    int cell_w, cell_h;
    std::vector<CellCut> cuts;
    std::vector<std::vector<uint32_t>> cells;   // one per cut, made by the decoder
    bool decoded = false, failed = false;
};

static std::mutex load_mutex;
static std::condition_variable work_ready, work_done;
static std::vector<std::unique_ptr<PendingLoad>> loads;   // by load number; emptied when taken over
static size_t next_to_decode = 0;
static bool decoder_started = false, decoder_failed = false, decoder_stopping = false;
static std::thread decoder;

static bool is_whole(const PendingLoad& load) {
    return load.cuts.size() == 1 && load.cell_w == load.width && load.cell_h == load.height;
}

static void cut_cells(PendingLoad& load, std::vector<uint32_t>& pixels) {
    load.cells.resize(load.cuts.size());
    if (is_whole(load)) {
        load.cells[0] = std::move(pixels);
        return;
    }
    for (size_t i = 0; i < load.cuts.size(); i++) {
        const CellCut& cut = load.cuts[i];
        std::vector<uint32_t>& cell = load.cells[i];
        cell.reserve((size_t)load.cell_w * load.cell_h);   // filled by the copy, never zeroed first
        for (int row = 0; row < load.cell_h; row++) {
            const uint32_t* from = pixels.data() + (size_t)(cut.top + row) * load.width + cut.left;
            cell.insert(cell.end(), from, from + load.cell_w);
        }
    }
}

// Runs on the decoder thread, or in place when there is none.
static void decode_load(PendingLoad& load) {
    static thread_local std::vector<uint32_t> sheet_pixels;   // kept from sheet to sheet
    std::vector<uint32_t> single_pixels;
    std::vector<uint32_t>& pixels = is_whole(load) ? single_pixels : sheet_pixels;
    int width = 0, height = 0;
    bool ok = decode_png(load.bytes.data(), load.bytes.size(), pixels, width, height) && width == load.width &&
              height == load.height;
    std::vector<uint8_t>().swap(load.bytes);
    try {
        if (ok) cut_cells(load, pixels);
    } catch (const std::bad_alloc&) {
        ok = false;   // no memory for the cells: the picture is absent, the game goes on
        load.cells.clear();
    }
    load.failed = !ok;
}

static void decoder_main() {
    std::unique_lock<std::mutex> lock(load_mutex);
    for (;;) {
        work_ready.wait(lock, [] { return decoder_stopping || next_to_decode < loads.size(); });
        if (decoder_stopping) return;
        PendingLoad* load = loads[next_to_decode].get();
        lock.unlock();
        decode_load(*load);
        lock.lock();
        load->decoded = true;
        next_to_decode++;
        work_done.notify_all();
    }
}

static void stop_decoder() {
    {
        std::lock_guard<std::mutex> lock(load_mutex);
        decoder_stopping = true;
    }
    work_ready.notify_all();
    if (decoder.joinable()) decoder.join();
}

// The thread starts with the first load; if it cannot, loads decode in place.
static bool decoder_available() {
    if (decoder_started) return true;
    if (decoder_failed) return false;
    try {
        decoder = std::thread(decoder_main);
    } catch (const std::system_error&) {
        decoder_failed = true;
        return false;
    }
    decoder_started = true;
    atexit(stop_decoder);
    return true;
}

// Moves a decoded load's cells into the table, or marks them broken.
static void install_cells(PendingLoad& load) {
    for (size_t i = 0; i < load.cuts.size(); i++) {
        int handle = load.cuts[i].handle;
        Picture& picture = pictures[handle];
        if (load.failed)
            picture.width = picture.height = 0;
        else
            picture.pixels = std::move(load.cells[i]);
        if (picture_load[handle] >= 0) pictures_waiting--;
        picture_load[handle] = -1;
    }
}

static void take_over_load(int number) {
    std::unique_ptr<PendingLoad> load;
    {
        std::unique_lock<std::mutex> lock(load_mutex);
        if (!decoder_started && !loads[number]->decoded) {
            // no decoder thread, and the idle time has not reached it yet
            decode_load(*loads[number]);
            loads[number]->decoded = true;
        }
        work_done.wait(lock, [&] { return loads[number]->decoded; });
        load = std::move(loads[number]);
    }
    install_cells(*load);
}

bool decode_a_waiting_picture() {
    if (decoder_started) return false;   // the thread does it
    while (next_to_decode < loads.size() && (!loads[next_to_decode] || loads[next_to_decode]->decoded))
        next_to_decode++;
    if (next_to_decode == loads.size()) return false;
    PendingLoad& load = *loads[next_to_decode++];
    decode_load(load);
    load.decoded = true;
    return true;
}

const Picture* find_picture(int handle) {
    if (handle < 0 || handle >= (int)pictures.size()) return nullptr;
    if (pictures_waiting > 0 && picture_load[handle] >= 0) take_over_load(picture_load[handle]);
    const Picture& picture = pictures[handle];
    return picture.width > 0 ? &picture : nullptr;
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
    picture_load.push_back(-1);
    return (int)pictures.size() - 1;
}

void picture_size(int handle, int* w, int* h) {
    const Picture* picture = find_picture(handle);
    if (w) *w = picture ? picture->width : 0;
    if (h) *h = picture ? picture->height : 0;
}

// Decoded pixels of every picture loaded in a run. The data set needs about
// 52 MB; hostile files cannot take the machine's memory beyond this, since a
// picture over the budget is absent.
constexpr size_t PICTURE_BUDGET_BYTES = (size_t)512 << 20;
static size_t picture_bytes_taken = 0;

// Reads and checks the file and gives every cell that fits its handle now; the
// pixels follow from the decoder. Cells are numbered row by row (row * columns +
// column); a cell the grid does not hold, or that reaches past the picture's
// edge, gets -1 and makes the load report -1, though the cells it could cut stay
// usable. A whole picture is the one cell of its own size.
static int start_load(const char* path, int count, int columns, int rows, int w, int h, int* handles) {
    auto load = std::make_unique<PendingLoad>();
    if (!path || !stream_read_file(path, load->bytes)) return -1;
    if (!check_png(load->bytes.data(), load->bytes.size(), load->width, load->height)) return -1;
    size_t picture_bytes = (size_t)load->width * load->height * 4;
    if (picture_bytes > PICTURE_BUDGET_BYTES - picture_bytes_taken) return -1;
    // all room is made before any handle is given, so running out of memory
    // leaves no handle that names a picture without pixels
    pictures.reserve(pictures.size() + count);
    picture_load.reserve(picture_load.size() + count);
    load->cuts.reserve(count);
    {
        std::lock_guard<std::mutex> lock(load_mutex);
        loads.reserve(loads.size() + 1);
    }
    picture_bytes_taken += picture_bytes;
    if (w == 0) w = load->width, h = load->height;
    load->cell_w = w, load->cell_h = h;
    int result = 0;
    for (int i = 0; i < count; i++) {
        int column = i % columns, row = i / columns;
        long long left = (long long)column * w, top = (long long)row * h;
        if (row < rows && left + w <= load->width && top + h <= load->height) {
            handles[i] = (int)pictures.size();
            pictures.push_back(Picture{w, h, {}});
            picture_load.push_back(-1);
            load->cuts.push_back(CellCut{handles[i], (int)left, (int)top});
        }
        if (handles[i] < 0) result = -1;
    }
    if (load->cuts.empty()) return result;
    // without a decoder thread the load waits all the same: for the back-end's
    // idle time between frames, or for its first use
    bool threaded = decoder_available();
    std::lock_guard<std::mutex> lock(load_mutex);
    for (const CellCut& cut : load->cuts) picture_load[cut.handle] = (int)loads.size();
    pictures_waiting += (int)load->cuts.size();
    loads.push_back(std::move(load));
    if (threaded) work_ready.notify_one();
    return result;
}

// Running out of memory while a picture is read leaves its handles -1, like
// any failed load.
static int start_load_or_fail(const char* path, int count, int columns, int rows, int w, int h, int* handles) {
    try {
        return start_load(path, count, columns, rows, w, h, handles);
    } catch (const std::bad_alloc&) {
        for (int i = 0; i < count; i++) handles[i] = -1;
        return -1;
    }
}

int load_picture(const char* path, int) {
    int handle = -1;
    start_load_or_fail(path, 1, 1, 1, 0, 0, &handle);
    return handle;
}

int load_picture_sheet(const char* path, int count, int columns, int rows, int w, int h, int* handles, int) {
    if (!handles || count <= 0) return -1;
    for (int i = 0; i < count; i++) handles[i] = -1;
    if (columns <= 0 || rows <= 0 || w <= 0 || h <= 0) return -1;
    return start_load_or_fail(path, count, columns, rows, w, h, handles);
}
