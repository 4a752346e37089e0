// SPDX-License-Identifier: GPL-3.0-or-later
// The page's back-end: the 640 x 480 frame on a canvas the page scales, keys
// by their place from the page's key events, gamepads through the Gamepad
// API, sound through Web Audio, and the 60-frames-a-second pacing. The
// browser calls the page once per display frame (requestAnimationFrame); each
// call runs the passes of the game's loop that are due by the clock, so the
// game keeps 60 frames a second on any display, and stands still in a tab in
// the background, where the browser makes no calls.
#include "platform/backend.h"
#include "platform/frame_place.h"
#include "platform/mixer.h"
#include "platform/pictures.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/sound_bank.h"
#include "platform/web/web_input.h"
#include "platform/web/web_page.h"
#include "shell/command_line.h"
#include "shell/frame_loop.h"
#include "tools/headless/key_script.h"
#include <emscripten.h>
#include <emscripten/html5.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// What each place of the keyboard gives while it is held (0: up), so a key
// let go releases exactly what it pressed even if the layout changed between.
unsigned char held_by_place[256];
// Keys that went down since the keyboard was last read: a tap shorter than a
// frame still reaches the game as one frame down.
unsigned char keys_went_down[256];
bool text_input_on;
std::string typed_text;
constexpr size_t MOST_TYPED_BYTES = 1024;

// A key script the page was opened with (benchmarks, tests): its keys join
// the keyboard's, frame by frame.
constexpr const char* PAGE_SCRIPT = "page.keys";
bool script_on;
KeyScriptIndex script;

constexpr int MAX_PADS = 4;
PadState pads[MAX_PADS];
// Browsers show a page its gamepads only once one is plugged in or pressed,
// and tell it so; until then the pads are not asked after (the first asking
// sets up the browser's gamepad service, a stall of some milliseconds).
bool pad_announced;

EM_BOOL on_gamepad_connected(int, const EmscriptenGamepadEvent*, void*) {
    pad_announced = true;
    return EM_FALSE;
}

uint32_t rgba_frame[SCREEN_WIDTH * SCREEN_HEIGHT];
int frames_shown;

double next_frame_due;   // ms, the clock of emscripten_get_now
constexpr double FRAME_MS = 1000.0 / 60;
constexpr int MAX_FRAMES_BEHIND = 3;
constexpr int MOST_FRAMES_A_CALL = 2;
// a display frame that comes a little early still runs the game's frame
constexpr double EARLY_MS = 3;
// pictures are decoded between frames while this much of the wait is left
constexpr double SPARE_MS_KEPT = 6;

// The page's shot key: F12 opens the browser's tools.
constexpr unsigned char SHOT_KEY = 0x43;   // F9
constexpr unsigned char ENTER_KEY = 0x1C, PAD_ENTER_KEY = 0x9C;

EM_BOOL on_key_down(int, const EmscriptenKeyboardEvent* e, void*) {
    unsigned char place = place_of_key_code(e->code);
    unsigned char game_key = game_key_of_event(e->code, e->key);
    if (place == SHOT_KEY) {
        if (!e->repeat) page_shot_wanted();
        return EM_TRUE;
    }
    if (e->altKey && (place == ENTER_KEY || place == PAD_ENTER_KEY)) {
        if (!e->repeat) page_toggle_full_screen();
        return EM_TRUE;
    }
    page_player_acted();
    // in a field the layout's own letters count as typed text
    if (text_input_on && !e->ctrlKey && !e->metaKey && e->key[0] && strlen(e->key) <= 4 &&
        (e->key[1] == 0 || (unsigned char)e->key[0] >= 0x80) && typed_text.size() < MOST_TYPED_BYTES)
        typed_text += e->key;
    if (place && game_key) {
        if (!e->repeat) keys_went_down[game_key] = 1;
        held_by_place[place] = game_key;
    }
    return page_keeps_key(game_key, e->ctrlKey || e->metaKey) || text_input_on ? EM_TRUE : EM_FALSE;
}

EM_BOOL on_key_up(int, const EmscriptenKeyboardEvent* e, void*) {
    unsigned char place = place_of_key_code(e->code);
    if (place) held_by_place[place] = 0;
    return EM_FALSE;
}

// Keys held while the page loses the focus never come up: they are let go.
EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void*) {
    memset(held_by_place, 0, sizeof held_by_place);
    return EM_FALSE;
}

