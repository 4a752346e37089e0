// SPDX-License-Identifier: GPL-3.0-or-later
// The picture half of the generator: every file of data/img, its exact size
// and how its pixels are stored. docs/data-set.md lists the same table with
// each picture's use.
#include "tools/datagen/datagen.h"
#include "tools/datagen/pictures/picture_set.h"
#include "tools/datagen/pictures/text_render.h"
#include <cstdio>
#include <cerrno>
#include <sys/stat.h>

struct PictureFile {
    const char* stem;
    int width, height;   // whole file: sheets are columns x rows of their cells
    Store store;
    DrawFn draw;
};

static void op_sheet(Canvas& c, const Words& w) { draw_text_sheet(c, w, "op"); }
static void bad_sheet(Canvas& c, const Words& w) { draw_text_sheet(c, w, "bad"); }
static void ed_sheet(Canvas& c, const Words& w) { draw_text_sheet(c, w, "ed"); }
static void talk_sheet(Canvas& c, const Words& w) { draw_text_sheet(c, w, "talk"); }
static void menu_sheet(Canvas& c, const Words& w) { draw_text_sheet(c, w, "menu"); }
static void menu2_sheet(Canvas& c, const Words& w) { draw_text_sheet(c, w, "menu2"); }
static void menu3_sheet(Canvas& c, const Words& w) { draw_text_sheet(c, w, "menu3"); }
static void staff_sheet(Canvas& c, const Words& w) { draw_text_sheet(c, w, "staff"); }
static void free_sheet(Canvas& c, const Words& w) { draw_text_sheet(c, w, "free"); }
static void result_sheet(Canvas& c, const Words& w) { draw_text_sheet(c, w, "result"); }
static void musicroom_sheet(Canvas& c, const Words& w) { draw_text_sheet(c, w, "musicroom"); }
static void option_sheet(Canvas& c, const Words& w) { draw_text_sheet(c, w, "option"); }
static void highscore_sheet(Canvas& c, const Words& w) { draw_text_sheet(c, w, "highscore"); }
static void score_sheet(Canvas& c, const Words& w) { draw_text_sheet(c, w, "score"); }
static void pause_sheet(Canvas& c, const Words& w) { draw_text_sheet(c, w, "pause"); }

// The skill keys above the board, on both sides of the turn clock's box
// (x 150 to 250 of the stage: the count at its top, the acting seat's name
// under it), clear of the board's ring (from y 40); below the ring the skill
// box's line (y 372 to 400) lies on a calm dark ground.
static void stage_with_hints(Canvas& c, const Words& w, int stage) {
    draw_stage(c, stage);
    draw_key_hints(c, w, 6, 2, HintBox{2, 3, 144, 44, 16, 2, 12});
    draw_key_hints(c, w, 8, 2, HintBox{254, 3, 144, 70, 16, 2, 12});
    dark_plate(c.cr, 150, 1, 100, 38, 7);
    cairo_pattern_t* ground = cairo_pattern_create_linear(0, 362, 0, 374);
    cairo_pattern_add_color_stop_rgba(ground, 0, ink::night.r, ink::night.g, ink::night.b, 0.0);
    cairo_pattern_add_color_stop_rgba(ground, 1, ink::night.r, ink::night.g, ink::night.b, 0.82);
    cairo_set_source(c.cr, ground);
    cairo_rectangle(c.cr, 0, 362, 400, 38);
    cairo_fill(c.cr);
    cairo_pattern_destroy(ground);
}
static void stage1(Canvas& c, const Words& w) { stage_with_hints(c, w, 1); }
static void stage2(Canvas& c, const Words& w) { stage_with_hints(c, w, 2); }
static void stage3(Canvas& c, const Words& w) { stage_with_hints(c, w, 3); }
static void op1(Canvas& c, const Words&) { draw_story_page(c, "op1"); }
static void op2(Canvas& c, const Words&) { draw_story_page(c, "op2"); }
static void op3(Canvas& c, const Words&) { draw_story_page(c, "op3"); }
static void op4(Canvas& c, const Words&) { draw_story_page(c, "op4"); }
static void op5(Canvas& c, const Words&) { draw_story_page(c, "op5"); }
static void baded(Canvas& c, const Words&) { draw_story_page(c, "baded"); }
static void ed1(Canvas& c, const Words&) { draw_story_page(c, "ed1"); }
static void ed2(Canvas& c, const Words&) { draw_story_page(c, "ed2"); }
static void ed3(Canvas& c, const Words&) { draw_story_page(c, "ed3"); }
static void music0(Canvas& c, const Words&) { draw_music_picture(c, 0); }
static void music1(Canvas& c, const Words&) { draw_music_picture(c, 1); }
static void music2(Canvas& c, const Words&) { draw_music_picture(c, 2); }
static void music3(Canvas& c, const Words&) { draw_music_picture(c, 3); }
static void music4(Canvas& c, const Words&) { draw_music_picture(c, 4); }
static void music5(Canvas& c, const Words&) { draw_music_picture(c, 5); }
static void music6(Canvas& c, const Words&) { draw_music_picture(c, 6); }

