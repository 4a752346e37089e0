// SPDX-License-Identifier: GPL-3.0-or-later
// The skills' pictures. Fire, the river and the sky bodies are added onto the
// board (bright on black); leaves, the house spirit and the panel marks are
// laid over it with their transparency.
#include "tools/datagen/pictures/picture_set.h"
#include <cmath>

// Flames rising from the bottom edge, hottest at their roots.
void draw_fire(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    fill_canvas(c, ink::black);
    Rng rng{301};
    for (int layer = 0; layer < 3; layer++) {
        Rgb tip = layer == 0 ? hex(0xa02008) : layer == 1 ? hex(0xf06010) : hex(0xffc040);
        double height = 230 - layer * 60;
        for (int k = 0; k < 14; k++) {
            double x = k * 30 + rng.uniform(-8, 8), w = rng.uniform(26, 40), h = height * rng.uniform(0.6, 1.0);
            cairo_move_to(cr, x - w, 240);
            cairo_curve_to(cr, x - w * 0.8, 240 - h * 0.5, x - w * 0.1, 240 - h * 0.7, x + rng.uniform(-10, 10), 240 - h);
            cairo_curve_to(cr, x + w * 0.1, 240 - h * 0.6, x + w * 0.8, 240 - h * 0.5, x + w, 240);
            cairo_close_path(cr);
            cairo_pattern_t* g = cairo_pattern_create_linear(0, 240, 0, 240 - h);
            cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.95, 0.7, 1);
            cairo_pattern_add_color_stop_rgba(g, 0.5, tip.r, tip.g, tip.b, 0.9);
            cairo_pattern_add_color_stop_rgba(g, 1, tip.r, tip.g, tip.b, 0);
            cairo_set_source(cr, g);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
        }
    }
    for (int k = 0; k < 40; k++) {   // sparks
        double x = rng.uniform(0, 400), y = rng.uniform(20, 200);
        set_colour(cr, hex(0xffd080), rng.uniform(0.4, 1));
        cairo_arc(cr, x, y, rng.uniform(1, 2.5), 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

void draw_leaf(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    cairo_translate(cr, 16, 16);
    cairo_rotate(cr, -0.6);
    cairo_move_to(cr, -13, 0);
    cairo_curve_to(cr, -6, -9, 6, -9, 13, 0);
    cairo_curve_to(cr, 6, 9, -6, 9, -13, 0);
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(-13, -6, 13, 6);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.55, 0.85, 0.35);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.85, 0.7, 0.2);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    set_colour(cr, hex(0x2a4a18));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_move_to(cr, -13, 0);
    cairo_line_to(cr, 11, 0);
    for (int k = -2; k <= 2; k++) {
        cairo_move_to(cr, k * 4, 0);
        cairo_line_to(cr, k * 4 + 4, -4.5);
        cairo_move_to(cr, k * 4, 0);
        cairo_line_to(cr, k * 4 + 4, 4.5);
    }
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
}

static void water(cairo_t* cr, double w, double h, int seed, double phase) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.10, 0.35, 0.75);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.05, 0.2, 0.55);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    Rng rng{uint64_t(seed)};
    for (double y = 6; y < h; y += 14) {   // ripples across the current
        double shift = rng.uniform(0, 2 * M_PI);
        cairo_move_to(cr, 0, y);
        for (double x = 0; x <= w; x += 8) cairo_line_to(cr, x, y + 4 * sin(x / 30 + shift + phase));
        set_colour(cr, hex(0x9ad8ff), rng.uniform(0.25, 0.6));
        cairo_set_line_width(cr, rng.uniform(1, 2.5));
        cairo_stroke(cr);
    }
}

void draw_river_bottom(Canvas& c, const Words&) { water(c.cr, 400, 400, 311, 0); }