void add_gamepad_keys(unsigned char* buf) {
    if (!pad_announced || emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    int count = emscripten_get_num_gamepads();
    for (int i = 0; i < MAX_PADS; i++) {
        EmscriptenGamepadEvent state;
        if (i >= count || emscripten_get_gamepad_status(i, &state) != EMSCRIPTEN_RESULT_SUCCESS || !state.connected) {
            pads[i] = PadState{};   // unplugged: its quit count starts afresh
            continue;
        }
        bool pressed[64];
        for (int b = 0; b < state.numButtons && b < 64; b++) pressed[b] = state.digitalButton[b];
        read_standard_pad(pressed, state.numButtons < 64 ? state.numButtons : 64, state.axis,
                          state.numAxes < 64 ? state.numAxes : 64, pads[i]);
        add_pad_keys(pads[i], buf);
    }
}

bool holding;   // a test of the page holds the game at a frame

void end_game(int result) {
    emscripten_cancel_main_loop();
    game_finish();
    page_game_ended(velmora_after_game(result));
}

// Runs the frames due by now: one a display frame at 60 Hz; after a stall or a
// tab in the background the count starts afresh instead of rushing.
void on_display_frame() {
    double now = emscripten_get_now();
    if (holding) {
        holding = page_frame_done(frames_shown, 0);
        if (holding) return;
        next_frame_due = now;
    }
    if (now > next_frame_due + MAX_FRAMES_BEHIND * FRAME_MS) next_frame_due = now;
    for (int run = 0; run < MOST_FRAMES_A_CALL && now >= next_frame_due - EARLY_MS; run++) {
        double began = emscripten_get_now();
        if (!game_run_frame()) {
            end_game(0);
            return;
        }
        next_frame_due += FRAME_MS;
        holding = page_frame_done(frames_shown, emscripten_get_now() - began);
        if (holding) return;
        now = emscripten_get_now();
    }
    // pictures loaded but not yet drawn are decoded in the spare time
    double spare_until = next_frame_due - SPARE_MS_KEPT;
    while (emscripten_get_now() < spare_until && decode_a_waiting_picture()) {
    }
}

}  // namespace

int backend_open(const WindowRequest&) {
    memset(held_by_place, 0, sizeof held_by_place);
    memset(keys_went_down, 0, sizeof keys_went_down);
    memset(pads, 0, sizeof pads);
    text_input_on = false;
    typed_text.clear();
    frames_shown = 0;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_key_down);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_key_up);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_blur);
    pad_announced = false;
    emscripten_set_gamepadconnected_callback(nullptr, EM_TRUE, on_gamepad_connected);
    page_open_sound();
    script_on = false;
    std::string text, error;
    std::vector<KeyScriptLine> lines;
    if (page_has_key_script()) {
        if (read_script_file(PAGE_SCRIPT, "key script", text, error) && parse_key_script(text, lines, error)) {
            index_key_script(std::move(lines), script);
            script_on = true;
        } else {
            fprintf(stderr, "velmora: %s\n", error.c_str());
        }
    }
    next_frame_due = emscripten_get_now();
    holding = false;
    return 0;
}

void backend_close() {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_gamepadconnected_callback(nullptr, EM_TRUE, nullptr);
    page_close_sound();
    sound_release_all();
}

int backend_poll() { return page_closed() ? -1 : 0; }

int backend_read_keys(unsigned char* buf) {
    memset(buf, 0, 256);
    for (int place = 1; place < 256; place++)
        if (held_by_place[place]) buf[held_by_place[place]] = 1;
    for (int code = 1; code < 256; code++)
        if (keys_went_down[code]) buf[code] = 1;
    memset(keys_went_down, 0, sizeof keys_went_down);
    add_gamepad_keys(buf);
    if (script_on) keys_for_indexed_frame(script, frames_shown + 1, buf);
    buf[SHOT_KEY] = 0;   // the shot key belongs to the page
    page_note_keys(frames_shown + 1, buf);
    return 0;
}

void backend_text_input(bool on) {
    if (on == text_input_on) return;
    text_input_on = on;
    typed_text.clear();
}

std::string backend_read_text() {
    std::string text;
    text.swap(typed_text);
    return text;
}

void backend_present(const uint32_t* pixels) {
    // 0xAARRGGBB words to the canvas's R, G, B, A bytes, opaque
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; i++) {
        uint32_t p = pixels[i];
        rgba_frame[i] = 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    }
    page_show_frame(rgba_frame);
    frames_shown++;
    if (page_take_shot_wish()) write_screen_shot(pixels, frames_shown);
    // until Web Audio runs, the sound keeps time with the game unheard, so
    // music starts where the game is when the player lets it sound
    if (!page_sound_running()) {
        static int16_t unheard[2 * 800];
        mixer_render(unheard, 800);
    }
}

int backend_present_again(const uint32_t* pixels) {
    int before = frames_shown;
    backend_present(pixels);
    frames_shown = before;   // shots and the page's hooks count frames of the game
    return 1;
}

// One thread: the sound is mixed between frames, never during a change.
void backend_lock_audio() {}
void backend_unlock_audio() {}

// Web Audio asks for the next stretch of sound: 48000 Hz stereo, as the mixer makes it.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* web_mix_sound(int frames) {
    static int16_t mixed[2 * 8192];
    if (frames < 0) frames = 0;
    if (frames > 8192) frames = 8192;
    mixer_render(mixed, frames);
    return mixed;
}

int main(int argc, char** argv) {
    // Emscripten starts with a umask that takes every right away, so the game's
    // files would come out unreadable and count as made read-only by the player
    umask(022);
    int status = 0;
    if (!velmora_prepare(argc, argv, status)) {
        page_game_ended(status);
        return status;
    }
    if (game_begin() == -1) {
        page_game_ended(velmora_after_game(-1));
        return 1;
    }
    // the browser calls on_display_frame from now on; main returns at once
    emscripten_set_main_loop(on_display_frame, 0, 0);
    return 0;
}
