// SPDX-License-Identifier: GPL-3.0-or-later
// The program's spine: start-up, one pass of the loop per frame, shutdown.
#include "shell/frame_loop.h"
#include "shell/assets.h"
#include "shell/input.h"
#include "shell/scenes.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "match/rules/match_model.h"
#include "match/view/effects.h"
#include "platform/platform.h"

void (*after_frame_hook)() = nullptr;
bool (*keys_read_hook)(unsigned char* keys) = nullptr;
void (*game_started_hook)() = nullptr;
bool (*frame_pass_hook)() = nullptr;
void (*frame_overlay_hook)() = nullptr;
void (*defer_hook)(void (*action)(int), int value) = nullptr;

void when_confirmed(void (*action)(int), int value) {
    if (defer_hook) defer_hook(action, value);
    else action(value);
}

static void run_scene_step() {
    switch (scene) {
    case SCENE_LOADING: loading_step(); break;
    case SCENE_TITLE: title_step(); break;
    case SCENE_STORY: story_step(); break;
    case SCENE_FREE_BATTLE: free_battle_step(); break;
    case SCENE_RECORDS: records_step(); break;
    case SCENE_MUSIC_ROOM: music_room_step(); break;
    case SCENE_OPTIONS: options_step(); break;
    case SCENE_EXIT: break;
    case SCENE_HIGH_SCORES: high_scores_step(); break;
    case SCENE_STAFF_ROLL: staff_roll_step(); break;
    case SCENE_ONLINE: online_scene_step(); break;
    default: break;
    }
}

void step_frame() {
    update_key_hold();
    scene_timer++;
    frame_count++;
    clear_screen();
    run_scene_step();
    // a step that starts a match or pauses it has the next step run in the same frame
    if (scene == SCENE_MATCH) match_step();
    if (scene == SCENE_PAUSE) pause_step();
}

// One frame; false when the loop is to end before the scene steps.
static bool run_frame() {
    if (frame_pass_hook) return frame_pass_hook();
    if (read_player_keys(key_state) == -1) return false;
    if (keys_read_hook && !keys_read_hook(key_state)) return false;
    if (scene == SCENE_EXIT) return false;
    if (alt_f4_down()) return false;
    step_frame();
    if (after_frame_hook) after_frame_hook();
    if (frame_overlay_hook) frame_overlay_hook();
    flip_screen();
    return true;
}

void switch_on_data_archive() {
    set_archive_extension("dat");
    set_archive_enabled(1);
    set_archive_key(VELMORA_ARCHIVE_KEY);
}

int game_begin() {
    reset_shell_state();
    clear_asset_handles();
    reset_match_model();
    clear_effects();
    read_settings();
    if (windowed != 0) {
        set_window_caption("Velmora");
        set_window_mode(1);
    }
    set_log_enabled(0);
    switch_on_data_archive();
    set_window_icon(101);
    if (platform_init() == -1) return -1;
    if (game_started_hook) game_started_hook();
    pic.load = load_picture("data\\img\\load.png", 0);
    return 0;
}

bool game_run_frame() { return poll_window() != -1 && run_frame(); }

void game_finish() { platform_end(); }

int game_main() {
    if (game_begin() == -1) return -1;
    while (game_run_frame()) {
    }
    game_finish();
    return 0;
}
