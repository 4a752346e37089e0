// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/datagen/pictures/picture_set.h"
#include "tools/datagen/pictures/text_render.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <glib.h>

// Every text file and its number of lines (= cells of its sheet).
struct TextFile {
    const char* stem;
    int lines;
};
static constexpr TextFile TEXT_FILES[] = {
    {"op", 76},       {"bad", 20},      {"ed", 40},      {"talk", 120},      {"name", 6},
    {"menu", 6},      {"menu2", 6},     {"menu3", 6},    {"skill", 60},      {"staff", 3},
    {"free", 31},     {"result", 3},    {"game", 11},    {"musicroom", 7},   {"option", 5},
    {"highscore", 15}, {"score", 2},    {"pause", 3},    {"banner", 5},      {"hints", 13},
    {"online", 22},   {"turn", 15},  {"onlinemenu", 25},
};

const std::vector<std::string>& Words::lines(const char* stem) const { return files.at(stem); }
const std::string& Words::line(const char* stem, int index) const { return files.at(stem).at(size_t(index)); }

static bool read_text_file(const std::string& path, int expected, std::vector<std::string>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "velmora-datagen: cannot read %s\n", path.c_str());
        return false;
    }
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        number++;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (!g_utf8_validate(line.data(), gssize(line.size()), nullptr)) {
            fprintf(stderr, "velmora-datagen: %s:%d is not UTF-8 text\n", path.c_str(), number);
            return false;
        }
        if (line.empty() || line[0] == '#') continue;
        out.push_back(line == "~" ? std::string() : line);
    }
    if (int(out.size()) != expected) {
        fprintf(stderr, "velmora-datagen: %s has %d lines, its sheet needs %d\n", path.c_str(), int(out.size()),
                expected);
        return false;
    }
    return true;
}

bool load_words(const std::string& dir, Words& words) {
    bool ok = true;
    for (const TextFile& f : TEXT_FILES) {
        std::vector<std::string> lines;
        if (read_text_file(dir + "/" + f.stem + ".txt", f.lines, lines))
            words.files[f.stem] = std::move(lines);
        else
            ok = false;
    }
    return ok;
}

// ---- styles ----------------------------------------------------------------

static constexpr Rgb PAPER_WHITE = hex(0xfff6e2);
static constexpr Rgb LABEL_WHITE = hex(0xeef0ff);
static constexpr Rgb MULTIPLY_INK = hex(0x1e1446);

static TextStyle style(const char* family, double size, bool bold, Rgb fill, Align align, double margin) {
    TextStyle s{};
    s.family = family;
    s.size = size;
    s.bold = bold;
    s.fill = fill;
    s.align = align;
    s.margin = margin;
    return s;
}
static TextStyle outlined(TextStyle s, double width) {
    s.outline = ink::night;
    s.outline_width = width;
    return s;
}
static TextStyle haloed(TextStyle s, double radius) {
    s.glow = radius;
    s.glow_colour = ink::night;
    return s;
}

// How each plain text sheet looks, by how the game draws it:
//  - story and talk lines are added onto the screen: light letters on black;
//    the story's keep 18 pixels from the cell's edges, which lie on the
//    inner edges of the screen frame's window;
//  - the Title's labels are multiplied into the title picture: dark letters;
//  - everything else lies over dark frames or the board: light letters with a
//    dark outline that keeps them readable over anything.
struct SheetLook {
    const char* stem;
    int cell_w, cell_h;
    bool on_black;
    TextStyle look;
};
static SheetLook sheet_look(const char* stem) {
    const SheetLook looks[] = {
        {"op", 400, 25, true, style("P052", 17, false, PAPER_WHITE, Align::Left, 18)},
        {"bad", 400, 25, true, style("P052", 17, false, PAPER_WHITE, Align::Left, 18)},
        {"ed", 400, 25, true, style("P052", 17, false, PAPER_WHITE, Align::Left, 18)},
        {"talk", 400, 25, true, style("P052", 15.5, false, ink::white, Align::Left, 14)},
        {"menu", 280, 44, false, style("P052", 29, true, MULTIPLY_INK, Align::Left, 10)},
        {"menu2", 240, 28, false, style("P052", 15, false, MULTIPLY_INK, Align::Centre, 4)},
        {"menu3", 280, 44, false, haloed(style("P052", 28, true, ink::pale_gold, Align::Left, 6), 5)},
        {"staff", 400, 35, false, haloed(style("P052", 18, false, ink::pale_gold, Align::Centre, 6), 5)},
        {"free", 400, 25, false, outlined(style("P052", 18, true, LABEL_WHITE, Align::Left, 4), 1.5)},
        {"result", 385, 35, false, outlined(style("P052", 22, true, LABEL_WHITE, Align::Left, 4), 1.5)},
        {"musicroom", 300, 22, false, outlined(style("P052", 17, true, LABEL_WHITE, Align::Left, 4), 1.5)},
        {"option", 150, 25, false, outlined(style("P052", 18, true, LABEL_WHITE, Align::Left, 4), 1.5)},
        {"highscore", 55, 25, false, outlined(style("P052", 18, true, ink::pale_gold, Align::Right, 4), 1.5)},
        {"score", 96, 24, false, outlined(style("P052", 18, true, ink::pale_gold, Align::Centre, 2), 1.5)},
        {"pause", 80, 34, false, outlined(style("P052", 18, true, LABEL_WHITE, Align::Centre, 1), 1.5)},
    };
    for (const SheetLook& l : looks)
        if (!strcmp(l.stem, stem)) return l;
    fprintf(stderr, "velmora-datagen: no look for the sheet %s\n", stem);
    abort();
}

