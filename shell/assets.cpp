// SPDX-License-Identifier: GPL-3.0-or-later
// The asset table: one Loading step a frame, in this order, never reordered.
#include "shell/assets.h"
#include "shell/fade.h"
#include "shell/shell_state.h"
#include "menus/save_file.h"
#include "platform/platform.h"
#include <cstring>

// Filled by the steps below and emptied by clear_asset_handles. Every field is an int handle,
// which clear_asset_handles relies on when it sets each byte.
Pictures pic;
Sounds se;
// One sound handle for each music piece 0..5, filled by the MUSIC_FILE steps. It is distinct from
// pic.music, which holds the pictures music0..music6.
int music[6];
LateAssets late;
// Guards load_late_assets so the late files load once; clear_asset_handles clears it again.
static bool late_loaded = false;

// SOUND_VOLUME, MUSIC_LOOP and MUSIC_VOLUME change a handle that is already loaded; the other
// kinds load something.
enum StepKind { PICTURE, SHEET, SOUND, SOUND_VOLUME, MUSIC_FILE, MUSIC_LOOP, MUSIC_VOLUME, SAVE_FILE };

// One row of the loading table: which frame's step it belongs to, what to do, and where the handle
// or handles go.
struct AssetStep {
    int step;
    StepKind kind;
    const char* path;
    // Points into pic, se or music: at one int, or at the first of count cells for a sheet.
    int* handles;
    int count, columns, rows, cell_w, cell_h;   // sheets; count is the piece for music rows
};

#define PICTURE_STEP(n, file, field) {n, PICTURE, "data\\img\\" file, &pic.field, 1, 0, 0, 0, 0}
#define SHEET_STEP(n, file, field, count, cols, rows, w, h) \
    {n, SHEET, "data\\img\\" file, pic.field, count, cols, rows, w, h}