// Stores: Opaque for what is drawn without transparency (and for the text
// that is added onto the screen, light on black), Additive for glows that are
// added, Alpha for everything laid over something else.
static const PictureFile PICTURE_FILES[] = {
    {"load", 160, 24, Store::Alpha, draw_loading},
    {"icon", 64, 64, Store::Alpha, draw_icon},
    {"title", 640, 480, Store::Opaque, draw_title},
    {"title2", 640, 480, Store::Opaque, draw_title_night},
    {"title3", 400, 120, Store::Alpha, draw_logo},
    {"bad", 400, 20 * 25, Store::Opaque, bad_sheet},
    {"ed", 400, 40 * 25, Store::Opaque, ed_sheet},
    {"talk", 400, 120 * 25, Store::Opaque, talk_sheet},
    {"op", 400, 76 * 25, Store::Opaque, op_sheet},
    {"baded", 400, 400, Store::Opaque, baded},
    {"ed1", 400, 400, Store::Opaque, ed1},
    {"ed2", 400, 400, Store::Opaque, ed2},
    {"ed3", 400, 400, Store::Opaque, ed3},
    {"op1", 400, 400, Store::Opaque, op1},
    {"op2", 400, 400, Store::Opaque, op2},
    {"op3", 400, 400, Store::Opaque, op3},
    {"op4", 400, 400, Store::Opaque, op4},
    {"op5", 400, 400, Store::Opaque, op5},
    {"block", 8 * 32, 32, Store::Opaque, draw_blocks},
    {"stone", 8 * 32, 32, Store::Alpha, draw_stones},
    {"item", 8 * 16, 16, Store::Alpha, draw_items},
    {"bomb", 8 * 100, 100, Store::Additive, draw_bursts},
    {"count", 36, 11 * 25, Store::Alpha, draw_countdown},
    {"border", 320, 320, Store::Opaque, draw_border},
    {"start", 400, 100, Store::Alpha, draw_start},
    {"finish", 400, 100, Store::Alpha, draw_finish},
    {"flame", 640, 480, Store::Alpha, draw_match_frame},
    {"flame2", 640, 480, Store::Alpha, draw_roll_frame},
    {"flame3", 640, 480, Store::Opaque, draw_menu_frame},
    {"fire", 400, 240, Store::Opaque, draw_fire},
    {"leaf", 32, 32, Store::Alpha, draw_leaf},
    {"neko", 40, 40, Store::Alpha, draw_cursor_paw},
    {"river_bottom", 400, 400, Store::Opaque, draw_river_bottom},
    {"river_top", 400, 160, Store::Opaque, draw_river_top},
    {"skip", 90, 90, Store::Alpha, draw_skip},
    {"sleep", 48, 48, Store::Alpha, draw_sleep},
    {"luna", 400, 400, Store::Additive, draw_moon_body},
    {"sol", 400, 400, Store::Additive, draw_sun_body},
    {"meteo", 400, 400, Store::Additive, draw_meteor_body},
    {"star", 64, 64, Store::Additive, draw_falling_star},
    {"zasiki", 200, 200, Store::Alpha, draw_house_spirit},
    {"win", 200, 200, Store::Alpha, draw_win},
    {"lose", 200, 200, Store::Alpha, draw_lose},
    {"chars", 7 * 100, 150, Store::Alpha, draw_portraits},
    {"chars_back", 7 * 566, 566, Store::Opaque, draw_backdrops},
    {"chars_stand", 7 * 300, 500, Store::Alpha, draw_standing},
    {"stage1", 400, 400, Store::Opaque, stage1},
    {"stage2", 400, 400, Store::Opaque, stage2},
    {"stage3", 400, 400, Store::Opaque, stage3},
    {"name", 400, 6 * 95, Store::Alpha, draw_name_plates},
    {"menu", 280, 6 * 44, Store::Alpha, menu_sheet},
    {"menu2", 240, 6 * 28, Store::Alpha, menu2_sheet},
    {"menu3", 280, 6 * 44, Store::Alpha, menu3_sheet},
    {"skill", 400, 60 * 28, Store::Alpha, draw_skill_sheet},
    {"staff", 400, 3 * 35, Store::Alpha, staff_sheet},
    {"free", 400, 31 * 25, Store::Alpha, free_sheet},
    {"result", 385, 3 * 35, Store::Alpha, result_sheet},
    {"game", 100, 11 * 25, Store::Alpha, draw_game_labels},
    {"musicroom", 300, 7 * 22, Store::Alpha, musicroom_sheet},
    {"option", 150, 5 * 25, Store::Alpha, option_sheet},
    {"num", 10 * 14, 28, Store::Alpha, draw_digits},
    {"highscore", 55, 15 * 25, Store::Alpha, highscore_sheet},
    {"score", 96, 2 * 24, Store::Alpha, score_sheet},
    {"pause", 80, 3 * 34, Store::Alpha, pause_sheet},
    {"music0", 300, 300, Store::Opaque, music0},
    {"music1", 300, 300, Store::Opaque, music1},
    {"music2", 300, 300, Store::Opaque, music2},
    {"music3", 300, 300, Store::Opaque, music3},
    {"music4", 300, 300, Store::Opaque, music4},
    {"music5", 300, 300, Store::Opaque, music5},
    {"music6", 300, 300, Store::Opaque, music6},
    {"p", 14, 28, Store::Alpha, draw_percent},
    {"window", 400, 100, Store::Opaque, draw_talk_window},
    {"online", 320, 22 * 20, Store::Alpha, draw_online_sheet},
    {"glyphs", 16 * 10, 6 * 20, Store::Alpha, draw_glyph_sheet},
    {"keys", 400, 2 * 18, Store::Alpha, draw_match_key_rows},
    {"turn", 100, 15 * 14, Store::Alpha, draw_turn_names},
    {"ring", 116, 166, Store::Alpha, draw_acting_ring},
    {"plate", 58, 26, Store::Alpha, draw_count_plate},
    {"onlinemenu", 400, 25 * 30, Store::Alpha, draw_online_menu_sheet},
};

static bool make_folder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
    fprintf(stderr, "velmora-datagen: cannot create %s\n", path.c_str());
    return false;
}

bool generate_pictures(const std::string& text_dir, const std::string& out_dir) {
    Words words;
    if (!load_words(text_dir, words)) return false;
    if (!init_fonts()) return false;
    if (!make_folder(out_dir) || !make_folder(out_dir + "/img")) return false;
    set_picture_folder(out_dir + "/img");
    for (const PictureFile& f : PICTURE_FILES) {
        Canvas c = new_canvas(f.width, f.height);
        f.draw(c, words);
        bool saved = save_picture(c, f.stem, f.store);
        free_canvas(c);
        if (!saved) return false;
    }
    return true;
}
