// SPDX-License-Identifier: GPL-3.0-or-later
// The screens' own pictures: title, frames, the talk window, banners, the
// result marks, the loading picture and the window icon.
#include "tools/datagen/pictures/picture_set.h"
#include "tools/datagen/pictures/scene_kit.h"
#include "tools/datagen/pictures/text_render.h"
#include <cmath>

// ---- title -----------------------------------------------------------------

// The menu is multiplied into the title picture, so the menu's column (x 300
// to 630, y 100 to 380) and the help line's ribbon at the foot stay pale:
// a pane of frosted glass that dark letters read well on.
static void frosted_pane(Canvas& c, Rgb tint, int seed) {
    cairo_t* cr = c.cr;
    rounded_rect(cr, 302, 98, 328, 284, 18);
    cairo_pattern_t* g = cairo_pattern_create_linear(302, 98, 630, 382);
    Rgb a = mix(tint, ink::white, 0.55), b = mix(tint, ink::white, 0.3);
    cairo_pattern_add_color_stop_rgba(g, 0, a.r, a.g, a.b, 0.93);
    cairo_pattern_add_color_stop_rgba(g, 1, b.r, b.g, b.b, 0.93);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    set_colour(cr, ink::gold);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    rounded_rect(cr, 262, 442, 276, 36, 12);
    set_colour(cr, mix(tint, ink::white, 0.5), 0.92);
    cairo_fill_preserve(cr);
    set_colour(cr, ink::gold);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    // faint frost on both panes
    Rng rng{uint64_t(seed)};
    for (int i = 0; i < 60; i++) {
        double x = rng.uniform(310, 620), y = rng.uniform(105, 375);
        set_colour(cr, ink::white, 0.25);
        star_path(cr, x, y, rng.uniform(2, 5), 0.6, 6, rng.uniform());
        cairo_fill(cr);
    }
}

static void title_logo(Canvas& c, const Words& w, Rgb top, Rgb bottom) {
    draw_banner_word(c, w.line("banner", BANNER_NAME), 10, 24, 300, 90, 64, top, bottom);
    TextStyle sub{};
    sub.family = "P052";
    sub.size = 19;
    sub.fill = ink::moon;
    sub.glow = 4;
    sub.glow_colour = ink::night;
    sub.align = Align::Centre;
    draw_text_line(c, w.line("banner", BANNER_SUBTITLE), sub, 10, 104, 300, 28);
}

// The keys, at the lower left of both title pictures, clear of the menu's
// pane and the help line's ribbon; the same in both, so they read the same
// at any blend of the two.
static void title_hints(Canvas& c, const Words& w) {
    draw_key_hints(c, w, 0, 6, HintBox{14, 350, 206, 88, 18, 5, 13});
}

// After the whole story is won: Velmora at dawn.
void draw_title(Canvas& c, const Words& w) {
    cairo_t* cr = c.cr;
    vertical_gradient(cr, 0, 0, 640, 480, hex(0x3a4a9a), hex(0xffc49a));
    rising_sun(cr, 170, 360, 46);
    glass_city(cr, -10, 420, 660, 150, hex(0x8a86c8), hex(0xfff0c0), 0.5, 11);
    garden_hedge(cr, 0, 480, 640, 70, hex(0x3f8a5a), 12, true);
    frosted_pane(c, hex(0xfff0e0), 13);
    title_logo(c, w, hex(0xfff6d8), hex(0xd89a3a));
    title_hints(c, w);
}

// Before it is won: the eclipse over the sleeping city. This picture lies on
// top and fades as chapters are won.
void draw_title_night(Canvas& c, const Words& w) {
    cairo_t* cr = c.cr;
    night_sky(c, 0, 0, 640, 480, hex(0x07061a), hex(0x2a2466), 160, 21);
    eclipsed_moon(cr, 170, 250, 58);
    glass_city(cr, -10, 420, 660, 150, hex(0x2a2860), hex(0x8fa0ff), 0.25, 11);
    garden_hedge(cr, 0, 480, 640, 70, hex(0x1c3a40), 12, true);
    frosted_pane(c, hex(0xd8dcff), 13);
    title_logo(c, w, hex(0xffffff), hex(0xb8b0ff));
    title_hints(c, w);
}

void draw_logo(Canvas& c, const Words& w) {
    cairo_t* cr = c.cr;
    // the name between a crescent and a star, for the staff roll
    glow(cr, 200, 60, 150, ink::violet, 0.25);
    draw_banner_word(c, w.line("banner", BANNER_NAME), 40, 10, 320, 100, 70, hex(0xfff6d8), hex(0xd89a3a));
    set_colour(cr, ink::pale_gold);
    mark_path(cr, Mark::Crescent, 30, 58, 16);
    cairo_fill(cr);
    star_path(cr, 370, 58, 14, 4, 4);
    cairo_fill(cr);
}