// The river's leading wave: water above a white crest along the bottom edge.
void draw_river_top(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    water(cr, 400, 160, 312, 1);
    cairo_move_to(cr, 0, 160);
    for (double x = 0; x <= 400; x += 5) cairo_line_to(cr, x, 140 + 8 * sin(x / 22) + 4 * sin(x / 7));
    cairo_line_to(cr, 400, 160);
    cairo_close_path(cr);
    set_colour(cr, hex(0xe8f6ff));
    cairo_fill(cr);
    Rng rng{313};
    for (int k = 0; k < 60; k++) {
        set_colour(cr, ink::white, rng.uniform(0.5, 1));
        cairo_arc(cr, rng.uniform(0, 400), rng.uniform(110, 150), rng.uniform(1.5, 4), 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

// Over the skipped seat's portrait: a paw held up, crossed out.
void draw_skip(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    cairo_arc(cr, 45, 45, 38, 0, 2 * M_PI);
    set_colour(cr, hex(0x140c28), 0.55);
    cairo_fill(cr);
    set_colour(cr, ink::pale_gold);
    cairo_arc(cr, 45, 52, 12, 0, 2 * M_PI);
    cairo_fill(cr);
    for (int k = 0; k < 4; k++) {
        double a = M_PI * (1.2 + k * 0.2);
        cairo_arc(cr, 45 + 20 * cos(a), 52 + 20 * sin(a), 5.5, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    cairo_arc(cr, 45, 45, 36, 0, 2 * M_PI);
    cairo_move_to(cr, 45 + 36 * cos(-M_PI / 4), 45 + 36 * sin(-M_PI / 4));
    cairo_line_to(cr, 45 - 36 * cos(-M_PI / 4), 45 - 36 * sin(-M_PI / 4));
    set_colour(cr, ink::night);
    cairo_set_line_width(cr, 10);
    cairo_stroke_preserve(cr);
    set_colour(cr, hex(0xf04860));
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
}

// A sleepy crescent moon with three little zigzags drifting up.
void draw_sleep(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    glow(cr, 18, 30, 18, ink::lilac, 0.5);
    set_colour(cr, ink::pale_gold);
    mark_path(cr, Mark::Crescent, 18, 30, 13);
    cairo_fill_preserve(cr);
    set_colour(cr, ink::night);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    for (int k = 0; k < 3; k++) {
        double s = 3 + k * 1.5, x = 30 + k * 5, y = 22 - k * 8;
        cairo_move_to(cr, x - s, y - s);
        cairo_line_to(cr, x + s, y - s);
        cairo_line_to(cr, x - s, y + s);
        cairo_line_to(cr, x + s, y + s);
        set_colour(cr, ink::night);
        cairo_set_line_width(cr, 3.5);
        cairo_stroke_preserve(cr);
        set_colour(cr, ink::moon);
        cairo_set_line_width(cr, 1.8);
        cairo_stroke(cr);
    }
}

// The sky bodies are turned a quarter left when drawn: draw them a quarter right.
static void sky_body_start(Canvas& c) {
    fill_canvas(c, ink::black);
    cairo_translate(c.cr, 200, 200);
    cairo_rotate(c.cr, M_PI / 2);
}

void draw_moon_body(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    sky_body_start(c);
    // a ring of moonlight round the edge of the board, the ring the skill clears
    cairo_pattern_t* ring = cairo_pattern_create_radial(0, 0, 100, 0, 0, 190);
    cairo_pattern_add_color_stop_rgba(ring, 0, 0.5, 0.6, 1, 0);
    cairo_pattern_add_color_stop_rgba(ring, 0.55, 0.85, 0.9, 1, 0.85);
    cairo_pattern_add_color_stop_rgba(ring, 1, 0.4, 0.5, 1, 0);
    cairo_set_source(cr, ring);
    cairo_arc(cr, 0, 0, 190, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(ring);
    glow(cr, 0, 0, 90, hex(0xb0c0ff), 0.35);
    set_colour(cr, hex(0xe8eeff), 0.9);
    mark_path(cr, Mark::Crescent, 0, 0, 40);
    cairo_fill(cr);
}

void draw_sun_body(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    sky_body_start(c);
    glow(cr, 0, 0, 200, hex(0xffb040), 0.6);
    for (int k = 0; k < 24; k++) {
        double a = k * M_PI / 12, len = k % 2 ? 150 : 195;
        cairo_pattern_t* ray = cairo_pattern_create_linear(0, 0, len * cos(a), len * sin(a));
        cairo_pattern_add_color_stop_rgba(ray, 0.3, 1, 0.9, 0.5, 0.9);
        cairo_pattern_add_color_stop_rgba(ray, 1, 1, 0.6, 0.2, 0);
        cairo_set_source(cr, ray);
        cairo_move_to(cr, 40 * cos(a + 0.15), 40 * sin(a + 0.15));
        cairo_line_to(cr, len * cos(a), len * sin(a));
        cairo_line_to(cr, 40 * cos(a - 0.15), 40 * sin(a - 0.15));
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_pattern_destroy(ray);
    }
    glow(cr, 0, 0, 70, hex(0xfff0c0), 1.0);
}

void draw_meteor_body(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    sky_body_start(c);
    glow(cr, 0, 0, 200, hex(0x8050ff), 0.35);
    // streaks falling down and to the left, as the falling stars do
    Rng rng{331};
    for (int k = 0; k < 26; k++) {
        double x = rng.uniform(-180, 180), y = rng.uniform(-180, 180), len = rng.uniform(40, 120);
        double dx = -len * 0.707, dy = len * 0.707;
        cairo_pattern_t* g = cairo_pattern_create_linear(x, y, x - dx, y - dy);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.95, 0.85, 1);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.7, 0.5, 1, 0);
        cairo_set_source(cr, g);
        cairo_set_line_width(cr, rng.uniform(1.5, 4));
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x - dx, y - dy);
        cairo_stroke(cr);
        cairo_pattern_destroy(g);
        glow(cr, x, y, 6, hex(0xfff0d0), 0.9);
    }
}

void draw_falling_star(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    fill_canvas(c, ink::black);
    glow(cr, 32, 32, 30, hex(0xb8a0ff), 0.7);
    set_colour(cr, hex(0xfff8e0));
    star_path(cr, 32, 32, 26, 4, 4);
    cairo_fill(cr);
    set_colour(cr, hex(0xfff8e0), 0.7);
    star_path(cr, 32, 32, 14, 3, 4, M_PI / 4);
    cairo_fill(cr);
    glow(cr, 32, 32, 8, ink::white, 1.0);
}

// The house spirit, seen from above, pushing toward the bottom of the
// picture (the game turns it to face the way the pieces slide).
void draw_house_spirit(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    // wisps trailing behind (up)
    for (int k = 0; k < 5; k++) {
        double x = 70 + k * 15;
        cairo_move_to(cr, x, 100);
        cairo_curve_to(cr, x - 20, 60, x + 20, 40, x - 5 + k * 3, 8);
        cairo_set_line_width(cr, 10 - k);
        set_colour(cr, hex(0xd0e8ff), 0.45);
        cairo_stroke(cr);
    }
    // kimono body, red with a cyan sash
    cairo_move_to(cr, 100, 70);
    cairo_curve_to(cr, 60, 80, 50, 150, 62, 178);
    cairo_line_to(cr, 138, 178);
    cairo_curve_to(cr, 150, 150, 140, 80, 100, 70);
    cairo_close_path(cr);
    set_colour(cr, hex(0xd84a4a), 0.92);
    cairo_fill_preserve(cr);
    set_colour(cr, hex(0x4a1010));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    set_colour(cr, SIDE_COLOUR[5]);
    cairo_rectangle(cr, 62, 118, 76, 12);
    cairo_fill(cr);
    // arms reaching forward (down) with open hands
    for (double side : {-1.0, 1.0}) {
        cairo_move_to(cr, 100 + side * 30, 100);
        cairo_curve_to(cr, 100 + side * 60, 130, 100 + side * 55, 170, 100 + side * 40, 188);
        cairo_set_line_width(cr, 12);
        set_colour(cr, hex(0xd84a4a), 0.92);
        cairo_stroke(cr);
        set_colour(cr, hex(0xf8e0d0));
        cairo_arc(cr, 100 + side * 40, 190, 7, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    // round head with a black bob, seen from above
    set_colour(cr, hex(0x1a1420));
    cairo_arc(cr, 100, 62, 30, 0, 2 * M_PI);
    cairo_fill(cr);
    set_colour(cr, hex(0xf8e0d0));
    cairo_arc(cr, 100, 72, 20, 0.1 * M_PI, 0.9 * M_PI);
    cairo_fill(cr);
    glow(cr, 100, 100, 90, hex(0xd0e8ff), 0.25);
}
