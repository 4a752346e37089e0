// SPDX-License-Identifier: GPL-3.0-or-later
// Life of the library, the window settings and the frame hand-over to the back-end.
#include "platform/platform.h"
#include "platform/backend.h"
#include "platform/run_options.h"
#include "platform/screen.h"
#include "platform/png_decode.h"
#include "platform/sound_log.h"
#include "archive/stream.h"
#include <string>
#include <vector>

static std::string window_caption;
static bool caption_given = false;
static int window_mode = 0;
static int window_icon_id = 0;
static bool library_ready = false;
RunOptions run_options;

// Icon resources are pictures of the data set.
static const char* icon_path(int id) {
    return id == 101 ? "data\\img\\icon.png" : nullptr;
}

void set_window_caption(const char* text) {
    window_caption = text ? text : "";
    caption_given = true;
}
void set_window_mode(int flag) { window_mode = flag; }
void set_log_enabled(int) {}   // the library keeps no log in any case
void set_archive_extension(const char* ext) { archive_set_extension(ext); }
void set_archive_enabled(int flag) { archive_set_enabled(flag); }
void set_archive_key(const char* key) { archive_set_key(key); }
void set_window_icon(int id) { window_icon_id = id; }

int platform_init() {
    std::vector<uint32_t> icon;
    int icon_w = 0, icon_h = 0;
    std::vector<uint8_t> bytes;
    const char* path = icon_path(window_icon_id);
    if (path && stream_read_file(path, bytes) && !decode_png(bytes.data(), bytes.size(), icon, icon_w, icon_h))
        icon.clear();
    WindowRequest request{};
    request.caption = caption_given ? window_caption.c_str() : nullptr;
    request.windowed = run_options.window_mode >= 0 ? run_options.window_mode : window_mode;
    request.sharp = run_options.sharp;
    request.icon = icon.empty() ? nullptr : icon.data();
    request.icon_width = icon_w;
    request.icon_height = icon_h;
    if (backend_open(request) != 0) return -1;
    library_ready = true;
    clear_screen();
    return 0;
}

void platform_end() {
    if (!library_ready) return;
    backend_close();
    library_ready = false;
}

int poll_window() { return backend_poll(); }
// A new frame begins with its keys: the list of sounds started restarts here.
int read_key_states(unsigned char* buf) {
    sounds_started_clear();
    return backend_read_keys(buf);
}
static bool text_input_on;
void start_text_input() {
    text_input_on = true;
    backend_text_input(true);
}
void stop_text_input() {
    text_input_on = false;
    backend_text_input(false);
}
bool text_input_started() { return text_input_on; }
std::string read_text_input() { return backend_read_text(); }
void flip_screen() { backend_present(screen_pixels); }
int show_waiting_screen() { return backend_present_again(screen_pixels); }
