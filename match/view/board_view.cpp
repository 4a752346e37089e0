// SPDX-License-Identifier: GPL-3.0-or-later
// The match screen's own layers: stage, turning background, border, board,
// screen frame, status panels, story score and result portraits.
#include "match/view/board_view.h"
#include "match/view/assist_view.h"
#include "match/rules/match_model.h"
#include "match/view/effects.h"
#include "menus/save_file.h"
#include "shell/assets.h"
#include "shell/shell_state.h"
#include "platform/platform.h"
#include <algorithm>
#include <cmath>

struct Point { int x, y; };

// Where each seat's panel pieces stand; number positions are the units digit's corner.
struct PanelLayout {
    Point portrait, seat_label, stone, hp_label, charge_label, hp_digits, charge_digits;
};
constexpr PanelLayout PANELS[SEAT_COUNT] = {
    {{60, 110}, {60, 40}, {25, 70}, {60, 210}, {60, 230}, {90, 195}, {90, 215}},
    {{580, 110}, {580, 40}, {615, 70}, {580, 210}, {580, 230}, {610, 195}, {610, 215}},
    {{60, 360}, {60, 250}, {25, 320}, {60, 275}, {60, 295}, {90, 260}, {90, 280}},
    {{580, 360}, {580, 250}, {615, 320}, {580, 275}, {580, 295}, {610, 260}, {610, 280}},
};

constexpr int GAME_HP_LABEL = 8, GAME_CHARGE_LABEL = 9;

// A sheet cell by index, or no picture when the index is outside the sheet.
template <int N>
static int cell(const int (&sheet)[N], int i) {
    return i >= 0 && i < N ? sheet[i] : -1;
}

static int shaken_x(int x) { return (int)(x + shake_x); }
static int shaken_y(int y) { return (int)(y + shake_y); }

static void draw_at(Point p, int cx, int cy, int picture, int trans, int turn) {
    draw_picture_rotated(p.x, p.y, cx, cy, 1.0, 0, picture, trans, turn);
}

// The stage picture of this match: 0 stage1, 1 stage2, 2 stage3.
static int stage_picture_index() {
    if (story_mode) return CHAPTERS[std::clamp(story_chapter, 1, 6)].stage;
    return stage == 0 ? 0 : stage == 1 ? 1 : 2;
}

static void draw_stage() {
    const int stages[3] = {pic.stage1, pic.stage2, pic.stage3};
    draw_at({320, 240}, 200, 200, stages[stage_picture_index()], 0, 0);
}

// The acting seat's character turns slowly behind the board while a skill is chosen.
static void draw_turning_background() {
    bg_overlay_alpha += skill_active && match_phase == 2 ? 8 : -8;
    bg_overlay_alpha = std::clamp(bg_overlay_alpha, 0, 255);
    // during the end count current_seat holds cell values, which name no seat
    if (bg_overlay_alpha <= 0 || current_seat < 0 || current_seat >= SEAT_COUNT) return;
    set_draw_blend(BLEND_ALPHA, bg_overlay_alpha / 2);
    double turn = frame_count / 180.0 * M_PI;   // one degree a frame
    draw_picture_rotated(shaken_x(320), shaken_y(240), 283, 283, 1.0, turn,
                         cell(pic.chars_back, seats[current_seat].character), 0, 0);
}

static void draw_border() {
    set_draw_blend(BLEND_ADD, 128);
    draw_picture_rotated(shaken_x(320), shaken_y(240), 160, 160, 1.0, 0, pic.border, 0, 0);
    set_draw_blend(BLEND_NONE, 0);
}

static void draw_cell(int col, int row, int picture, int trans) {
    draw_picture_rotated(shaken_x(cell_centre_x(col)), shaken_y(cell_centre_y(row)), 16, 16, 1.0, 0, picture, trans, 0);
}

