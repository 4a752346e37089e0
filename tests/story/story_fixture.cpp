// SPDX-License-Identifier: GPL-3.0-or-later
#include "story_fixture.h"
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

static bool load_data_set() {
    static int loaded = -1;   // -1 not tried, 0 incomplete, 1 loaded
    if (loaded < 0) {
        if (platform_init() != 0) return (loaded = 0) == 1;
        clear_asset_handles();
        pic.load = load_picture("data\\img\\load.png", 0);
        // the last step reads save.dat, which the tests write themselves
        for (int step = 1; step < LOADING_STEPS; step++) perform_loading_step(step);
        loaded = count_missing_assets(LOADING_STEPS) == 0 ? 1 : 0;
    }
    return loaded == 1;
}

bool start_game(const std::string& name) {
    std::string dir = scratch_dir("story_" + name);
    add_data_folder(dir);
    if (chdir(dir.c_str()) != 0) abort();
    if (!load_data_set()) return false;
    reset_shell_state();
    reset_match_model();
    clear_effects();
    run_score = best_score = 0;
    memset(save_data, 0, sizeof save_data);
    last_sounds.clear();
    return true;
}

static void run_scene_step() {
    switch (scene) {
    case SCENE_TITLE: title_step(); break;
    case SCENE_STORY: story_step(); break;
    case SCENE_STAFF_ROLL: staff_roll_step(); break;
    default: break;
    }
}

void run_frame(std::initializer_list<int> keys) {
    memset(key_state, 0, sizeof key_state);
    for (int k : keys) key_state[k] = 1;
    update_key_hold();
    scene_timer++;
    frame_count++;
    sounds_started_clear();
    clear_screen();
    run_scene_step();
    if (scene == SCENE_MATCH) match_step();
    if (scene == SCENE_PAUSE) pause_step();
    last_sounds.clear();
    for (int i = 0; i < sounds_started_count(); i++) last_sounds.push_back(sounds_started_name(i));
}

void run_frames(int count) {
    for (int i = 0; i < count; i++) run_frame();
}

std::vector<std::string> frame_sounds() { return last_sounds; }

void enter_story_from_title() {
    scene = SCENE_TITLE;
    fade = 0;
    menu_index = 0;
    run_until([] { return fade == 255; }, 100);
    run_frame({KEY_Z});
    run_until([] { return scene != SCENE_TITLE; }, 100);
}

void enter_story_chapter(int chapter) {
    enter_story_from_title();
    run_until([] { return scene == SCENE_MATCH; }, 200, {KEY_LCTRL});
    story_chapter = chapter;
    seats[1].colour = CHAPTERS[chapter].colour;
    cpu_level = CHAPTERS[chapter].cpu_level;
}

void skip_to_countdown() {
    run_until([] { return fade == 255 && talk_step >= 100; }, 300, {KEY_LCTRL});
}

void show_result(int winner) {
    skip_to_countdown();
    match_phase = 4;
    scene_timer = 400;
    cursor_row = 9;
    turn_seat = winner;
}
