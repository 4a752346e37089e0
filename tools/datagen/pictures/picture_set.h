// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of the data set and the drawing functions that make them,
// grouped by the file that holds them.
#pragma once
#include "tools/datagen/pictures/draw_common.h"
#include <map>
#include <string>
#include <vector>

// Every line of the text files, by file stem ("talk", "skill", ...).
struct Words {
    std::map<std::string, std::vector<std::string>> files;
    const std::string& line(const char* stem, int index) const;
    const std::vector<std::string>& lines(const char* stem) const;
};
// Reads every text file the pictures need from `dir`, checking that each has
// exactly its number of lines; false (with a message) when one is missing,
// not UTF-8, or has too few or too many lines.
bool load_words(const std::string& dir, Words& words);
// Banner lines (banner.txt): the name, the title's subtitle, start, finish, loading.
enum Banner { BANNER_NAME, BANNER_SUBTITLE, BANNER_START, BANNER_FINISH, BANNER_LOADING };

using DrawFn = void (*)(Canvas&, const Words&);

// text_sheets.cpp: every sheet whose cells are lines of a text file
void draw_text_sheet(Canvas& c, const Words& w, const char* stem);
void draw_name_plates(Canvas& c, const Words& w);
void draw_skill_sheet(Canvas& c, const Words& w);
void draw_game_labels(Canvas& c, const Words& w);
// Key hints (hints.txt, "keys|what they do") on a dark plate: `count` lines
// from line `first`, one a row, the keys right-aligned in the first `key_w`
// pixels of the box and what they do after them.
struct HintBox {
    double x, y, w;   // the plate; its height follows the rows
    double key_w;     // from the plate's left edge to the end of the keys
    double row_h, pad, size;
};
void draw_key_hints(Canvas& c, const Words& w, int first, int count, const HintBox& box);
void draw_online_sheet(Canvas& c, const Words& w);
// assist_pictures.cpp: the match's key rows, the assists' names, ring and plate
void draw_match_key_rows(Canvas& c, const Words& w);
void draw_turn_names(Canvas& c, const Words& w);
void draw_acting_ring(Canvas& c, const Words&);
void draw_count_plate(Canvas& c, const Words&);
void draw_glyph_sheet(Canvas& c, const Words& w);
void draw_online_menu_sheet(Canvas& c, const Words& w);
// A word drawn big and glowing in the game's banner style (start, finish, logos).
void draw_banner_word(Canvas& c, const std::string& text, double x, double y, double w, double h, double size,
                      Rgb top, Rgb bottom);

// board_pieces.cpp: the pieces on and around the board, digits
void draw_stones(Canvas& c, const Words&);
void draw_blocks(Canvas& c, const Words&);
void draw_items(Canvas& c, const Words&);
void draw_bursts(Canvas& c, const Words&);
void draw_border(Canvas& c, const Words&);
void draw_cursor_paw(Canvas& c, const Words&);
void draw_digits(Canvas& c, const Words&);
void draw_countdown(Canvas& c, const Words&);
void draw_percent(Canvas& c, const Words&);

// The portrait cards (chars.png, 100 x 150 cells, the card drawn 2 pixels in)
// keep a dark band of this height across their top: the panels set their
// labels and figures on it (the seat label of an upper seat, the hit points
// and charge of a lower one), so it stays calm whatever the figure. The
// result pictures (win, lose) keep to the card below the band.
constexpr double PORTRAIT_BAND = 26;
// The seat panels' glass in the match frame, as it shows over the frame's ground.
constexpr Rgb PANEL_GLASS = hex(0x1c1949);

// characters.cpp: the seven characters
void draw_portraits(Canvas& c, const Words&);
void draw_standing(Canvas& c, const Words&);
void draw_backdrops(Canvas& c, const Words&);

// scenes.cpp and story_art.cpp: title, frames, stages, story pages, music room
void draw_title(Canvas& c, const Words& w);
void draw_title_night(Canvas& c, const Words& w);
void draw_logo(Canvas& c, const Words& w);
void draw_match_frame(Canvas& c, const Words&);
void draw_roll_frame(Canvas& c, const Words&);
void draw_menu_frame(Canvas& c, const Words&);
void draw_stage(Canvas& c, int stage);
void draw_story_page(Canvas& c, const char* stem);
void draw_music_picture(Canvas& c, int piece);
void draw_talk_window(Canvas& c, const Words&);
void draw_start(Canvas& c, const Words& w);
void draw_finish(Canvas& c, const Words& w);
void draw_win(Canvas& c, const Words&);
void draw_lose(Canvas& c, const Words&);
void draw_loading(Canvas& c, const Words& w);
void draw_icon(Canvas& c, const Words& w);

// effects.cpp: the skills' pictures
void draw_fire(Canvas& c, const Words&);
void draw_leaf(Canvas& c, const Words&);
void draw_river_bottom(Canvas& c, const Words&);
void draw_river_top(Canvas& c, const Words&);
void draw_skip(Canvas& c, const Words&);
void draw_sleep(Canvas& c, const Words&);
void draw_moon_body(Canvas& c, const Words&);
void draw_sun_body(Canvas& c, const Words&);
void draw_meteor_body(Canvas& c, const Words&);
void draw_falling_star(Canvas& c, const Words&);
void draw_house_spirit(Canvas& c, const Words&);
