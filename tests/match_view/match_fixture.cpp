// SPDX-License-Identifier: GPL-3.0-or-later
#include "match_fixture.h"
#include "test_support.h"
#include "match/rules/match_model.h"
#include "match/view/effects.h"
#include "menus/save_file.h"
#include "shell/assets.h"
#include "shell/input.h"
#include "shell/scenes.h"
#include "shell/shell_state.h"
#include "platform/platform.h"
#include "platform/sound_log.h"
#include <cstring>
#include <unistd.h>

static std::vector<std::string> last_sounds;
static int data_loaded = -1;   // -1 not tried, 0 incomplete, 1 loaded

void reset_game(const std::string& name) {
    std::string dir = scratch_dir("match_view_" + name);
    add_data_folder(dir);
    if (chdir(dir.c_str()) != 0) abort();
    reset_shell_state();
    // handles left at 0 would all name the first picture loaded
    if (data_loaded != 1) clear_asset_handles();
    reset_match_model();
    clear_effects();
    run_score = best_score = 0;
    sounds_started_clear();
    last_sounds.clear();
}

bool load_data_set() {
    int& loaded = data_loaded;
    if (loaded < 0) {
        static bool platform_ready = false;
        if (!platform_ready) platform_ready = platform_init() == 0;
        clear_asset_handles();
        pic.load = load_picture("data\\img\\load.png", 0);
        // the last step reads save.dat, which the tests set up themselves
        for (int step = 1; step < LOADING_STEPS; step++) perform_loading_step(step);
        loaded = count_missing_assets(LOADING_STEPS) == 0 ? 1 : 0;
    }
    return loaded == 1;
}

static void starting_seats(int humans, int cpus) {
    human_count = humans;
    cpu_count = cpus;
    for (int s = 0; s < SEAT_COUNT; s++) {
        seats[s] = SeatRecord{};
        seats[s].is_cpu = s < humans ? 0 : 1;
        seats[s].colour = s + 1;
        seats[s].hp = 100;
    }
    for (auto& column : board)
        for (int& v : column) v = EMPTY_CELL;
}

void enter_free_battle(int humans, int cpus) {
    starting_seats(humans, cpus);
    int n = humans + cpus;
    if (n == 2) {
        set_two_seat_centre();
    } else {
        board[3][3] = 4;
        board[4][3] = 5;
        board[3][4] = 6;
        if (n == 4) board[4][4] = 7;
    }
    story_mode = 0;
    stage = 0;
    match_music = 1;
    scene = SCENE_MATCH;
    fade = 0;
    fading_out = 0;
    menu_index = 0;
}

void enter_story_chapter(int chapter) {
    starting_seats(1, 1);
    set_two_seat_centre();
    seats[1].colour = CHAPTERS[chapter].colour;
    cpu_level = CHAPTERS[chapter].cpu_level;
    story_mode = 1;
    story_chapter = chapter;
    scene = SCENE_MATCH;
    fade = 0;
    fading_out = 0;
    menu_index = 0;
}

void run_frame(std::initializer_list<int> keys) {
    memset(key_state, 0, sizeof key_state);
    for (int k : keys) key_state[k] = 1;
    update_key_hold();
    scene_timer++;
    frame_count++;
    sounds_started_clear();
    clear_screen();
    if (scene == SCENE_MATCH) match_step();
    if (scene == SCENE_PAUSE) pause_step();
    last_sounds.clear();
    for (int i = 0; i < sounds_started_count(); i++) last_sounds.push_back(sounds_started_name(i));
}

void run_frames(int count) {
    for (int i = 0; i < count; i++) run_frame();
}

std::vector<std::string> frame_sounds() { return last_sounds; }

void run_until_set_up() {
    while (fade < 255) run_frame();
}

void skip_story_talk() {
    if (!story_mode) return;
    int end = match_phase == 4 ? 200 : 100;   // after the result, or before the countdown
    for (int f = 0; f < 200 && talk_step < end; f++) run_frame({KEY_LCTRL});
}
