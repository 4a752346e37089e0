// SPDX-License-Identifier: GPL-3.0-or-later
// save.dat: sixteen little-endian 32-bit ints, story progress then the score table.
#include "menus/save_file.h"
#include "match/rules/match_model.h"
#include "platform/safe_file.h"
#include "shell/frame_loop.h"
#include "shell/online_rules.h"
#include "shell/shell_state.h"
#include <cstdio>
#include <cstring>
#include <string>

constexpr const char* SAVE_FILE_NAME = "save.dat";
constexpr int SAVE_ENTRIES = 16;
constexpr int SAVE_BYTES = SAVE_ENTRIES * 4;
constexpr int STORY_CHAPTERS = 6;

// A save.dat that exists but cannot be read may still hold the player's story
// and records (a passing disk error, rights changed by hand): storing the
// zeros the game starts from over it would lose them for good, so this run
// stores nothing at all.
static bool save_unreadable = false;
static bool storing_stopped = false;
static int own_save_data[SAVE_ENTRIES];

// The game logs nothing else; a save that cannot be read or written is the one
// thing a player must be able to find out about, so it gets one line on stderr.
static void report_save_problem(const char* what, const std::string& why) {
    fprintf(stderr, "velmora: %s %s (%s)\n", SAVE_FILE_NAME, what, why.c_str());
}

void load_save() {
    unsigned char bytes[SAVE_BYTES];
    std::string why;
    int got = read_small_file(SAVE_FILE_NAME, bytes, SAVE_BYTES, &why);
    memset(save_data, 0, sizeof save_data);
    save_unreadable = got == SMALL_FILE_UNREADABLE;
    if (save_unreadable) report_save_problem("cannot be read; nothing will be saved in this run", why);
    // a short file keeps the entries it covers whole; a longer one is read to 64 bytes
    for (int i = 0; i < got / 4; i++) {
        const unsigned char* b = bytes + 4 * i;
        save_data[i] = (int)((unsigned)b[0] | (unsigned)b[1] << 8 | (unsigned)b[2] << 16 | (unsigned)b[3] << 24);
    }
    // other screens pick pictures by the progress, so it must stay a chapter count
    if (save_data[0] < 0) save_data[0] = 0;
    if (save_data[0] > STORY_CHAPTERS) save_data[0] = STORY_CHAPTERS;
    memcpy(own_save_data, save_data, sizeof own_save_data);
}

static void store_table(const int* table) {
    unsigned char bytes[SAVE_BYTES];
    for (int i = 0; i < SAVE_ENTRIES; i++) {
        unsigned value = (unsigned)table[i];
        for (int k = 0; k < 4; k++) bytes[4 * i + k] = (unsigned char)(value >> (8 * k));
    }
    if (save_unreadable || storing_stopped) return;
    // replaced whole or not at all; when it cannot be written the game goes on
    // with the values in memory
    std::string why;
    if (!replace_file(SAVE_FILE_NAME, bytes, SAVE_BYTES, &why)) report_save_problem("cannot be written", why);
}

void store_save() {
    // offline, the save data in play is the machine's own
    if (!online_game()) memcpy(own_save_data, save_data, sizeof own_save_data);
    store_table(save_data);
}

void reset_save() {
    memset(save_data, 0, sizeof save_data);
    store_save();
}

void run_start() {
    run_score = 0;
    best_score = save_data[1];
}

// Only the top row is compared, so the table is a history of records,
// highest first; a higher score pushes every row down and the last is lost.
static void apply_score_rule(int* table, int score) {
    if (score <= table[1]) return;
    for (int i = SAVE_ENTRIES - 1; i >= 2; i--) table[i] = table[i - 1];
    table[1] = score;
}

void restore_own_save() { memcpy(save_data, own_save_data, sizeof own_save_data); }
void stop_storing_saves() { storing_stopped = true; }
void resume_storing_saves() { storing_stopped = false; }

// The machine's own save data with an online match's score applied, stored;
// the shared save data the match played on stays as it is.
static void store_own_match_result(int score) {
    apply_score_rule(own_save_data, score);
    store_table(own_save_data);
}

void match_end_update(int winner) {
    apply_score_rule(save_data, run_score);
    if (story_mode == 1 && winner == 0 && story_chapter > save_data[0]) save_data[0] = story_chapter;
    if (online_game()) when_confirmed(store_own_match_result, run_score);
    else store_save();
}
