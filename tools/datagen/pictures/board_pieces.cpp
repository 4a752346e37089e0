// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces on and around the board: stones, blocks, gems, bursts, the board's
// glowing grid, the cursor, and the digits of every number the game shows.
#include "tools/datagen/pictures/picture_set.h"
#include "tools/datagen/pictures/text_render.h"
#include <cmath>

static double luminance(Rgb c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

// Marks are light on dark colours and dark on light ones, so that the shape
// reads on every side colour.
static void engrave_mark(cairo_t* cr, int colour, double cx, double cy, double r) {
    Rgb base = SIDE_COLOUR[colour];
    bool light_side = luminance(base) > 0.55;
    mark_path(cr, SIDE_MARK[colour], cx, cy, r);
    set_colour(cr, light_side ? scale(base, 0.28) : hex(0xfdf8ff), 0.95);
    cairo_fill_preserve(cr);
    set_colour(cr, light_side ? scale(base, 0.15) : scale(base, 0.3), 0.9);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
}

static void glass_sphere(cairo_t* cr, double cx, double cy, double r, Rgb base) {
    cairo_pattern_t* body = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.4, r * 0.1, cx, cy, r);
    Rgb hi = mix(base, ink::white, 0.55), lo = scale(base, 0.42);
    cairo_pattern_add_color_stop_rgb(body, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(body, 0.55, base.r, base.g, base.b);
    cairo_pattern_add_color_stop_rgb(body, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, body);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(body);
    set_colour(cr, scale(base, 0.22), 0.95);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

static void gloss(cairo_t* cr, double cx, double cy, double r) {
    ellipse_path(cr, cx - r * 0.32, cy - r * 0.5, r * 0.42, r * 0.23);
    set_colour(cr, ink::white, 0.38);
    cairo_fill(cr);
}

void draw_stones(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    for (int i = 0; i < 8; i++) {
        double cx = i * 32 + 16, cy = 16;
        if (i == 0) {
            // the neutral moonstone: pearl grey with a faint opal sheen, no mark
            glass_sphere(cr, cx, cy, 14.2, SIDE_COLOUR[0]);
            cairo_pattern_t* sheen = cairo_pattern_create_linear(cx - 12, cy - 12, cx + 12, cy + 12);
            cairo_pattern_add_color_stop_rgba(sheen, 0, 0.6, 0.8, 1.0, 0.0);
            cairo_pattern_add_color_stop_rgba(sheen, 0.5, 1.0, 0.75, 0.9, 0.25);
            cairo_pattern_add_color_stop_rgba(sheen, 1, 0.6, 1.0, 0.85, 0.0);
            cairo_set_source(cr, sheen);
            cairo_arc(cr, cx, cy, 13, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_pattern_destroy(sheen);
            set_colour(cr, hex(0x6a6880), 0.8);
            cairo_set_line_width(cr, 1.2);
            cairo_arc(cr, cx, cy, 5, 0, 2 * M_PI);
            cairo_stroke(cr);
        } else {
            glass_sphere(cr, cx, cy, 14.2, SIDE_COLOUR[i]);
            engrave_mark(cr, i, cx, cy + 0.5, 7.0);
        }
        gloss(cr, cx, cy, 14.2);
    }
}

static void bevel_tile(cairo_t* cr, double x, double y, Rgb base, double depth) {
    // a square tile: light upper and left edges, dark lower and right edges
    set_colour(cr, scale(base, 0.25));
    cairo_rectangle(cr, x, y, 32, 32);
    cairo_fill(cr);
    double in = 1, b = depth;
    Rgb light = mix(base, ink::white, 0.45), dark = scale(base, 0.45);
    set_colour(cr, light);
    cairo_move_to(cr, x + in, y + in);
    cairo_line_to(cr, x + 32 - in, y + in);
    cairo_line_to(cr, x + 32 - in - b, y + in + b);
    cairo_line_to(cr, x + in + b, y + in + b);
    cairo_line_to(cr, x + in + b, y + 32 - in - b);
    cairo_line_to(cr, x + in, y + 32 - in);
    cairo_close_path(cr);
    cairo_fill(cr);
    set_colour(cr, dark);
    cairo_move_to(cr, x + 32 - in, y + 32 - in);
    cairo_line_to(cr, x + in, y + 32 - in);
    cairo_line_to(cr, x + in + b, y + 32 - in - b);
    cairo_line_to(cr, x + 32 - in - b, y + 32 - in - b);
    cairo_line_to(cr, x + 32 - in - b, y + in + b);
    cairo_line_to(cr, x + 32 - in, y + in);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_t* face = cairo_pattern_create_linear(x, y, x + 32, y + 32);
    Rgb top = mix(base, ink::white, 0.2), bottom = scale(base, 0.8);
    cairo_pattern_add_color_stop_rgb(face, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(face, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, face);
    cairo_rectangle(cr, x + in + b, y + in + b, 32 - 2 * (in + b), 32 - 2 * (in + b));
    cairo_fill(cr);
    cairo_pattern_destroy(face);
}

void draw_blocks(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    fill_canvas(c, ink::black);
    // cell 0 frames the board: dark glass with a gold thread and a star rivet
    bevel_tile(cr, 0, 0, hex(0x3a3470), 3);
    set_colour(cr, ink::gold, 0.55);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 6.5, 6.5, 19, 19);
    cairo_stroke(cr);
    set_colour(cr, ink::pale_gold, 0.8);
    star_path(cr, 16, 16, 3.5, 1.2, 4);
    cairo_fill(cr);
    for (int i = 1; i < 8; i++) {
        double x = i * 32;
        bevel_tile(cr, x, 0, SIDE_COLOUR[i], 4);
        // a block is a piece that never turns: a heavier tile, facet lines to its corners
        set_colour(cr, ink::white, 0.18);
        cairo_set_line_width(cr, 1);
        for (int k = 0; k < 4; k++) {
            double ax = x + (k % 2 ? 27 : 5), ay = (k / 2 ? 27 : 5);
            cairo_move_to(cr, ax, ay);
            cairo_line_to(cr, x + 16 + (ax - x - 16) * 0.55, 16 + (ay - 16) * 0.55);
        }
        cairo_stroke(cr);
        engrave_mark(cr, i, x + 16, 16.5, 7.5);
    }
}

void draw_items(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    for (int i = 0; i < 8; i++) {
        double cx = i * 16 + 8, cy = 8;
        Rgb base = SIDE_COLOUR[i];
        Mark shape = i == 0 ? Mark::None : SIDE_MARK[i];
        // each gem is cut in its side's mark, so even a flying gem shows its side
        if (shape == Mark::None)
            cairo_arc(cr, cx, cy, 5.5, 0, 2 * M_PI);
        else
            mark_path(cr, shape, cx, cy + (shape == Mark::Triangle ? 1 : 0), 6.6);
        cairo_pattern_t* g = cairo_pattern_create_radial(cx - 2, cy - 2, 0.5, cx, cy, 7.5);
        Rgb hi = mix(base, ink::white, 0.7);
        cairo_pattern_add_color_stop_rgb(g, 0, hi.r, hi.g, hi.b);
        cairo_pattern_add_color_stop_rgb(g, 0.6, base.r, base.g, base.b);
        cairo_pattern_add_color_stop_rgb(g, 1, base.r * 0.6, base.g * 0.6, base.b * 0.6);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        set_colour(cr, scale(base, 0.25), 0.9);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        set_colour(cr, ink::white, 0.8);
        cairo_arc(cr, cx - 1.8, cy - 1.8, 1.1, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

void draw_bursts(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    fill_canvas(c, ink::black);
    for (int i = 0; i < 8; i++) {
        double cx = i * 100 + 50, cy = 50;
        Rgb base = i == 0 ? ink::moon : SIDE_COLOUR[i];
        Rgb bright = mix(base, ink::white, 0.35);
        cairo_save(cr);
        cairo_rectangle(cr, i * 100, 0, 100, 100);
        cairo_clip(cr);
        // the game turns bursts a quarter left as it draws them: turn them right here
        cairo_translate(cr, cx, cy);
        cairo_rotate(cr, M_PI / 2);
        glow(cr, 0, 0, 46, base, 0.55);
        glow(cr, 0, 0, 18, ink::white, 0.9);
        // eight rays, long and short
        for (int k = 0; k < 16; k++) {
            double a = k * M_PI / 8, len = (k % 2) ? 26 : 44;
            cairo_pattern_t* ray = cairo_pattern_create_linear(0, 0, len * cos(a), len * sin(a));
            cairo_pattern_add_color_stop_rgba(ray, 0, bright.r, bright.g, bright.b, 0.95);
            cairo_pattern_add_color_stop_rgba(ray, 1, base.r, base.g, base.b, 0.0);
            cairo_set_source(cr, ray);
            cairo_move_to(cr, 3 * cos(a + M_PI / 2), 3 * sin(a + M_PI / 2));
            cairo_line_to(cr, len * cos(a), len * sin(a));
            cairo_line_to(cr, 3 * cos(a - M_PI / 2), 3 * sin(a - M_PI / 2));
            cairo_close_path(cr);
            cairo_fill(cr);
            cairo_pattern_destroy(ray);
        }
        // a ring of the side's marks, so a burst also tells whose piece it was
        set_colour(cr, bright, 0.9);
        cairo_set_line_width(cr, 2);
        cairo_arc(cr, 0, 0, 30, 0, 2 * M_PI);
        cairo_stroke(cr);
        for (int k = 0; k < 6; k++) {
            double a = k * M_PI / 3 - M_PI / 2;
            if (i == 0)
                star_path(cr, 36 * cos(a), 36 * sin(a), 5, 1.5, 4);
            else
                mark_path(cr, SIDE_MARK[i], 36 * cos(a), 36 * sin(a), 5);
            set_colour(cr, mix(bright, ink::white, 0.4), 0.95);
            cairo_fill(cr);
        }
        cairo_restore(cr);
    }
}

void draw_border(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    fill_canvas(c, ink::black);
    // the board is added onto the stage at half strength: a soft bloom under
    // the play area, gold threads between the cells and four star points
    cairo_pattern_t* bloom = cairo_pattern_create_radial(160, 160, 20, 160, 160, 190);
    cairo_pattern_add_color_stop_rgba(bloom, 0, 0.30, 0.26, 0.55, 1);
    cairo_pattern_add_color_stop_rgba(bloom, 0.7, 0.14, 0.12, 0.30, 1);
    cairo_pattern_add_color_stop_rgba(bloom, 1, 0.05, 0.04, 0.12, 1);
    cairo_set_source(cr, bloom);
    cairo_rectangle(cr, 32, 32, 256, 256);
    cairo_fill(cr);
    cairo_pattern_destroy(bloom);
    for (int row = 0; row < 8; row++)
        for (int col = 0; col < 8; col++)
            if ((row + col) % 2) {
                set_colour(cr, ink::violet, 0.22);
                cairo_rectangle(cr, 32 + col * 32, 32 + row * 32, 32, 32);
                cairo_fill(cr);
            }
    set_colour(cr, ink::gold, 0.85);
    cairo_set_line_width(cr, 1.0);
    for (int k = 0; k <= 8; k++) {
        double p = 32 + k * 32 + 0.5;
        cairo_move_to(cr, p, 32);
        cairo_line_to(cr, p, 288);
        cairo_move_to(cr, 32, p);
        cairo_line_to(cr, 288, p);
    }
    cairo_stroke(cr);
    set_colour(cr, ink::pale_gold, 0.95);
    cairo_set_line_width(cr, 2.0);
    cairo_rectangle(cr, 31, 31, 258, 258);
    cairo_stroke(cr);
    for (double p : {96.5, 224.5})
        for (double q : {96.5, 224.5}) glint(cr, p, q, 4.5, ink::pale_gold, 0.8);
}

void draw_cursor_paw(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    // corner brackets round the cell with two cat's ears: the stone under the
    // cursor stays in view
    auto shape = [&]() {
        for (int k = 0; k < 4; k++) {
            double sx = (k % 2) ? 1 : -1, sy = (k / 2) ? 1 : -1;
            double x = 20 + sx * 17, y = 20 + sy * 17;
            cairo_move_to(cr, x, y - sy * 8);
            cairo_line_to(cr, x, y);
            cairo_line_to(cr, x - sx * 8, y);
        }
    };
    auto ears = [&]() {
        for (double sx : {-1.0, 1.0}) {
            cairo_move_to(cr, 20 + sx * 6, 4);
            cairo_line_to(cr, 20 + sx * 12, -1 + 2);
            cairo_line_to(cr, 20 + sx * 15, 7);
        }
    };
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    shape();
    ears();
    set_colour(cr, ink::night, 0.95);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    shape();
    ears();
    set_colour(cr, ink::pale_gold);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // a tiny paw print under the chin
    set_colour(cr, ink::pale_gold, 0.95);
    cairo_arc(cr, 20, 36.5, 2.2, 0, 2 * M_PI);
    cairo_fill(cr);
}

static TextStyle digit_style() {
    TextStyle s{};
    s.family = "DejaVu Sans";
    s.size = 30;
    s.bold = true;
    s.condensed = true;
    s.fill = ink::pale_gold;
    s.outline = ink::night;
    s.outline_width = 1.4;
    s.margin = 0;
    return s;
}

// The panels stack hit points over charge 20 pixels apart: a digit with its
// outline keeps within 19 rows, so the two numbers never touch.
constexpr double DIGIT_HEIGHT = 17, DIGIT_OUTLINE = 1.0;

void draw_digits(Canvas& c, const Words&) {
    TextStyle s = digit_style();
    s.outline_width = DIGIT_OUTLINE;
    for (int d = 0; d < 10; d++) draw_text_fitted(c, std::to_string(d), s, d * 14, 0, 14, 28, DIGIT_HEIGHT);
}

void draw_percent(Canvas& c, const Words&) {
    TextStyle s = digit_style();
    s.outline_width = DIGIT_OUTLINE;
    draw_text_fitted(c, "%", s, 0, 0, 14, 28, DIGIT_HEIGHT - 2);
}

void draw_countdown(Canvas& c, const Words&) {
    TextStyle s = digit_style();
    s.fill = hex(0xffe9a8);
    s.outline_width = 1.8;
    // cell k shows 10 - k: the turn clock counts down to 0, the start 3, 2, 1
    for (int k = 0; k < 11; k++) draw_text_fitted(c, std::to_string(10 - k), s, 0, k * 25, 36, 25, 19);
}
