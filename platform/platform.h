// SPDX-License-Identifier: GPL-3.0-or-later
// The game's only door to the machine: window, drawing, sound, keyboard,
// random numbers and the archive settings. Every operation keeps the name the
// game knows it by; nothing outside platform/ includes SDL, libpng or vorbis.
#pragma once
#include <string>

enum BlendMode {
    BLEND_NONE = 0,
    BLEND_ALPHA = 1,
    BLEND_ADD = 2,
    BLEND_MULTIPLY = 11,
};

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;

// life of the library
int platform_init();   // 0 ready, -1 failure
void platform_end();
int poll_window();     // -1 once the window was closed

// settings made before platform_init
void set_window_caption(const char* text);
void set_window_mode(int windowed);
void set_log_enabled(int flag);
void set_archive_extension(const char* ext);
void set_archive_enabled(int flag);
void set_archive_key(const char* key);
void set_window_icon(int id);

// frame
void clear_screen();
void flip_screen();
int read_key_states(unsigned char* buf);   // 256 bytes; -1 on failure

// Text input, for a field the player types into: the letters come by the
// keyboard's layout, as typed (Z, X and C too), not by their place. Off
// until started; read_text_input gives the UTF-8 text typed since it was last
// called (empty when off).
void start_text_input();
void stop_text_input();
std::string read_text_input();
bool text_input_started();

// drawing
void set_draw_blend(int mode, int param);
void set_draw_bright(int r, int g, int b);
void draw_picture(int x, int y, int handle, int trans);
void draw_picture_rotated(int x, int y, int cx, int cy, double scale, double angle,
                          int handle, int trans, int turn);
void picture_size(int handle, int* w, int* h);
int load_picture(const char* path, int flag);
int load_picture_sheet(const char* path, int count, int columns, int rows, int w, int h,
                       int* handles, int flag);

// sound
int load_sound(const char* path, int buffers, int flag);
void play_sound(int handle, int type, int flag);
void stop_sound(int handle);
void set_sound_loop_position(int ms, int handle);
void set_sound_volume(int volume, int handle);

// random numbers, the same sequence on every machine
void seed_random(int seed);
int get_random(int max);
// The generator's whole state: an online game saves it with the game's own
// and puts it back when it goes back to an earlier frame.
struct RandomState {
    unsigned int words[624];
    int next;
};
extern RandomState random_state;

// Frames an online game runs again draw nothing: with drawing off, clearing
// the screen and every draw do nothing (blend and brightness still change).
void set_drawing_enabled(int on);
// A pass of the loop without a new frame (an online game waiting for another
// machine): keep_screen remembers the frame as drawn, restore_screen puts it
// back (for what is drawn over it), show_waiting_screen shows the screen
// again, paced, in a window, and does nothing off-screen. 1 when it waited
// for the next frame's time.
void keep_screen();
void restore_screen();
int show_waiting_screen();
// What is drawn over a frame from outside the game leaves the draw state
// (blend, brightness) as the game left it.
void keep_draw_state();
void restore_draw_state();
// A hash of the data files named, read as loads read them (data.dat first,
// then the data folder): the same files give the same hash whatever holds
// them. False when none of them can be read.
bool hash_data_files(const char* const* paths, int count, unsigned long long& hash);
