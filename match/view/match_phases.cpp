// SPDX-License-Identifier: GPL-3.0-or-later
// The Match scene's frame: fades, set-up, the countdown, the turns (phases
// 1 to 3 live in match/rules), the end count with the winner, the result
// wait and leaving.
#include "match/view/match_phases.h"
#include "match/view/board_view.h"
#include "match/view/effects.h"
#include "match/view/talk.h"
#include "match/rules/turn_flow.h"
#include "menus/save_file.h"
#include "shell/assets.h"
#include "shell/fade.h"
#include "shell/input.h"
#include "shell/online_rules.h"
#include "shell/scenes.h"
#include "platform/platform.h"
#include <algorithm>

constexpr int COUNTDOWN_END = 240;       // the first turn follows
constexpr int COUNTDOWN_START_CUE = 180; // "start" sounds; its picture follows
constexpr int COUNT_FIRST_CELL = 7;      // count sheet cells 7, 8, 9: three, two, one
constexpr int FINISH_SHOWN = 180;        // frames of the finish picture before the count
constexpr int COUNT_DONE = 8;            // cursor_row once every row is counted
constexpr int RESULT_SHOWN = 9;          // cursor_row while the result waits
constexpr int TALK_PLAY = 100, TALK_DONE = 200;

int choose_winner(const SeatRecord* seat_list, int n) {
    int best = -1;
    for (int s = 0; s < n; s++) {
        const SeatRecord& c = seat_list[s];
        if (c.hp <= 0) continue;
        if (best < 0) {
            best = s;
            continue;
        }
        const SeatRecord& b = seat_list[best];
        if (c.stone_count > b.stone_count ||
            (c.stone_count == b.stone_count && (c.hp > b.hp || (c.hp == b.hp && c.charge > b.charge))))
            best = s;
    }
    return best;
}

int match_music_piece() {
    if (story_mode) return CHAPTERS[std::clamp(story_chapter, 1, 6)].music;
    return match_music >= 0 && match_music < 6 ? match_music : -1;
}

// A match abandoned through the pause can leave the board shaken or the
// turning background showing; a new match fades in without them.
static void forget_earlier_match() {
    shake_x = shake_y = 0;
    bg_overlay_alpha = 0;
}

static void match_setup() {
    shake_x = shake_y = 0;
    fade = 255;
    bg_overlay_alpha = 0;
    talk_step = 0;
    match_phase = 0;
    scene_timer = 0;
    current_seat = 0;
    cursor_col = cursor_row = 0;
    for (SeatRecord& s : seats) s.can_move = 1;
    int n = seats_in_play();
    for (int s = n < 2 ? 2 : n; s < SEAT_COUNT; s++) {
        seats[s].can_move = 0;
        seats[s].hp = 0;
    }
    if (story_mode) {
        human_count = 1;
        cpu_count = 1;
        seats[0].hp = 100;
        seats[0].charge = 0;
        seats[0].character = 0;
        seats[0].colour = 1;
        seats[1].character = story_chapter;
        seats[1].hp = 100;
        seats[1].charge = 0;
    }
}

// A won chapter sets up the next one in place: the scene stays Match and fades in again.
static void advance_story_chapter() {
    for (auto& column : board)
        for (int& v : column) v = EMPTY_CELL;
    set_two_seat_centre();
    story_chapter += 1;
    if (story_chapter >= 2 && story_chapter <= 6) {
        seats[1].colour = CHAPTERS[story_chapter].colour;
        cpu_level = CHAPTERS[story_chapter].cpu_level;
    } else {
        scene = SCENE_STORY;   // the ending
    }
}

static void leave_match() {
    match_phase = 0;
    fade = 0;
    scene_timer = 0;
    talk_step = 0;
    fading_out = 0;
    int winner = turn_seat;
    // the score rule, the progress rule of a story win and the store; only
    // save_data is touched, so the chapter is advanced after it
    match_end_update(winner);
    clear_effects();
    if (!story_mode)
        scene = online_game() ? SCENE_FREE_BATTLE : SCENE_TITLE;   // online: a rematch
    else if (winner != 0)
        scene = SCENE_STORY;
    else
        advance_story_chapter();
    stop_all_music();
    menu_index = 0;
}

// True on the frame the fade-out ends and the match is left.
static bool fade_out_frame() {
    if (!fading_out) return false;
    fade -= 8;
    for (int piece = 0; piece < 6; piece++) set_sound_volume(fade * bgm_volume / 100, music[piece]);
    if (fade >= 0) return false;
    leave_match();
    return true;
}

