// SPDX-License-Identifier: GPL-3.0-or-later
// What the game draws over a match beside its own pictures: the key rows at
// the foot of the screen and the assists' names, ring and count plate.
#include "tools/datagen/pictures/picture_set.h"
#include "tools/datagen/pictures/text_render.h"
#include <cstdio>

// A row of hints ("keys|what they do") on one dark plate, each pair set
// after the other: the keys in gold, what they do in white.
static void draw_hint_row(Canvas& c, const Words& w, int first, int count, double y) {
    constexpr double ROW_H = 18, GAP = 16, KEY_GAP = 5, SIZE = 12.5;
    dark_plate(c.cr, 0.5, y + 0.5, c.width - 1, ROW_H - 1, 6);
    TextStyle keys{}, what{};
    keys.family = what.family = "DejaVu Sans";
    keys.size = what.size = SIZE;
    keys.condensed = what.condensed = true;
    keys.bold = true;
    keys.fill = ink::pale_gold;
    what.fill = ink::white;
    keys.align = what.align = Align::Left;
    std::string key_of[4], action_of[4];
    double total = GAP * (count - 1);
    for (int i = 0; i < count; i++) {
        const std::string& line = w.line("hints", first + i);
        size_t bar = line.find('|');
        key_of[i] = line.substr(0, bar);
        action_of[i] = bar == std::string::npos ? "" : line.substr(bar + 1);
        total += text_width(key_of[i], keys) + KEY_GAP + text_width(action_of[i], what);
    }
    if (total > c.width - 12) fprintf(stderr, "velmora-datagen: warning: the key row from hint %d is too long\n", first);
    double x = (c.width - total) / 2;
    for (int i = 0; i < count; i++) {
        double kw = text_width(key_of[i], keys), aw = text_width(action_of[i], what);
        draw_text_line(c, key_of[i], keys, x, y, kw + 2, ROW_H);
        x += kw + KEY_GAP;
        draw_text_line(c, action_of[i], what, x, y, aw + 2, ROW_H);
        x += aw + GAP;
    }
}

// keys.png: the turn's keys (Ctrl's words are long: a row of its own), then
// the cursor, the stone and the assists.
void draw_match_key_rows(Canvas& c, const Words& w) {
    draw_hint_row(c, w, 10, 1, 0);
    draw_hint_row(c, w, 11, 2, 18);
}

// turn.png: the acting seat's name under the turn clock, in small bold
// letters left of centre; the game sets the seat's stone before it.
void draw_turn_names(Canvas& c, const Words& w) {
    TextStyle s{};
    s.family = "DejaVu Sans";
    s.size = 11;
    s.bold = true;
    s.condensed = true;
    s.fill = ink::white;
    s.outline = ink::night;
    s.outline_width = 1.4;
    s.align = Align::Left;
    s.margin = 20;
    const std::vector<std::string>& names = w.lines("turn");
    for (size_t i = 0; i < names.size(); i++) draw_text_line(c, names[i], s, 0, double(i) * 14, 100, 14);
}

// ring.png: a gold glow around a 100 x 150 portrait card, clear inside, laid
// behind the acting seat's card.
void draw_acting_ring(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    for (int k = 6; k >= 1; k--) {
        double grow = k;
        rounded_rect(cr, 8 - grow, 8 - grow, 100 + 2 * grow, 150 + 2 * grow, 6 + grow);
        set_colour(cr, ink::gold, 0.16);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    rounded_rect(cr, 7, 7, 102, 152, 6);
    set_colour(cr, ink::pale_gold, 0.95);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

// plate.png: the dark plate under a piece count (a half-size stone, then two digits).
void draw_count_plate(Canvas& c, const Words&) { dark_plate(c.cr, 0.5, 0.5, c.width - 1, c.height - 1, 7, 0.88); }