// ---- frames ----------------------------------------------------------------

// Dark stained-glass side panels around the 400 x 400 play window in the
// middle of the screen; the seats' portraits and figures sit on the panels.
void draw_match_frame(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    vertical_gradient(cr, 0, 0, 640, 480, hex(0x15123a), hex(0x0b0a22));
    glass_mottle(c, ink::lilac, 0.08, 40, 31);
    for (double px : {0.0, 520.0}) {
        // one pane down each side holds two seats (their labels and figures
        // run from y 28 to 243 and from 238 to 435, with no gap between them
        // for a rule), a halo behind each portrait; the panes reach almost to
        // the screen's edges, where a story score of seven digits ends (x 5
        // on the left, 634 on the right)
        rounded_rect(cr, px == 0 ? 1 : 525, 18, 114, 444, 10);
        set_colour(cr, hex(0x1e1a4c), 0.92);
        cairo_fill_preserve(cr);
        set_colour(cr, ink::gold, 0.55);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        for (double py : {110.0, 360.0}) glow(cr, px + 60, py, 62, ink::violet, 0.35);
    }
    // top and bottom bands with a gold thread
    set_colour(cr, ink::gold, 0.6);
    cairo_set_line_width(cr, 1);
    for (double y : {6.5, 473.5}) {
        cairo_move_to(cr, 8, y);
        cairo_line_to(cr, 632, y);
    }
    cairo_stroke(cr);
    // the window itself, cut out, with a double gold edge
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(cr, 120, 40, 400, 400);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    set_colour(cr, ink::gold);
    cairo_set_line_width(cr, 2);
    cairo_rectangle(cr, 119, 39, 402, 402);
    cairo_stroke(cr);
    set_colour(cr, ink::gold, 0.4);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 114.5, 34.5, 411, 411);
    cairo_stroke(cr);
    for (double x : {119.0, 521.0})
        for (double y : {39.0, 441.0}) glint(cr, x, y, 8, ink::pale_gold, 0.6);
}

// The staff roll's frame: Velmora's sky at first light, darker in the middle
// where the logo and the credits appear.
void draw_roll_frame(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    night_sky(c, 0, 0, 640, 480, hex(0x0c0b2a), hex(0x6a4a8a), 120, 41);
    cairo_pattern_t* dawn = cairo_pattern_create_linear(0, 300, 0, 480);
    cairo_pattern_add_color_stop_rgba(dawn, 0, 1, 0.7, 0.5, 0);
    cairo_pattern_add_color_stop_rgba(dawn, 1, 1, 0.72, 0.5, 0.55);
    cairo_set_source(cr, dawn);
    cairo_paint(cr);
    cairo_pattern_destroy(dawn);
    glass_city(cr, -10, 470, 660, 110, hex(0x2a2458), hex(0xffd8a0), 0.4, 42);
    cairo_pattern_t* hush = cairo_pattern_create_radial(320, 240, 40, 320, 240, 260);
    cairo_pattern_add_color_stop_rgba(hush, 0, 0.03, 0.02, 0.1, 0.7);
    cairo_pattern_add_color_stop_rgba(hush, 1, 0.03, 0.02, 0.1, 0);
    cairo_set_source(cr, hush);
    cairo_paint(cr);
    cairo_pattern_destroy(hush);
    gold_frame(cr, 10, 10, 620, 460, 2);
}

// The menus' backdrop: dark glass, a rose window glowing faintly on the right,
// a heading band at the top.
void draw_menu_frame(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    vertical_gradient(cr, 0, 0, 640, 480, hex(0x1a1646), hex(0x09081e));
    const Rgb panes[] = {hex(0x2c2666), hex(0x3a2f7a), hex(0x24305e), hex(0x3a2250)};
    cairo_save(cr);
    cairo_push_group(cr);
    rosette(cr, 560, 300, 260, panes, 4, 12, 51);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, 0.55);
    cairo_restore(cr);
    glass_mottle(c, ink::lilac, 0.06, 30, 52);
    cairo_pattern_t* band = cairo_pattern_create_linear(0, 0, 640, 0);
    cairo_pattern_add_color_stop_rgba(band, 0, 0.05, 0.04, 0.14, 0.9);
    cairo_pattern_add_color_stop_rgba(band, 1, 0.05, 0.04, 0.14, 0.2);
    cairo_set_source(cr, band);
    // the band and its rule end above y 60, where the high score table's
    // first row begins; the headings keep their letters above the rule
    cairo_rectangle(cr, 0, 12, 640, 47);
    cairo_fill(cr);
    cairo_pattern_destroy(band);
    set_colour(cr, ink::gold, 0.8);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, 20, 58.5);
    cairo_line_to(cr, 620, 58.5);
    cairo_stroke(cr);
    gold_frame(cr, 6, 6, 628, 468, 1.5);
}