static void warn_squeezed(const char* stem, int cell, const std::string& text) {
    fprintf(stderr, "velmora-datagen: warning: %s cell %d is too long and was squeezed: %s\n", stem, cell, text.c_str());
}

// A talk line may begin with its speaker's name and a bar ("Mirka|Mrrow?"):
// the name leads the line in bold, so the speaker is told by more than the
// talk's tint. Everything else is plain text, escaped for Pango's markup.
static std::string talk_markup(const std::string& line) {
    size_t bar = line.find('|');
    std::string name = bar == std::string::npos ? "" : line.substr(0, bar);
    std::string words = bar == std::string::npos ? line : line.substr(bar + 1);
    char* escaped_words = g_markup_escape_text(words.c_str(), -1);
    std::string markup = escaped_words;
    g_free(escaped_words);
    if (!name.empty()) {
        char* escaped_name = g_markup_escape_text(name.c_str(), -1);
        markup = std::string("<b>") + escaped_name + ":</b> " + markup;
        g_free(escaped_name);
    }
    return markup;
}

void draw_text_sheet(Canvas& c, const Words& w, const char* stem) {
    SheetLook l = sheet_look(stem);
    if (l.on_black) fill_canvas(c, ink::black);
    const std::vector<std::string>& lines = w.lines(stem);
    for (size_t i = 0; i < lines.size(); i++) {
        TextStyle s = l.look;
        if (!strcmp(stem, "talk")) {
            s.markup = true;
            if (!draw_text_line(c, talk_markup(lines[i]), s, 0, double(i) * l.cell_h, l.cell_w, l.cell_h))
                warn_squeezed(stem, int(i), lines[i]);
            continue;
        }
        // the free battle's foot lines and the pause heading differ from their sheet
        // the set-up draws its foot lines at half opacity over black: white
        // bold letters keep them above 5:1 there
        if (!strcmp(stem, "free") && i < 4) {
            s = outlined(style("DejaVu Sans", 14, true, ink::white, Align::Left, 4), 1.2);
            s.condensed = true;
        }
        if (!strcmp(stem, "pause") && i == 0) s = haloed(style("P052", 21, true, ink::pale_gold, Align::Left, 1), 4);
        // headings keep to the top of their cells: the menus' rule runs 28 pixels below a heading's top
        double box_h = !strcmp(stem, "menu3") ? 28 : l.cell_h;
        if (!draw_text_line(c, lines[i], s, 0, double(i) * l.cell_h, l.cell_w, box_h)) warn_squeezed(stem, int(i), lines[i]);
    }
}

void draw_skill_sheet(Canvas& c, const Words& w) {
    const std::vector<std::string>& lines = w.lines("skill");
    TextStyle name = outlined(style("P052", 20, true, ink::pale_gold, Align::Left, 8), 2);
    TextStyle text = outlined(style("DejaVu Sans", 14.5, false, LABEL_WHITE, Align::Left, 8), 1.6);
    text.condensed = true;
    for (size_t i = 0; i < lines.size(); i++) {
        // names share the box with the cost, which starts 220 pixels in
        bool is_name = i % 2 == 0;
        double width = is_name ? 215 : 400;
        if (!draw_text_line(c, lines[i], is_name ? name : text, 0, double(i) * 28, width, 28))
            warn_squeezed("skill", int(i), lines[i]);
    }
}

