// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/online_text.h"
#include "net/net.h"
#include "shell/shell_state.h"
#include "platform/platform.h"
#include <cstring>

constexpr int GLYPHS = 95;

static bool sheets_loaded;
static int glyphs[GLYPHS];
static int phrases[PHRASE_COUNT];
static int menu_words[WORD_COUNT];

bool load_online_sheets() {
    if (sheets_loaded) return true;
    if (scene == SCENE_LOADING) return false;
    sheets_loaded = true;
    for (int& g : glyphs) g = -1;
    for (int& p : phrases) p = -1;
    for (int& w : menu_words) w = -1;
    load_picture_sheet("data\\img\\glyphs.png", GLYPHS, 16, 6, GLYPH_W, GLYPH_H, glyphs, 0);
    load_picture_sheet("data\\img\\online.png", PHRASE_COUNT, 1, PHRASE_COUNT, PHRASE_W, PHRASE_H, phrases, 0);
    load_picture_sheet("data\\img\\onlinemenu.png", WORD_COUNT, 1, WORD_COUNT, MENU_WORD_W, MENU_WORD_H, menu_words, 0);
    return true;
}

int online_phrase_picture(int phrase) { return phrase >= 0 && phrase < PHRASE_COUNT ? phrases[phrase] : -1; }
int online_menu_picture(int word) { return word >= 0 && word < WORD_COUNT ? menu_words[word] : -1; }

void draw_text(int x, int y, const char* text, bool right_aligned) {
    int length = (int)strlen(text);
    if (right_aligned) x -= GLYPH_W * length;
    for (int i = 0; i < length; i++) {
        unsigned char c = (unsigned char)text[i];
        if (c >= 32 && c <= 126) draw_picture(x + GLYPH_W * i, y, glyphs[c - 32], 1);
    }
}

std::vector<std::string> wrap_text(const std::string& text, int width) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') at++;
        if (at >= text.size()) break;
        size_t end = at + (size_t)width;
        if (end >= text.size()) {
            lines.push_back(text.substr(at));
            break;
        }
        // break at the last space that fits; a word longer than a line is cut
        size_t space = text.rfind(' ', end);
        if (space == std::string::npos || space <= at) space = end;
        lines.push_back(text.substr(at, space - at));
        at = space;
    }
    return lines;
}