// The talk window is multiplied into the scene with its transparency off:
// white leaves the scene as it is, the dark indigo inside dims it under the
// text, and the pale gold edge keeps the scene's light.
void draw_talk_window(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    fill_canvas(c, ink::white);
    rounded_rect(cr, 3, 3, 394, 94, 14);
    set_colour(cr, hex(0xf4dca0));
    cairo_fill(cr);
    rounded_rect(cr, 7, 7, 386, 86, 11);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 7, 0, 93);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.20, 0.18, 0.38);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.11, 0.10, 0.24);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// ---- banners and marks ------------------------------------------------------

static void ribbon(cairo_t* cr, Rgb colour) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 400, 0);
    cairo_pattern_add_color_stop_rgba(g, 0, colour.r, colour.g, colour.b, 0);
    cairo_pattern_add_color_stop_rgba(g, 0.25, colour.r, colour.g, colour.b, 0.8);
    cairo_pattern_add_color_stop_rgba(g, 0.75, colour.r, colour.g, colour.b, 0.8);
    cairo_pattern_add_color_stop_rgba(g, 1, colour.r, colour.g, colour.b, 0);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 0, 28, 400, 44);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

void draw_start(Canvas& c, const Words& w) {
    ribbon(c.cr, ink::deep);
    draw_banner_word(c, w.line("banner", BANNER_START), 0, 0, 400, 100, 58, hex(0xfff6d8), hex(0xe8a040));
}

void draw_finish(Canvas& c, const Words& w) {
    ribbon(c.cr, ink::deep);
    draw_banner_word(c, w.line("banner", BANNER_FINISH), 0, 0, 400, 100, 58, hex(0xffffff), hex(0x9aa8ff));
}

// The result pictures lie over the portraits, their point (100, 100) on the
// portrait's centre, so the card fills x 52..148, y 27..173 of them. They
// keep to the card below its band: the seat's labels, digits and stone stay
// clear above it and beside it.
constexpr double CARD_LEFT = 52, CARD_RIGHT = 148, CARD_TOP = 25 + PORTRAIT_BAND + 1, CARD_BOTTOM = 173;

static void card_path(cairo_t* cr) {
    rounded_rect(cr, CARD_LEFT, CARD_TOP, CARD_RIGHT - CARD_LEFT, CARD_BOTTOM - CARD_TOP, 8);
}

static void laurel(cairo_t* cr, double side) {
    // a branch curving up from a lower corner of the card, leaves outward
    for (int k = 0; k < 6; k++) {
        double t = k / 5.0;
        double x = 100 + side * (40 - 6 * t * t), y = 166 - 62 * t;
        double a = -M_PI / 2 + side * (0.5 + 0.35 * t);
        for (double leaf : {-1.0, 1.0}) {
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_rotate(cr, a + leaf * 0.75);
            cairo_translate(cr, 7, 0);
            cairo_scale(cr, 1, 0.42);
            cairo_arc(cr, 0, 0, 7, 0, 2 * M_PI);
            cairo_restore(cr);
            set_colour(cr, ink::gold);
            cairo_fill_preserve(cr);
            set_colour(cr, hex(0x6a4a10));
            cairo_set_line_width(cr, 0.8);
            cairo_stroke(cr);
        }
    }
}

