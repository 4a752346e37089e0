// SPDX-License-Identifier: GPL-3.0-or-later
// The online lines are phrases from the data set (the `online` sheet, one a
// cell) and names, addresses and codes drawn letter by letter from the
// `glyphs` sheet. Both sheets are loaded the first time an online game draws.
#include "net/online_view.h"
#include "net/online_text.h"
#include "shell/assets.h"
#include "shell/online_rules.h"
#include "shell/scenes.h"
#include "shell/shell_state.h"
#include "match/rules/match_model.h"
#include "net/net.h"
#include "platform/platform.h"
#include <cstring>

// Under each seat's stone in the set-up (the set-up's seat places), within
// its card: a longer name is drawn smaller.
constexpr int NAME_PLACE[4][2] = {{60, 210}, {580, 210}, {60, 420}, {580, 420}};
constexpr int NAME_MOST_W = 100;

// A phrase followed by a value ("waiting for" NAME): the phrase ends at x,
// the value starts just after it.
static void phrase_then_text(int phrase, int x, int y, const char* text) {
    draw_picture(x - PHRASE_W, y, online_phrase_picture(phrase), 1);
    draw_text(x + 6, y, text, false);
}

// A name followed by a phrase (NAME "has left ..."), centred as a whole on x.
static void text_then_phrase(const char* text, int phrase, int x, int y) {
    int name_w = GLYPH_W * (int)strlen(text);
    int left = x - (name_w + 6 + PHRASE_W) / 2 + name_w / 2;
    draw_text(left + name_w, y, text, true);
    draw_picture(left + name_w + 6, y, online_phrase_picture(phrase), 1);
}

static void draw_message(const NetView& view) {
    if (view.message < 0 || view.message >= PHRASE_COUNT) return;
    if (view.message == PHRASE_HAS_JOINED || view.message == PHRASE_HAS_LEFT)
        text_then_phrase(view.message_name, view.message, 320, 6);
    else
        draw_picture(320 - PHRASE_W / 2, 6, online_phrase_picture(view.message), 1);
}

// A line centred on x, shrunk to at most `most_w` pixels wide.
static void draw_text_within(int x, int y, const char* text, int most_w) {
    int length = (int)strlen(text);
    double scale = GLYPH_W * length > most_w ? (double)most_w / (GLYPH_W * length) : 1.0;
    double left = x - GLYPH_W * length * scale / 2;
    for (int i = 0; i < length; i++) {
        unsigned char c = (unsigned char)text[i];
        if (c < 32 || c > 126) continue;
        double centre = left + (i + 0.5) * GLYPH_W * scale;
        draw_picture_rotated((int)centre, y + GLYPH_H / 2, GLYPH_W / 2, GLYPH_H / 2, scale, 0, online_glyph_picture(c), 1, 0);
    }
}

static void draw_setup_names() {
    int n = seats_in_play();
    for (int s = 0; s < n && s < 4; s++)
        draw_text_within(NAME_PLACE[s][0], NAME_PLACE[s][1], net_slot_name(seat_owner_of(s)), NAME_MOST_W);
}

// The talk window's darkening across the middle, for a line that holds the game.
static void darken_band() {
    set_draw_blend(BLEND_MULTIPLY, 255);
    draw_picture_rotated(320, 240, 200, 50, 1.0, 0, pic.window, 0, 0);
    set_draw_blend(BLEND_ALPHA, 255);
}

void draw_online_view() {
    draw_online_lines();
    net_tick_message();
}

void draw_online_lines() {
    NetView view = net_view();
    // the online scene says itself that it is joining
    bool joining = view.joining && !view.from_scene;
    bool anything = view.online || joining || view.message >= 0 || view.reason_shown;
    if (!anything || !load_online_sheets()) return;
    keep_draw_state();
    set_draw_blend(BLEND_ALPHA, 255);
    set_draw_bright(255, 255, 255);
    if (joining) phrase_then_text(PHRASE_JOINING, 300, 230, view.address);
    if (view.online && scene == SCENE_FREE_BATTLE && online_game()) {
        draw_setup_names();
        if (view.host) {
            // in the panel's free space under its rows, clear of the frame's rules
            phrase_then_text(PHRASE_JOIN_AT, 250, 282, view.join_address);
            phrase_then_text(PHRASE_WITH_CODE, 250, 304, view.join_code);
        }
        // how the other machines are reached (direct, mapped, punched, relayed)
        draw_text_within(320, 326, view.reach, 560);
    }
    if (view.watching) draw_picture(320 - PHRASE_W / 2, 458, online_phrase_picture(PHRASE_WATCHING), 1);
    if (view.paused_by[0]) {
        // under the pause's two choices, on every machine's screen
        phrase_then_text(PHRASE_PAUSED_BY, 330, 196, view.paused_by);
        if (view.host_may_resume) draw_picture(320 - PHRASE_W / 2, 220, online_phrase_picture(PHRASE_HOST_MAY_RESUME), 1);
    }
    if (view.waiting_for[0]) {
        darken_band();
        phrase_then_text(PHRASE_WAITING_FOR, 330, 230, view.waiting_for);
    }
    if (view.reason_shown && view.message >= 0) {
        // why the game could not be joined, until the player goes on
        darken_band();
        if (view.message == PHRASE_NO_ANSWER) phrase_then_text(PHRASE_NO_ANSWER, 330, 220, view.message_name);
        else draw_picture(320 - PHRASE_W / 2, 220, online_phrase_picture(view.message), 1);
        draw_picture(320 - PHRASE_W / 2, 244, online_phrase_picture(PHRASE_ON_TO_TITLE), 1);
        restore_draw_state();
        return;
    }
    draw_message(view);
    restore_draw_state();
}
