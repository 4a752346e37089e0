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

// Under each seat's stone in the set-up (the set-up's seat places).
constexpr int NAME_PLACE[4][2] = {{60, 210}, {580, 210}, {60, 420}, {580, 420}};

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

static void draw_setup_names() {
    int n = seats_in_play();
    for (int s = 0; s < n && s < 4; s++) {
        const char* name = net_slot_name(seat_owner_of(s));
        draw_text(NAME_PLACE[s][0] - GLYPH_W * (int)strlen(name) / 2, NAME_PLACE[s][1], name, false);
    }
}

void draw_online_view() {
    NetView view = net_view();
    net_tick_message();
    // the online scene says itself that it is joining
    bool joining = view.joining && !view.from_scene;
    bool anything = view.online || joining || view.message >= 0;
    if (!anything || !load_online_sheets()) return;
    keep_draw_state();
    set_draw_blend(BLEND_ALPHA, 255);
    set_draw_bright(255, 255, 255);
    if (joining) phrase_then_text(PHRASE_JOINING, 300, 230, view.address);
    if (view.online && scene == SCENE_FREE_BATTLE && online_game()) {
        draw_setup_names();
        if (view.host) {
            phrase_then_text(PHRASE_JOIN_AT, 250, 440, view.join_address);
            phrase_then_text(PHRASE_WITH_CODE, 250, 460, view.join_code);
        }
    }
    if (view.watching) draw_picture(320 - PHRASE_W / 2, 458, online_phrase_picture(PHRASE_WATCHING), 1);
    if (view.waiting_for[0]) {
        // over the talk window's darkening, as the talk's lines are
        set_draw_blend(BLEND_MULTIPLY, 255);
        draw_picture_rotated(320, 240, 200, 50, 1.0, 0, pic.window, 0, 0);
        set_draw_blend(BLEND_ALPHA, 255);
        phrase_then_text(PHRASE_WAITING_FOR, 330, 230, view.waiting_for);
    }
    draw_message(view);
    restore_draw_state();
}