// Laid over the winner's portrait: warm light rising in the card, a laurel
// up both sides and a crown over the head.
void draw_win(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    cairo_save(cr);
    card_path(cr);
    cairo_clip(cr);
    cairo_pattern_t* light = cairo_pattern_create_linear(0, CARD_BOTTOM, 0, 95);
    cairo_pattern_add_color_stop_rgba(light, 0, 1, 0.85, 0.45, 0.55);
    cairo_pattern_add_color_stop_rgba(light, 1, 1, 0.85, 0.45, 0.0);
    cairo_set_source(cr, light);
    cairo_paint(cr);
    cairo_pattern_destroy(light);
    for (int k = -3; k <= 3; k++) {
        double a = -M_PI / 2 + k * 0.32;
        cairo_pattern_t* ray = cairo_pattern_create_linear(100, CARD_BOTTOM, 100 + 110 * cos(a), CARD_BOTTOM + 110 * sin(a));
        cairo_pattern_add_color_stop_rgba(ray, 0, 1, 0.92, 0.6, 0.45);
        cairo_pattern_add_color_stop_rgba(ray, 1, 1, 0.92, 0.6, 0.0);
        cairo_set_source(cr, ray);
        cairo_move_to(cr, 100, CARD_BOTTOM);
        cairo_line_to(cr, 100 + 120 * cos(a + 0.07), CARD_BOTTOM + 120 * sin(a + 0.07));
        cairo_line_to(cr, 100 + 120 * cos(a - 0.07), CARD_BOTTOM + 120 * sin(a - 0.07));
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_pattern_destroy(ray);
    }
    laurel(cr, -1);
    laurel(cr, 1);
    cairo_restore(cr);
    card_path(cr);
    set_colour(cr, ink::pale_gold, 0.9);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // the crown, between the stones that stand at the card's upper corners
    double top = CARD_TOP + 2;
    cairo_move_to(cr, 82, top + 26);
    cairo_line_to(cr, 84, top + 6);
    cairo_line_to(cr, 92, top + 16);
    cairo_line_to(cr, 100, top);
    cairo_line_to(cr, 108, top + 16);
    cairo_line_to(cr, 116, top + 6);
    cairo_line_to(cr, 118, top + 26);
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, top, 0, top + 26);
    cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.95, 0.7);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.85, 0.6, 0.2);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    set_colour(cr, hex(0x5a3a08));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    for (double x : {84.0, 100.0, 116.0}) {
        set_colour(cr, ink::rose);
        cairo_arc(cr, x, x == 100 ? top + 2 : top + 8, 2.5, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

// Laid over a beaten seat's portrait: a dim veil and cracked glass, inside the card.
void draw_lose(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    cairo_save(cr);
    card_path(cr);
    cairo_clip_preserve(cr);
    set_colour(cr, hex(0x06051a), 0.55);
    cairo_fill(cr);
    Rng rng{77};
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    for (int k = 0; k < 7; k++) {
        double a = k * 2 * M_PI / 7 + rng.uniform(-0.3, 0.3);
        double x = 104, y = 108;
        cairo_move_to(cr, x, y);
        for (int s = 0; s < 4; s++) {
            double len = rng.uniform(12, 22);
            a += rng.uniform(-0.4, 0.4);
            x += len * cos(a);
            y += len * sin(a);
            cairo_line_to(cr, x, y);
        }
    }
    set_colour(cr, ink::night, 0.9);
    cairo_set_line_width(cr, 3);
    cairo_stroke_preserve(cr);
    set_colour(cr, hex(0xc8d0ff), 0.9);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    // a wilted flower fallen in the card's corner
    set_colour(cr, hex(0x8a6a8a), 0.9);
    for (int k = 0; k < 5; k++) {
        double a = k * 2 * M_PI / 5 + 0.4;
        cairo_arc(cr, 134 + 5 * cos(a), 160 + 5 * sin(a), 3.5, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// ---- loading picture and icon ------------------------------------------------

void draw_loading(Canvas& c, const Words& w) {
    cairo_t* cr = c.cr;
    set_colour(cr, ink::pale_gold);
    mark_path(cr, Mark::Crescent, 12, 12, 8);
    cairo_fill(cr);
    TextStyle s{};
    s.family = "P052";
    s.size = 17;
    s.fill = ink::moon;
    s.align = Align::Left;
    s.margin = 2;
    draw_text_line(c, w.line("banner", BANNER_LOADING), s, 26, 0, 134, 24);
}

// The game's emblem: a moonstone board corner with a crescent over it.
void draw_icon(Canvas& c, const Words&) {
    cairo_t* cr = c.cr;
    rounded_rect(cr, 2, 2, 60, 60, 12);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 2, 0, 62);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.20, 0.17, 0.45);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.05, 0.04, 0.15);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    set_colour(cr, ink::gold);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    glow(cr, 32, 26, 22, ink::lilac, 0.4);
    set_colour(cr, ink::pale_gold);
    mark_path(cr, Mark::Crescent, 32, 24, 15);
    cairo_fill(cr);
    const int colours[] = {1, 6, 3};
    for (int i = 0; i < 3; i++) {
        double x = 16 + i * 16, y = 50;
        Rgb base = SIDE_COLOUR[colours[i]];
        cairo_pattern_t* s = cairo_pattern_create_radial(x - 2, y - 2, 0.5, x, y, 7);
        Rgb hi = mix(base, ink::white, 0.6);
        cairo_pattern_add_color_stop_rgb(s, 0, hi.r, hi.g, hi.b);
        cairo_pattern_add_color_stop_rgb(s, 1, base.r * 0.6, base.g * 0.6, base.b * 0.6);
        cairo_set_source(cr, s);
        cairo_arc(cr, x, y, 6.5, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(s);
    }
}
