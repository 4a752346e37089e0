// SPDX-License-Identifier: GPL-3.0-or-later
// Shell variables every scene shares; defined once in shell_state.cpp.
#pragma once

enum Scene {
    SCENE_LOADING = 0,
    SCENE_TITLE = 1,
    SCENE_STORY = 2,
    SCENE_FREE_BATTLE = 3,
    SCENE_RECORDS = 4,
    SCENE_MUSIC_ROOM = 5,
    SCENE_OPTIONS = 6,
    SCENE_EXIT = 7,
    SCENE_HIGH_SCORES = 8,
    SCENE_STAFF_ROLL = 9,
    SCENE_MATCH = 10,
    SCENE_PAUSE = 11,
    SCENE_ONLINE = 12,   // host, join or watch an online game (O on the Title)
};

// What a frame's step may change in the shell. Kept in one record so that an
// online game can save it and go back to it in one copy (shell/game_state).
struct ShellState {
    int scene;
    int scene_timer;     // frames since the scene or phase began
    int frame_count;     // frames since start, never reset
    int fade;            // 0..255 brightness of the scene
    int fading_out;
    int menu_index;
    int pause_choice;    // 0 resume, 1 back to the title; kept across pauses
    int save_data[16];   // save.dat
    int key_hold[256];
    unsigned char key_state[256];
};
extern ShellState shell_state;

// The names every scene uses, bound to the record's fields.
inline constexpr int& scene = shell_state.scene;
inline constexpr int& scene_timer = shell_state.scene_timer;
inline constexpr int& frame_count = shell_state.frame_count;
inline constexpr int& fade = shell_state.fade;
inline constexpr int& fading_out = shell_state.fading_out;
inline constexpr int& menu_index = shell_state.menu_index;
inline constexpr int& pause_choice = shell_state.pause_choice;
inline constexpr int (&save_data)[16] = shell_state.save_data;
inline constexpr unsigned char (&key_state)[256] = shell_state.key_state;
inline constexpr int (&key_hold)[256] = shell_state.key_hold;

// settings (config.dat): each machine's own, never part of a shared game
extern int windowed;
extern int bgm_volume;
extern int se_volume;

// Start-up values of everything above (the program's first state).
void reset_shell_state();
