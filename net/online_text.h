// SPDX-License-Identifier: GPL-3.0-or-later
// The words of the online screens: phrases from the data set's sheets (the
// `online` lines of an online game, the `onlinemenu` words of the online
// scene) and what no text file can know (names, addresses, codes, the
// reasons a game was refused) set letter by letter from the `glyphs` sheet.
// The sheets load the first time they are drawn, after Loading, so the data
// set's own pictures keep the same numbers on every machine.
#pragma once
#include <string>
#include <vector>

constexpr int GLYPH_W = 10, GLYPH_H = 20;   // printable ASCII, 32 to 126
constexpr int PHRASE_W = 320, PHRASE_H = 20;
constexpr int MENU_WORD_W = 400, MENU_WORD_H = 30;

// The cells of the onlinemenu sheet (onlinemenu.txt).
enum OnlineMenuWord {
    WORD_HEADING, WORD_HOST, WORD_JOIN, WORD_WATCH, WORD_FIND, WORD_NAME, WORD_BACK,
    WORD_PORT_PROMPT, WORD_CODE_PROMPT, WORD_ADDRESS_PROMPT, WORD_NAME_PROMPT, WORD_FIELD_KEYS,
    WORD_LOOKING, WORD_NONE_FOUND, WORD_LIST_KEYS, WORD_COLUMN_HOST, WORD_COLUMN_ADDRESS,
    WORD_COLUMN_SEATS, WORD_COLUMN_VERSION, WORD_GIVE_UP, WORD_NO_ONLINE_PLAY, WORD_CLOSED_WHILE_RECORDED,
    WORD_BACK_KEY, WORD_NOT_LOOKING, WORD_ROUTER, WORD_COUNT
};

// Loads the three sheets once (after Loading only); true once they are there.
bool load_online_sheets();
int online_phrase_picture(int phrase);    // a cell of the online sheet
int online_menu_picture(int word);        // a cell of the onlinemenu sheet
int online_glyph_picture(int c);          // printable ASCII's letter, -1 for any other
// A line of text in glyphs, 10 pixels a character; `x` is its left end, or
// its right end when `right_aligned`. A letter beyond ASCII shows as '?'.
void draw_text(int x, int y, const char* text, bool right_aligned);
// Text typed is UTF-8: the bytes of the whole character at `at` (1 to 4), 0
// when no valid character starts there or it is a control character.
size_t utf8_character_at(const std::string& text, size_t at);
int utf8_characters(const std::string& text);
void utf8_drop_last(std::string& text);
// `text` in lines of at most `width` characters, broken at spaces where it can.
std::vector<std::string> wrap_text(const std::string& text, int width);