// The online lines: light and outlined, over any screen of the game. Cells
// followed by a value end at the cell's right edge, cells after a name start
// at its left, the rest are centred.
void draw_online_sheet(Canvas& c, const Words& w) {
    const std::vector<std::string>& lines = w.lines("online");
    TextStyle s = outlined(style("DejaVu Sans", 14, true, LABEL_WHITE, Align::Centre, 2), 1.6);
    s.condensed = true;
    for (size_t i = 0; i < lines.size(); i++) {
        TextStyle t = s;
        if (i <= 2 || i == 8 || i == 10 || i == 19) t.align = Align::Right;
        if (i == 3 || i == 4) t.align = Align::Left;
        if (!draw_text_line(c, lines[i], t, 0, double(i) * 20, 320, 20)) warn_squeezed("online", int(i), lines[i]);
    }
}

// The online scene's words (400 x 30 cells): the heading as the other
// screens' headings, the entries and prompts as their labels, the key lines
// and what the scene tells in the lighter face of the online lines.
void draw_online_menu_sheet(Canvas& c, const Words& w) {
    const std::vector<std::string>& lines = w.lines("onlinemenu");
    TextStyle heading = haloed(style("P052", 26, true, ink::pale_gold, Align::Left, 6), 4);
    TextStyle label = outlined(style("P052", 18, true, LABEL_WHITE, Align::Left, 4), 1.5);
    TextStyle told = outlined(style("DejaVu Sans", 14, true, LABEL_WHITE, Align::Left, 4), 1.6);
    TextStyle keys = outlined(style("DejaVu Sans", 13, false, ink::pale_gold, Align::Left, 4), 1.4);
    told.condensed = keys.condensed = true;
    for (size_t i = 0; i < lines.size(); i++) {
        bool is_keys = i == 11 || i == 14 || i == 19 || i == 22;
        bool is_told = i >= 12 && i != 24;   // the router's entry, the last cell, is a label
        const TextStyle& s = i == 0 ? heading : is_keys ? keys : is_told ? told : label;
        if (!draw_text_line(c, lines[i], s, 0, double(i) * 30, 400, 30)) warn_squeezed("onlinemenu", int(i), lines[i]);
    }
}

// Printable ASCII, 32 to 126, one character a 10 x 20 cell, 16 a row: the
// letters of names, addresses and codes, which no text file can know.
void draw_glyph_sheet(Canvas& c, const Words&) {
    // a fixed-width face: the game sets the letters 10 pixels apart
    TextStyle s = outlined(style("DejaVu Sans Mono", 15, true, ink::pale_gold, Align::Centre, 0), 1.4);
    for (int code = 32; code <= 126; code++) {
        int cell = code - 32;
        std::string letter(1, (char)code);
        draw_text_line(c, letter, s, double(cell % 16) * 10, double(cell / 16) * 20, 10, 20);
    }
}

void draw_game_labels(Canvas& c, const Words& w) {
    const std::vector<std::string>& lines = w.lines("game");
    TextStyle s = outlined(style("DejaVu Sans", 14, true, LABEL_WHITE, Align::Centre, 2), 1.6);
    s.condensed = true;
    for (size_t i = 0; i < lines.size(); i++) {
        TextStyle t = s;
        double width = 100;
        bool narrowed = false;
        if (i == 8 || i == 9) {
            // left of the figures: three digits of hit points start 50 pixels
            // into the cell, four of charge 35; the charge label is narrowed
            // to fit before them rather than made smaller
            t.align = Align::Left;
            t.fill = ink::pale_gold;
            t.size = i == 8 ? 12 : 10.5;
            t.margin = 0.5;
            width = i == 8 ? 48 : 34;
            narrowed = i == 9;
        }
        if (i == 10) t.align = Align::Right;
        if (!draw_text_line(c, lines[i], t, 0, double(i) * 25, width, 25) && !narrowed)
            warn_squeezed("game", int(i), lines[i]);
    }
}

constexpr double NAME_TEXT_WIDTH = 360;