// The 8 x 8 board inside a ring of blocks.
static void draw_board() {
    for (int col = -1; col <= BOARD_SIZE; col++) {
        for (int row = -1; row <= BOARD_SIZE; row++) {
            if (col < 0 || row < 0 || col == BOARD_SIZE || row == BOARD_SIZE) {
                draw_cell(col, row, pic.block[0], 0);
                continue;
            }
            int v = board[col][row];
            if (v == NEUTRAL_STONE)
                draw_cell(col, row, pic.stone[0], 1);
            else if (v >= BLOCK_OFFSET && v < BLOCK_OFFSET + SEAT_COUNT)
                draw_cell(col, row, cell(pic.block, seats[v - BLOCK_OFFSET].colour), 0);
            else if (v >= 0 && v < SEAT_COUNT)
                draw_cell(col, row, cell(pic.stone, seats[v].colour), 1);
        }
    }
}

void draw_board_layers() {
    draw_stage();
    draw_turning_background();
    draw_border();
    draw_board();
}

static void draw_screen_frame(bool frame_follows_fade) {
    if (!story_mode && frame_follows_fade)
        set_draw_blend(BLEND_ALPHA, fade);
    else
        set_draw_blend(BLEND_NONE, 0);
    draw_picture(0, 0, pic.flame, 1);
}

static void draw_panel(int s) {
    const PanelLayout& p = PANELS[s];
    const SeatRecord& seat = seats[s];
    draw_acting_ring(s);
    // a seat that is out shows a pale portrait
    if (seat.hp < 1) set_draw_blend(BLEND_ALPHA, fade / 2);
    draw_at(p.portrait, 50, 75, cell(pic.chars, seat.character), 1, s % 2);
    set_draw_blend(BLEND_ALPHA, fade);
    if (!story_mode) draw_at(p.seat_label, 50, 12, cell(pic.game, s + 4 * seat.is_cpu), 1, 0);
    draw_at(p.stone, 16, 16, cell(pic.stone, seat.colour), 1, 0);
    draw_at(p.hp_label, 50, 12, pic.game[GAME_HP_LABEL], 1, 0);
    draw_at(p.charge_label, 50, 12, pic.game[GAME_CHARGE_LABEL], 1, 0);
    draw_number(seat.hp, p.hp_digits.x, p.hp_digits.y);
    draw_number(seat.charge, p.charge_digits.x, p.charge_digits.y);
}

// The run's score on the left, the score to beat (or the run's, once past it) on the right.
static void draw_story_score() {
    draw_picture(10, 240, pic.score[0], 1);
    draw_picture(530, 240, pic.score[1], 1);
    draw_number(run_score, 95, 260);
    draw_number(std::max(run_score, best_score), 620, 260);
}

static void draw_status_panels() {
    set_draw_blend(BLEND_ALPHA, fade);
    int shown = std::clamp(seats_in_play(), 2, SEAT_COUNT);
    for (int s = 0; s < shown; s++) draw_panel(s);
    if (story_mode) draw_story_score();
}

// Every seat of the winning side shows the win picture, the others the lose picture.
static void draw_result_portraits() {
    int n = std::clamp(seats_in_play(), 0, SEAT_COUNT);
    for (int s = 0; s < n; s++) {
        stone_owner = side_owner(s);
        bool won = turn_seat == s || turn_seat == stone_owner;
        draw_at(PANELS[s].portrait, 100, 100, won ? pic.win : pic.lose, 1, 0);
    }
}

void draw_status_layers(bool frame_follows_fade) {
    set_draw_bright(255, 255, 255);
    draw_screen_frame(frame_follows_fade);
    // the panels stay hidden while the story talk before the match is on
    bool talk_before_match = story_mode && talk_step != 100 && match_phase <= 3;
    if (!talk_before_match) draw_status_panels();
    if (match_phase == 4 && cursor_row > 8) draw_result_portraits();
    if (!talk_before_match) {
        draw_assists();
        draw_match_keys();
    }
}
