// SPDX-License-Identifier: GPL-3.0-or-later
// Every picture, sheet cell, sound and piece of music, held by handle for the
// whole run. Filled by the Loading scene one step a frame; -1 = not loaded.
#pragma once
#include <vector>

constexpr int LOADING_STEPS = 143;

struct Pictures {
    int load;
    int title, title2, title3;
    int bad[20], ed[40], talk[120], op[76];
    int baded, ed1, ed2, ed3, op1, op2, op3, op4, op5;
    int block[8], stone[8], item[8], bomb[8];
    int count[11];
    int border, start, finish, flame, flame2, flame3;
    int fire, leaf, neko, river_bottom, river_top, skip, sleep, luna, sol, meteo, star, zasiki;
    int win, lose;
    int chars[7], chars_back[7], chars_stand[7];
    int stage1, stage2, stage3;
    int name[6], menu[6], menu2[6], menu3[6], skill[60], staff[3], free[31], result[3];
    int game[11], musicroom[7], option[5], num[10], highscore[15], score[2], pause[3];
    int music[7];   // music0 .. music6 (6 is the placeholder)
    int p, window;
};

struct Sounds {
    int black, skill_border, ground, zasiki, magic, change, daidara, enter, elf;
    int mandra, ready, nekopan, select, river, charge, set, skill, star;
    int start, talk, time, up, water, damage, die, sleep, wind;
};

extern Pictures pic;
extern Sounds se;
extern int music[6];

// Pictures and a sound loaded after Loading, the first time a match needs
// them, so Loading keeps its steps and its length: the match's key rows at the
// foot of the screen, and what the assists draw and sound.
struct LateAssets {
    int keys[2];    // keys.png: the match's key rows
    int turn[15];   // turn.png: names under the turn clock (seats 0-3, computer seats 4-7, characters 8-14)
    int ring;       // ring.png: around the acting seat's card
    int plate;      // plate.png: under a piece count
    int refuse;     // se/refuse.ogg: a key heard and refused
};
extern LateAssets late;
// Loads them once (again after clear_asset_handles).
void load_late_assets();

constexpr int MUSIC_LOOP_MS[6] = {16857, 2880, 16000, 28346, 4828, 7059};

// The path of every file the asset table loads, each once, then the online
// game's own sheets: what two machines must share to play together.
std::vector<const char*> data_set_paths();

// Every handle -1 (the program's first state).
void clear_asset_handles();
// Performs loading step `step` (1..143); steps outside do nothing.
void perform_loading_step(int step);
// Handles that are -1 among those the steps up to `steps_done` filled.
int count_missing_assets(int steps_done);

// draw_number: a whole number right-aligned with the num sheet, units digit at (x, y).
void draw_number(int value, int x, int y);