#define SOUND_STEP(n, name) {n, SOUND, "data\\se\\" #name ".ogg", &se.name, 1, 0, 0, 0, 0}
#define VOLUME_STEP(n, name) {n, SOUND_VOLUME, nullptr, &se.name, 1, 0, 0, 0, 0}
// Three steps per piece, in this order: load the file, set its loop point from
// MUSIC_LOOP_MS[piece], then set its volume. The later two act on the handle the first one filled,
// so they must come after it.
#define MUSIC_STEPS(n, piece)                                                   \
    {n, MUSIC_FILE, "data\\bgm\\bgm" #piece ".ogg", &music[piece], piece, 0, 0, 0, 0}, \
    {n + 1, MUSIC_LOOP, nullptr, &music[piece], piece, 0, 0, 0, 0},               \
    {n + 2, MUSIC_VOLUME, nullptr, &music[piece], piece, 0, 0, 0, 0}

// Steps run in ascending order, one per frame. Two rows may share a number (62, 70), and then both
// run in that frame. count_missing_assets stops at the first row past its limit, so the rows must
// stay sorted by step. The volume steps 98..124 use handles that the sound steps 71..97 filled
// earlier.
static const AssetStep ASSET_STEPS[] = {
    PICTURE_STEP(1, "title.png", title),
    PICTURE_STEP(2, "title2.png", title2),
    PICTURE_STEP(3, "title3.png", title3),
    SHEET_STEP(4, "bad.png", bad, 20, 1, 20, 400, 25),
    SHEET_STEP(5, "ed.png", ed, 40, 1, 40, 400, 25),
    SHEET_STEP(6, "talk.png", talk, 120, 1, 120, 400, 25),
    SHEET_STEP(7, "op.png", op, 76, 1, 76, 400, 25),
    PICTURE_STEP(8, "baded.png", baded),
    PICTURE_STEP(9, "ed1.png", ed1),
    PICTURE_STEP(10, "ed2.png", ed2),
    PICTURE_STEP(11, "ed3.png", ed3),
    PICTURE_STEP(12, "op1.png", op1),
    PICTURE_STEP(13, "op2.png", op2),
    PICTURE_STEP(14, "op3.png", op3),
    PICTURE_STEP(15, "op4.png", op4),
    PICTURE_STEP(16, "op5.png", op5),
    SHEET_STEP(17, "block.png", block, 8, 8, 1, 32, 32),
    SHEET_STEP(18, "stone.png", stone, 8, 8, 1, 32, 32),
    SHEET_STEP(19, "item.png", item, 8, 8, 1, 16, 16),
    SHEET_STEP(20, "bomb.png", bomb, 8, 8, 1, 100, 100),
    // one cell of a wrong grid; step 61 loads the sheet properly into the same handles
    SHEET_STEP(21, "count.png", count, 1, 11, 1, 36, 25),
    PICTURE_STEP(22, "border.png", border),
    PICTURE_STEP(23, "start.png", start),
    PICTURE_STEP(24, "finish.png", finish),
    PICTURE_STEP(25, "flame.png", flame),
    PICTURE_STEP(26, "flame2.png", flame2),
    PICTURE_STEP(27, "flame3.png", flame3),
    PICTURE_STEP(28, "fire.png", fire),
    PICTURE_STEP(29, "leaf.png", leaf),
    PICTURE_STEP(30, "neko.png", neko),
    PICTURE_STEP(31, "river_bottom.png", river_bottom),
    PICTURE_STEP(32, "river_top.png", river_top),
    PICTURE_STEP(33, "skip.png", skip),
    PICTURE_STEP(34, "sleep.png", sleep),
    PICTURE_STEP(35, "luna.png", luna),
    PICTURE_STEP(36, "sol.png", sol),
    PICTURE_STEP(37, "meteo.png", meteo),
    PICTURE_STEP(38, "star.png", star),
    PICTURE_STEP(39, "zasiki.png", zasiki),
    PICTURE_STEP(40, "win.png", win),
    PICTURE_STEP(41, "lose.png", lose),
    SHEET_STEP(42, "chars.png", chars, 7, 7, 1, 100, 150),
    SHEET_STEP(43, "chars_back.png", chars_back, 7, 7, 1, 566, 566),
    SHEET_STEP(44, "chars_stand.png", chars_stand, 7, 7, 1, 300, 500),
    PICTURE_STEP(45, "stage1.png", stage1),
    PICTURE_STEP(46, "stage2.png", stage2),
    PICTURE_STEP(47, "stage3.png", stage3),
    SHEET_STEP(48, "name.png", name, 6, 1, 6, 400, 95),
    SHEET_STEP(49, "menu.png", menu, 6, 1, 6, 280, 44),
    SHEET_STEP(50, "menu2.png", menu2, 6, 1, 6, 240, 28),
    SHEET_STEP(51, "menu3.png", menu3, 6, 1, 6, 280, 44),
    SHEET_STEP(52, "skill.png", skill, 60, 1, 60, 400, 28),
    SHEET_STEP(53, "staff.png", staff, 3, 1, 3, 400, 35),
    SHEET_STEP(54, "free.png", free, 31, 1, 31, 400, 25),
    SHEET_STEP(55, "result.png", result, 3, 1, 3, 385, 35),
    SHEET_STEP(56, "game.png", game, 11, 1, 11, 100, 25),
    SHEET_STEP(57, "musicroom.png", musicroom, 7, 1, 7, 300, 22),
    SHEET_STEP(58, "option.png", option, 5, 1, 5, 150, 25),
    SHEET_STEP(59, "num.png", num, 10, 10, 1, 14, 28),
    SHEET_STEP(60, "highscore.png", highscore, 15, 1, 15, 55, 25),
    SHEET_STEP(61, "count.png", count, 11, 1, 11, 36, 25),
    SHEET_STEP(62, "score.png", score, 2, 1, 2, 96, 24),
    SHEET_STEP(62, "pause.png", pause, 3, 1, 3, 80, 34),
    PICTURE_STEP(63, "music0.png", music[0]),
    PICTURE_STEP(64, "music1.png", music[1]),
    PICTURE_STEP(65, "music2.png", music[2]),
    PICTURE_STEP(66, "music3.png", music[3]),
    PICTURE_STEP(67, "music4.png", music[4]),
    PICTURE_STEP(68, "music5.png", music[5]),
    PICTURE_STEP(69, "music6.png", music[6]),
    PICTURE_STEP(70, "p.png", p),
    PICTURE_STEP(70, "window.png", window),

    SOUND_STEP(71, black), SOUND_STEP(72, skill_border), SOUND_STEP(73, ground),
    SOUND_STEP(74, zasiki), SOUND_STEP(75, magic), SOUND_STEP(76, change),
    SOUND_STEP(77, daidara), SOUND_STEP(78, enter), SOUND_STEP(79, elf),
    SOUND_STEP(80, mandra), SOUND_STEP(81, ready), SOUND_STEP(82, nekopan),
    SOUND_STEP(83, select), SOUND_STEP(84, river), SOUND_STEP(85, charge),
    SOUND_STEP(86, set), SOUND_STEP(87, skill), SOUND_STEP(88, star),
    SOUND_STEP(89, start), SOUND_STEP(90, talk), SOUND_STEP(91, time),
    SOUND_STEP(92, up), SOUND_STEP(93, water), SOUND_STEP(94, damage),
    SOUND_STEP(95, die), SOUND_STEP(96, sleep), SOUND_STEP(97, wind),

    VOLUME_STEP(98, black), VOLUME_STEP(99, change), VOLUME_STEP(100, charge),
    VOLUME_STEP(101, daidara), VOLUME_STEP(102, elf), VOLUME_STEP(103, enter),
    VOLUME_STEP(104, mandra), VOLUME_STEP(105, sleep), VOLUME_STEP(106, ground),
    VOLUME_STEP(107, damage), VOLUME_STEP(108, nekopan), VOLUME_STEP(109, up),
    VOLUME_STEP(110, water), VOLUME_STEP(111, time), VOLUME_STEP(112, zasiki),
    VOLUME_STEP(113, wind), VOLUME_STEP(114, talk), VOLUME_STEP(115, select),
    VOLUME_STEP(116, magic), VOLUME_STEP(117, skill_border), VOLUME_STEP(118, star),
    VOLUME_STEP(119, start), VOLUME_STEP(120, die), VOLUME_STEP(121, ready),
    VOLUME_STEP(122, river), VOLUME_STEP(123, set), VOLUME_STEP(124, skill),

    MUSIC_STEPS(125, 0), MUSIC_STEPS(128, 1), MUSIC_STEPS(131, 2),
    MUSIC_STEPS(134, 3), MUSIC_STEPS(137, 4), MUSIC_STEPS(140, 5),

    {143, SAVE_FILE, nullptr, nullptr, 0, 0, 0, 0, 0},
};

std::vector<const char*> data_set_paths() {
    std::vector<const char*> paths = {"data\\img\\load.png", "data\\img\\icon.png"};
    // Rows without a path (volumes, loop points, the save file) add nothing. A repeated path such
    // as count.png, used by steps 21 and 61, is listed once.
    for (const AssetStep& step : ASSET_STEPS) {
        if (!step.path) continue;
        bool seen = false;
        for (const char* p : paths) seen = seen || strcmp(p, step.path) == 0;
        if (!seen) paths.push_back(step.path);
    }
    // These are appended after the table and are not part of the duplicate scan.
    paths.push_back("data\\img\\online.png");
    paths.push_back("data\\img\\glyphs.png");
    return paths;
}

void clear_asset_handles() {
    // Setting every byte to 0xff makes each int -1 in two's complement. This holds because
    // Pictures, Sounds and LateAssets contain only ints.
    memset(&pic, 0xff, sizeof pic);   // every int -1
    memset(&se, 0xff, sizeof se);
    for (int& m : music) m = -1;
    memset(&late, 0xff, sizeof late);
    late_loaded = false;
}

void load_late_assets() {
    if (late_loaded) return;
    // Set before loading, so a file that fails is not tried again until clear_asset_handles resets
    // the flag.
    late_loaded = true;
    load_picture_sheet("data\\img\\keys.png", 2, 1, 2, 400, 18, late.keys, 0);
    load_picture_sheet("data\\img\\turn.png", 15, 1, 15, 100, 14, late.turn, 0);
    late.ring = load_picture("data\\img\\ring.png", 0);
    late.plate = load_picture("data\\img\\plate.png", 0);
    late.refuse = load_sound("data\\se\\refuse.ogg", 3, -1);
}

// Performs one row. SOUND and MUSIC_FILE load the same way. The volume rows read se_volume or
// bgm_volume at the moment they run, and SAVE_FILE fills no handle.
static void perform(const AssetStep& s) {
    switch (s.kind) {
    case PICTURE: *s.handles = load_picture(s.path, 0); break;
    case SHEET: load_picture_sheet(s.path, s.count, s.columns, s.rows, s.cell_w, s.cell_h, s.handles, 0); break;
    case SOUND:
    case MUSIC_FILE: *s.handles = load_sound(s.path, 3, -1); break;
    case SOUND_VOLUME: set_sound_volume(volume_of(se_volume), *s.handles); break;
    case MUSIC_LOOP: set_sound_loop_position(MUSIC_LOOP_MS[s.count], *s.handles); break;
    case MUSIC_VOLUME: set_sound_volume(volume_of(bgm_volume), *s.handles); break;
    case SAVE_FILE: load_save(); break;
    }
}

// Scans the whole table for rows with this step number. A step shared by two rows runs both, and a
// step that no row has does nothing.
void perform_loading_step(int step) {
    for (const AssetStep& s : ASSET_STEPS)
        if (s.step == step) perform(s);
}

int count_missing_assets(int steps_done) {
    // No row here fills the load picture, but it is counted at every steps_done, even 0.
    int missing = pic.load < 0 ? 1 : 0;
    for (const AssetStep& s : ASSET_STEPS) {
        // With steps_done at 20, rows 1..20 are checked and the scan stops at the row for step 21.
        if (s.step > steps_done) break;
        bool loads = s.kind == PICTURE || s.kind == SHEET || s.kind == SOUND || s.kind == MUSIC_FILE;
        // the count sheet's first pass is superseded once step 61 has run
        if (!loads || (s.step == 21 && steps_done >= 61)) continue;
        // A sheet is counted cell by cell: a missing 20-cell bad.png adds 20, while a missing
        // picture or sound adds 1.
        int handles = s.kind == SHEET ? s.count : 1;
        for (int i = 0; i < handles; i++)
            if (s.handles[i] < 0) missing++;
    }
    return missing;
}

void draw_number(int value, int x, int y) {
    // Zero and negative values draw a single 0.
    if (value < 1) {
        draw_picture(x, y, pic.num[0], 1);
        return;
    }
    // Digits are drawn right to left, 15 pixels apart: 305 draws 5 at x, 0 at x-15 and 3 at x-30.
    for (int k = 0; value > 0; k++, value /= 10)
        draw_picture(x - 15 * k, y, pic.num[value % 10], 1);
}
