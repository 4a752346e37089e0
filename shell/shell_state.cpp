#include "shell/shell_state.h"
#include <cstring>

int scene = SCENE_LOADING;
int scene_timer = 0;
int frame_count = 0;
int fade = 255;
int fading_out = 0;
int menu_index = 0;
unsigned char key_state[256];
int key_hold[256];
int windowed = 0;
int bgm_volume = 40;
int se_volume = 60;
int save_data[16];
int pause_choice = 0;

void reset_shell_state() {
    scene = SCENE_LOADING;
    scene_timer = 0;
    frame_count = 0;
    fade = 255;
    fading_out = 0;
    menu_index = 0;
    memset(key_state, 0, sizeof key_state);
    memset(key_hold, 0, sizeof key_hold);
    memset(save_data, 0, sizeof save_data);
    pause_choice = 0;
}
