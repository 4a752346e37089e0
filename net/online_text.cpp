// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/online_text.h"
#include "net/net.h"
#include "shell/shell_state.h"
#include "platform/platform.h"
#include <cstring>

// Printable ASCII runs from 32 (space) to 126 ('~'), so glyphs[c - 32] is the picture of character
// c: glyphs[0] is the space and glyphs[94] the tilde.
constexpr int GLYPHS = 95;

static bool sheets_loaded;
static int glyphs[GLYPHS];
static int phrases[PHRASE_COUNT];
static int menu_words[WORD_COUNT];

bool load_online_sheets() {
    if (sheets_loaded) return true;
    // While the scene is still loading this returns false without setting the flag, so a later
    // call tries again.
    if (scene == SCENE_LOADING) return false;
    // The flag is set before any sheet is asked for, so each sheet is requested at most once.
    sheets_loaded = true;
    // Every cell starts at -1, the value the getters also return for an index out of range, so a
    // cell left unset reads as no picture.
    for (int& g : glyphs) g = -1;
    for (int& p : phrases) p = -1;
    for (int& w : menu_words) w = -1;
    load_picture_sheet("data\\img\\glyphs.png", GLYPHS, 16, 6, GLYPH_W, GLYPH_H, glyphs, 0);
    load_picture_sheet("data\\img\\online.png", PHRASE_COUNT, 1, PHRASE_COUNT, PHRASE_W, PHRASE_H, phrases, 0);
    load_picture_sheet("data\\img\\onlinemenu.png", WORD_COUNT, 1, WORD_COUNT, MENU_WORD_W, MENU_WORD_H, menu_words, 0);
    return true;
}

int online_phrase_picture(int phrase) { return phrase >= 0 && phrase < PHRASE_COUNT ? phrases[phrase] : -1; }
int online_glyph_picture(int c) { return c >= 32 && c <= 126 ? glyphs[c - 32] : -1; }
int online_menu_picture(int word) { return word >= 0 && word < WORD_COUNT ? menu_words[word] : -1; }

// Takes the lead byte's length, then checks that each following byte is a continuation (10xxxxxx):
// 0xC3 0xA9 gives 2, while 0xC3 then 'a' gives 0. A lone 0xC0, 0xC1 or 0xF5 and above, a control
// byte, or a lead cut off by the text's end also give 0.
size_t utf8_character_at(const std::string& text, size_t at) {
    unsigned char c = (unsigned char)text[at];
    if (c >= 0x20 && c < 0x7F) return 1;
    size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (size_t i = 1; i < length; i++)
        if (((unsigned char)text[at + i] & 0xC0) != 0x80) return 0;
    return length;
}

int utf8_characters(const std::string& text) {
    int count = 0;
    // Every byte that is not a continuation starts a character, so 'a', 0xC3, 0xA9 (3 bytes)
    // counts as 2.
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

void utf8_drop_last(std::string& text) {
    while (!text.empty() && ((unsigned char)text.back() & 0xC0) == 0x80) text.pop_back();
    // The loop above drops the trailing continuation bytes and this drops their lead, so 'a',
    // 0xC3, 0xA9 becomes 'a'.
    if (!text.empty()) text.pop_back();
}

void draw_text(int x, int y, const char* text, bool right_aligned) {
    std::string s = text;
    // The loop below moves x once for each byte that is not a continuation, the same bytes
    // utf8_characters counts, so the text ends exactly at the given x.
    if (right_aligned) x -= GLYPH_W * utf8_characters(s);
    for (size_t at = 0; at < s.size(); at++) {
        unsigned char c = (unsigned char)s[at];
        if ((c & 0xC0) == 0x80) continue;   // the rest of a letter beyond ASCII
        if (c >= 32 && c <= 126) draw_picture(x, y, glyphs[c - 32], 1);
        else if (c >= 0xC0) draw_picture(x, y, glyphs['?' - 32], 1);
        // A control byte or 0x7F draws nothing but still takes a cell, keeping the width that
        // utf8_characters gave.
        x += GLYPH_W;
    }
}

// Width is counted in bytes, so a line holding letters beyond ASCII shows fewer than `width`
// characters.
std::vector<std::string> wrap_text(const std::string& text, int width) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') at++;
        if (at >= text.size()) break;
        size_t end = at + (size_t)width;
        // `end` is one past the last byte the line may hold; when the rest of the text fits, it
        // all becomes the last line.
        if (end >= text.size()) {
            lines.push_back(text.substr(at));
            break;
        }
        // break at the last space that fits; a word longer than a line is cut
        size_t space = text.rfind(' ', end);
        // With no space after `at` by `end`, the line is cut at exactly `width` bytes: width 5 on
        // "abcdefgh" gives "abcde", then "fgh".
        if (space == std::string::npos || space <= at) space = end;
        lines.push_back(text.substr(at, space - at));
        // `at` stops on the space itself, which the skip at the top of the loop then passes over.
        at = space;
    }
    return lines;
}
