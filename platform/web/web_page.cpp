// SPDX-License-Identifier: GPL-3.0-or-later
// The calls into the page's script (index.html sets Module.page before the
// game starts). Each is a line or two: the page's script does the work.
#include "platform/web/web_page.h"
#include "platform/screen.h"
#include <emscripten.h>
#include <cstdio>
#include <string>

EM_JS(void, js_show_frame, (const uint32_t* rgba, int width, int height), {
    Module.page.showFrame(HEAPU8.subarray(rgba, rgba + width * height * 4));
});
EM_JS(int, js_frame_done, (int frame, double work_ms), { return Module.page.frameDone(frame, work_ms) ? 1 : 0; });
EM_JS(void, js_note_keys, (int frame, const char* line), { Module.page.noteKeys(frame, UTF8ToString(line)); });
EM_JS(void, js_toggle_full_screen, (), { Module.page.toggleFullScreen(); });
EM_JS(void, js_player_acted, (), { Module.page.playerActed(); });
EM_JS(void, js_open_sound, (), { Module.page.openSound(); });
EM_JS(void, js_close_sound, (), { Module.page.closeSound(); });
EM_JS(int, js_sound_running, (), { return Module.page.soundRunning() ? 1 : 0; });
EM_JS(int, js_closed, (), { return Module.page.closed ? 1 : 0; });
EM_JS(int, js_has_key_script, (), { return Module.page.keyScript ? 1 : 0; });
EM_JS(void, js_game_ended, (int result), { Module.page.gameEnded(result); });

static bool shot_wished;

void page_show_frame(const uint32_t* rgba) { js_show_frame(rgba, SCREEN_WIDTH, SCREEN_HEIGHT); }

bool page_frame_done(int frame, double work_ms) { return js_frame_done(frame, work_ms) != 0; }

void page_note_keys(int frame, const unsigned char* keys) {
    std::string line;
    for (int code = 1; code < 256; code++) {
        if (!keys[code]) continue;
        char name[8];
        snprintf(name, sizeof name, " 0x%02X", code);
        line += name;
    }
    if (!line.empty()) js_note_keys(frame, (std::to_string(frame) + line).c_str());
}

void page_shot_wanted() { shot_wished = true; }

bool page_take_shot_wish() {
    bool wished = shot_wished;
    shot_wished = false;
    return wished;
}

void page_toggle_full_screen() { js_toggle_full_screen(); }
void page_player_acted() { js_player_acted(); }
void page_open_sound() { js_open_sound(); }
void page_close_sound() { js_close_sound(); }
bool page_sound_running() { return js_sound_running() != 0; }
bool page_closed() { return js_closed() != 0; }
bool page_has_key_script() { return js_has_key_script() != 0; }
void page_game_ended(int result) { js_game_ended(result); }
