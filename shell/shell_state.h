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
};

extern int scene;
extern int scene_timer;     // frames since the scene or phase began
extern int frame_count;     // frames since start, never reset
extern int fade;            // 0..255 brightness of the scene
extern int fading_out;
extern int menu_index;

extern unsigned char key_state[256];
extern int key_hold[256];

// settings (config.dat)
extern int windowed;
extern int bgm_volume;
extern int se_volume;

// save.dat
extern int save_data[16];

extern int pause_choice;    // 0 resume, 1 back to the title; kept across pauses

// Start-up values of everything above (the program's first state).
void reset_shell_state();