static void countdown_phase() {
    int t = scene_timer;
    if (t < COUNTDOWN_START_CUE) {
        if (t % 60 == 1) play_effect(se.ready);
        draw_picture_rotated(320, 55, 18, 12, 1.0, 0, pic.count[COUNT_FIRST_CELL + t / 60], 1, 0);
    } else if (t == COUNTDOWN_START_CUE) {
        play_effect(se.start);
    } else if (t < COUNTDOWN_END) {
        draw_picture_rotated(320, 75, 200, 50, 1.0, 0, pic.start, 1, 0);
    } else {
        match_phase = 1;
        int piece = match_music_piece();
        if (piece >= 0) start_music(piece);
    }
}

// One cell a frame, row by row: every piece counts for its side's owner, blocks too.
static void count_one_cell() {
    if (cursor_col < 0 || cursor_col >= BOARD_SIZE || cursor_row < 0) cursor_col = cursor_row = 0;
    int v = board[cursor_col][cursor_row];
    current_seat = v;
    if (v != EMPTY_CELL && v != NEUTRAL_STONE) {
        if (v >= BLOCK_OFFSET) {
            v -= BLOCK_OFFSET;
            current_seat = v;
        }
        if (v >= 0 && v < SEAT_COUNT) {
            seats[v].stone_count += 1;
            int colour = seats[v].colour;
            int burst = colour >= 0 && colour < 8 ? pic.bomb[colour] : -1;
            spawn_effect(cell_centre_x(cursor_col), cell_centre_y(cursor_row), 0, 0, burst, EFFECT_BURST, 0, 0, 0, 0);
            play_effect(se.magic);
            if (story_mode && v == 0) run_score += story_chapter * story_chapter * seats[0].charge;
        }
    }
    cursor_col += 1;
    if (cursor_col >= BOARD_SIZE) {
        cursor_col = 0;
        cursor_row += 1;
    }
}

static void result_wait() {
    bool confirm = key_pressed(KEY_Z) || key_pressed(KEY_X);
    if (story_mode && talk_step < TALK_DONE && turn_seat == 0 && story_chapter < 6) {
        after_match_talk_step();
    } else if (story_mode && talk_step < TALK_DONE) {
        if (confirm || ctrl_held()) {
            talk_step = TALK_DONE;
            play_effect(se.talk);
        }
    } else if (confirm || talk_step == TALK_DONE) {
        match_phase = 5;
        fading_out = 1;
    }
}

static void match_end_phase() {
    if (scene_timer < FINISH_SHOWN) {
        draw_picture_rotated(320, 75, 200, 50, 1.0, 0, pic.finish, 1, 0);
        cursor_col = cursor_row = 0;
        for (SeatRecord& s : seats) s.stone_count = 0;
    } else if (cursor_row < COUNT_DONE) {
        count_one_cell();
    }
    if (cursor_row == COUNT_DONE) {
        play_effect(se.time);
        cursor_row = RESULT_SHOWN;
        turn_seat = choose_winner(seats, std::min(seats_in_play(), SEAT_COUNT));
        if (story_mode && turn_seat == 0) run_score += story_chapter * 10000;
    }
    if (cursor_row == RESULT_SHOWN) result_wait();
}

static void run_phase() {
    switch (match_phase) {
    case 0: countdown_phase(); break;
    case 1: turn_setup_phase(); break;
    case 2: play_phase(); break;
    case 3: resolution_phase(); break;
    case 4: match_end_phase(); break;
    default: break;   // 5: only the fade-out runs
    }
}

void match_step() {
    if (key_pressed(KEY_ESC)) {
        scene = SCENE_PAUSE;
        pause_opened_this_frame = true;
    }
    // the caller enters with fade 0; nothing else leaves the match at 0
    if (fade == 0 && !fading_out) forget_earlier_match();
    // the fade-in stands still while the match fades out
    if (!fading_out && fade_in_step()) match_setup();
    bool left = fade_out_frame();

    set_draw_bright(fade, fade, fade);
    set_draw_blend(BLEND_NONE, fade);
    draw_board_layers();
    if (fade == 255) {
        if (story_mode && talk_step < TALK_PLAY)
            pre_match_talk_step();
        else
            run_phase();
    }
    advance_effects();
    draw_status_layers(fading_out || left);
    draw_top_effects();
}