void draw_name_plates(Canvas& c, const Words& w) {
    const std::vector<std::string>& lines = w.lines("name");
    cairo_t* cr = c.cr;
    for (size_t i = 0; i < lines.size(); i++) {
        double y = double(i) * 95;
        // a dark glass ribbon with gold edges, fading out at both ends
        cairo_pattern_t* band = cairo_pattern_create_linear(0, 0, 400, 0);
        cairo_pattern_add_color_stop_rgba(band, 0.0, ink::deep.r, ink::deep.g, ink::deep.b, 0.0);
        cairo_pattern_add_color_stop_rgba(band, 0.18, ink::deep.r, ink::deep.g, ink::deep.b, 0.85);
        cairo_pattern_add_color_stop_rgba(band, 0.82, ink::deep.r, ink::deep.g, ink::deep.b, 0.85);
        cairo_pattern_add_color_stop_rgba(band, 1.0, ink::deep.r, ink::deep.g, ink::deep.b, 0.0);
        cairo_set_source(cr, band);
        cairo_rectangle(cr, 0, y + 14, 400, 68);
        cairo_fill(cr);
        cairo_pattern_destroy(band);
        for (double edge : {y + 14.5, y + 81.5}) {
            cairo_pattern_t* line = cairo_pattern_create_linear(0, 0, 400, 0);
            cairo_pattern_add_color_stop_rgba(line, 0.0, ink::gold.r, ink::gold.g, ink::gold.b, 0.0);
            cairo_pattern_add_color_stop_rgba(line, 0.5, ink::gold.r, ink::gold.g, ink::gold.b, 1.0);
            cairo_pattern_add_color_stop_rgba(line, 1.0, ink::gold.r, ink::gold.g, ink::gold.b, 0.0);
            cairo_set_source(cr, line);
            cairo_set_line_width(cr, 1.5);
            cairo_move_to(cr, 0, edge);
            cairo_line_to(cr, 400, edge);
            cairo_stroke(cr);
            cairo_pattern_destroy(line);
        }
        const std::string& text = lines[i];
        size_t bar = text.find('|');
        std::string over = bar == std::string::npos ? std::string() : text.substr(0, bar);
        std::string name = bar == std::string::npos ? text : text.substr(bar + 1);
        // the plate's centre sits 160 pixels from the screen frame's inner right
        // edge, so its words keep to the left 360 pixels, which stay in view
        TextStyle small = haloed(style("P052", 15, false, ink::lilac, Align::Centre, 24), 3);
        TextStyle big = haloed(style("P052", 22, true, ink::pale_gold, Align::Centre, 16), 4);
        if (!draw_text_line(c, over, small, 0, y + 16, NAME_TEXT_WIDTH, 22)) warn_squeezed("name", int(i), over);
        if (!draw_text_line(c, name, big, 0, y + 36, NAME_TEXT_WIDTH, 42)) warn_squeezed("name", int(i), name);
    }
}

void draw_key_hints(Canvas& c, const Words& w, int first, int count, const HintBox& box) {
    cairo_t* cr = c.cr;
    // a dark plate under the hints, so they read over any picture
    dark_plate(cr, box.x, box.y, box.w, box.row_h * count + 2 * box.pad, 7);
    TextStyle keys = style("DejaVu Sans", box.size, true, ink::pale_gold, Align::Right, 0);
    TextStyle what = style("DejaVu Sans", box.size, false, ink::white, Align::Left, 0);
    keys.condensed = what.condensed = true;
    for (int i = 0; i < count; i++) {
        const std::string& line = w.line("hints", first + i);
        size_t bar = line.find('|');
        std::string key = line.substr(0, bar), action = bar == std::string::npos ? "" : line.substr(bar + 1);
        double y = box.y + box.pad + i * box.row_h;
        double key_w = box.key_w - box.pad, action_x = box.x + box.key_w + 6;
        if (!draw_text_line(c, key, keys, box.x + box.pad, y, key_w, box.row_h)) warn_squeezed("hints", first + i, key);
        if (!draw_text_line(c, action, what, action_x, y, box.x + box.w - box.pad - action_x, box.row_h))
            warn_squeezed("hints", first + i, action);
    }
}

void draw_banner_word(Canvas& c, const std::string& text, double x, double y, double w, double h, double size,
                      Rgb top, Rgb bottom) {
    // gold letters with a deep halo: drawn twice, the halo first, then the
    // letters with a vertical gradient laid over them through their own shape
    TextStyle s = haloed(style("P052", size, true, ink::night, Align::Centre, 4), size / 6);
    s.outline = ink::night;
    s.outline_width = size / 18;
    Canvas letters = new_canvas(int(w), int(h));
    TextStyle plain = style("P052", size, true, ink::white, Align::Centre, 4 + size / 18);
    draw_text_line(c, text, s, x, y, w, h);
    draw_text_line(letters, text, plain, 0, 0, w, h);
    Canvas shaded = new_canvas(int(w), int(h));
    cairo_pattern_t* g = cairo_pattern_create_linear(0, h * 0.25, 0, h * 0.75);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(shaded.cr, g);
    cairo_mask_surface(shaded.cr, letters.surface, 0, 0);
    cairo_pattern_destroy(g);
    paint_canvas(c, shaded, x, y);
    free_canvas(letters);
    free_canvas(shaded);
}
