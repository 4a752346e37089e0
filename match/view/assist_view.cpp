// SPDX-License-Identifier: GPL-3.0-or-later
#include "match/view/assist_view.h"
#include "match/rules/match_model.h"
#include "shell/assets.h"
#include "shell/assists.h"
#include "shell/fade.h"
#include "shell/shell_state.h"
#include "platform/platform.h"
#include <algorithm>
#include <cmath>

// The frame a key was last refused, for each kind; kept out of the match's
// state on purpose, and read only against frame_count.
static int refused_at[2] = {-100, -100};

// A short shake, left and right, dying away.
constexpr int SHAKE[] = {3, -3, 3, -3, 2, -2, 2, -1, 1, -1};
constexpr int SHAKE_FRAMES = sizeof SHAKE / sizeof SHAKE[0];

void refuse_key(int what) {
    if (!assists_on) {
        if (what == REFUSED_CELL) play_effect(se.select);
        return;
    }
    load_late_assets();
    set_sound_volume(volume_of(se_volume), late.refuse);
    play_effect(late.refuse);
    refused_at[what] = frame_count;
}

int refusal_shake(int what) {
    int age = frame_count - refused_at[what];
    return assists_on && age >= 0 && age < SHAKE_FRAMES ? SHAKE[age] : 0;
}

int pieces_of(int seat) {
    // the end count has begun: its own figures, as they grow
    if (match_phase == 4 && scene_timer >= 180) return seats[seat].stone_count;
    int pieces = 0;
    for (const auto& column : board)
        for (int v : column)
            if (v == seat || v == seat + BLOCK_OFFSET) pieces++;
    return pieces;
}

// Where a seat's card stands (its portrait's centre) and its count's plate.
static int card_x(int seat) { return PANEL_POINT[seat][0]; }
static int card_y(int seat) { return seat < 2 ? 110 : 360; }
constexpr int PLATE_W = 58, PLATE_H = 26;

static bool in_turn() { return match_phase >= 1 && match_phase <= 3; }
static bool seat_shown(int s) { return s >= 0 && s < std::clamp(seats_in_play(), 2, SEAT_COUNT); }

void draw_acting_ring(int seat) {
    if (!assists_on || !in_turn() || seat != current_seat) return;
    load_late_assets();
    // a slow glow, from frame_count alone
    int glow = 170 + (int)(85 * std::fabs(std::sin(frame_count * 0.05)));
    set_draw_blend(BLEND_ALPHA, glow * fade / 255);
    draw_picture_rotated(card_x(seat), card_y(seat), 58, 83, 1.0, 0, late.ring, 1, 0);
    set_draw_blend(BLEND_ALPHA, fade);
}

// A count on its plate: the seat's stone at half size, then the figure.
static void draw_count_plate(int seat, int x, int y) {
    draw_picture(x, y, late.plate, 1);
    int colour = std::clamp(seats[seat].colour, 0, 7);
    draw_picture_rotated(x + 12, y + PLATE_H / 2, 16, 16, 0.5, 0, pic.stone[colour], 1, 0);
    draw_number(pieces_of(seat), x + 40, y - 1);
}

// Each card's lower right corner, above the hit points.
static void draw_piece_counts() {
    for (int s = 0; s < SEAT_COUNT; s++)
        if (seat_shown(s)) draw_count_plate(s, card_x(s) + 46 - PLATE_W, card_y(s) + 72 - PLATE_H);
}

// Under the turn clock: the acting seat's stone and its name (the character
// in the story, the seat's label in a free battle).
static void draw_turn_name() {
    if (!in_turn() || !seat_shown(current_seat)) return;
    const SeatRecord& seat = seats[current_seat];
    int name = story_mode ? 8 + std::clamp(seat.character, 0, 6) : current_seat + 4 * (seat.is_cpu ? 1 : 0);
    draw_picture_rotated(320, 73, 50, 7, 1.0, 0, late.turn[name], 1, 0);
    draw_picture_rotated(280, 73, 16, 16, 0.5, 0, pic.stone[std::clamp(seat.colour, 0, 7)], 1, 0);
}

// Once the count is done: every seat's count in a row at the top, the
// winner's first, then the others in seat order.
static void draw_result_counts() {
    if (match_phase != 4 || cursor_row <= 8) return;
    int order[SEAT_COUNT], n = 0;
    if (seat_shown(turn_seat)) order[n++] = turn_seat;
    for (int s = 0; s < SEAT_COUNT; s++)
        if (seat_shown(s) && s != turn_seat) order[n++] = s;
    constexpr int STEP = PLATE_W + 6;
    int x = 320 - (STEP * n - 6) / 2;
    for (int i = 0; i < n; i++) draw_count_plate(order[i], x + STEP * i, 42);
}

void draw_assists() {
    if (!assists_on) return;
    load_late_assets();
    set_draw_bright(255, 255, 255);
    set_draw_blend(BLEND_ALPHA, fade);
    draw_piece_counts();
    draw_turn_name();
    draw_result_counts();
}

void draw_match_keys() {
    if (match_phase > 3) return;
    load_late_assets();
    set_draw_blend(BLEND_ALPHA, fade);
    draw_picture(120, 442, late.keys[0], 1);
    draw_picture(120, 460, late.keys[1], 1);
}
