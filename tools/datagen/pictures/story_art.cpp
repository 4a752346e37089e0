// SPDX-License-Identifier: GPL-3.0-or-later
// Illustrations: the three board stages, the story's pages and the music
// room's pictures. Scenes are drawn in a 400 x 400 space and scaled to fit.
#include "tools/datagen/pictures/picture_set.h"
#include "tools/datagen/pictures/scene_kit.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// ---- stages ------------------------------------------------------------------

// The board covers the middle 320 x 320 of a stage (its ring of blocks from 40
// to 360); its 256 x 256 playing field shows the stage through the empty
// cells, so the middle stays dark and calm and the life is in the margins.
static void dark_field(cairo_t* cr, Rgb centre, Rgb edge) {
    cairo_pattern_t* g = cairo_pattern_create_radial(200, 200, 10, 200, 200, 200);
    cairo_pattern_add_color_stop_rgb(g, 0, centre.r, centre.g, centre.b);
    cairo_pattern_add_color_stop_rgb(g, 1, edge.r, edge.g, edge.b);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
}

static void moon_garden_stage(Canvas& c) {
    cairo_t* cr = c.cr;
    dark_field(cr, hex(0x101a3a), hex(0x0c2a2a));
    // hedges and flowers all round the margin
    for (int side = 0; side < 4; side++) {
        cairo_save(cr);
        cairo_translate(cr, 200, 200);
        cairo_rotate(cr, side * M_PI / 2);
        cairo_translate(cr, -200, -200);
        garden_hedge(cr, 0, 34, 400, 34, hex(0x1f5a46), 60 + side, true);
        cairo_restore(cr);
    }
    // the pond under the board reflects the stars and a blurred moon
    glow(cr, 250, 150, 90, ink::lilac, 0.12);
    star_field(cr, 72, 72, 256, 256, 70, 63, 0.45);
    for (int k = 0; k < 5; k++) {
        set_colour(cr, ink::moon, 0.05);
        cairo_set_line_width(cr, 1);
        cairo_arc(cr, 250, 150, 20 + k * 18, 0, 2 * M_PI);
        cairo_stroke(cr);
    }
}

static void star_tower_stage(Canvas& c) {
    cairo_t* cr = c.cr;
    dark_field(cr, hex(0x1a1040), hex(0x2a1a50));
    // brass rings of an astrolabe laid into the floor
    for (int k = 0; k < 6; k++) {
        double r = 60 + k * 30;
        set_colour(cr, hex(0xc89a4a), k == 5 ? 0.9 : 0.18);
        cairo_set_line_width(cr, k == 5 ? 3 : 1.5);
        cairo_arc(cr, 200, 200, r, 0, 2 * M_PI);
        cairo_stroke(cr);
    }
    for (int k = 0; k < 24; k++) {
        double a = k * M_PI / 12;
        set_colour(cr, hex(0xe8c77a), 0.8);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, 200 + 182 * cos(a), 200 + 182 * sin(a));
        cairo_line_to(cr, 200 + 198 * cos(a), 200 + 198 * sin(a));
        cairo_stroke(cr);
        if (k % 2 == 0) {
            glow(cr, 200 + 190 * cos(a + 0.13), 200 + 190 * sin(a + 0.13), 6, ink::lilac, 0.6);
            set_colour(cr, ink::pale_gold);
            star_path(cr, 200 + 190 * cos(a + 0.13), 200 + 190 * sin(a + 0.13), 4, 1.5, 5);
            cairo_fill(cr);
        }
    }
    // constellations faint under the board
    Rng rng{71};
    double px = 100, py = 120;
    for (int k = 0; k < 14; k++) {
        double nx = 80 + rng.uniform() * 240, ny = 80 + rng.uniform() * 240;
        set_colour(cr, ink::lilac, 0.12);
        cairo_set_line_width(cr, 1);
        if (k % 4) {
            cairo_move_to(cr, px, py);
            cairo_line_to(cr, nx, ny);
            cairo_stroke(cr);
        }
        set_colour(cr, ink::moon, 0.4);
        cairo_arc(cr, nx, ny, 1.5, 0, 2 * M_PI);
        cairo_fill(cr);
        px = nx, py = ny;
    }
}

static void moon_rim_stage(Canvas& c) {
    cairo_t* cr = c.cr;
    dark_field(cr, hex(0x04040e), hex(0x0a1030));
    // the corona of the eclipse rings the board; dust drifts across it
    cairo_pattern_t* ring = cairo_pattern_create_radial(200, 200, 150, 200, 200, 210);
    cairo_pattern_add_color_stop_rgba(ring, 0, 0.4, 0.5, 1, 0);
    cairo_pattern_add_color_stop_rgba(ring, 0.35, 0.75, 0.8, 1, 0.55);
    cairo_pattern_add_color_stop_rgba(ring, 1, 0.3, 0.35, 0.9, 0);
    cairo_set_source(cr, ring);
    cairo_paint(cr);
    cairo_pattern_destroy(ring);
    for (int k = 0; k < 36; k++) {
        double a = k * M_PI / 18 + 0.05 * (k % 3);
        double len = 195 + (k % 4) * 4;
        set_colour(cr, hex(0xc8d0ff), 0.35);
        cairo_set_line_width(cr, 1.5);
        cairo_move_to(cr, 200 + 170 * cos(a), 200 + 170 * sin(a));
        cairo_line_to(cr, 200 + len * cos(a), 200 + len * sin(a));
        cairo_stroke(cr);
    }
    star_field(cr, 0, 0, 400, 500, 90, 81, 0.5);
}

void draw_stage(Canvas& c, int stage) {
    if (stage == 1) moon_garden_stage(c);
    if (stage == 2) star_tower_stage(c);
    if (stage == 3) moon_rim_stage(c);
}

// ---- story scenes -------------------------------------------------------------

static void city_at_night(Canvas& c) {
    night_sky(c, 0, 0, 400, 400, hex(0x07061a), hex(0x2a2466), 110, 101);
    full_moon(c.cr, 318, 258, 38, 102);   // rising behind the city, below the page's lines
    glass_city(c.cr, -10, 330, 420, 150, hex(0x3a3680), hex(0xffd890), 0.8, 103);
    garden_hedge(c.cr, 0, 400, 400, 80, hex(0x1f4a4a), 104, true);
}

static void city_in_eclipse(Canvas& c) {
    night_sky(c, 0, 0, 400, 400, hex(0x030310), hex(0x161a44), 80, 111);
    eclipsed_moon(c.cr, 200, 120, 52);
    glass_city(c.cr, -10, 340, 420, 140, hex(0x1e2248), hex(0x8fa0ff), 0.1, 103);
    // frost over everything
    Rng rng{112};
    for (int i = 0; i < 120; i++) {
        set_colour(c.cr, hex(0xc8e0ff), rng.uniform(0.1, 0.4));
        star_path(c.cr, rng.uniform(0, 400), rng.uniform(250, 400), rng.uniform(1.5, 4), 0.5, 6, rng.uniform());
        cairo_fill(c.cr);
    }
    garden_hedge(c.cr, 0, 400, 400, 60, hex(0x142a38), 104, false);
}

static void great_board(Canvas& c) {
    cairo_t* cr = c.cr;
    night_sky(c, 0, 0, 400, 400, hex(0x0a0824), hex(0x1c1846), 60, 121);
    glow(cr, 200, 120, 160, ink::lilac, 0.3);
    // the Board in perspective, with stones of many colours
    auto at = [](double u, double v, double* x, double* y) {
        double depth = 0.55 + 0.45 * v;
        *x = 200 + (u - 0.5) * 320 * depth;
        *y = 170 + v * 170;
    };
    double x, y;
    at(0, 0, &x, &y);
    cairo_move_to(cr, x, y);
    at(1, 0, &x, &y);
    cairo_line_to(cr, x, y);
    at(1, 1, &x, &y);
    cairo_line_to(cr, x, y);
    at(0, 1, &x, &y);
    cairo_line_to(cr, x, y);
    cairo_close_path(cr);
    set_colour(cr, hex(0x2a2563));
    cairo_fill_preserve(cr);
    set_colour(cr, ink::gold);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    set_colour(cr, ink::gold, 0.5);
    cairo_set_line_width(cr, 1);
    for (int k = 1; k < 8; k++) {
        double x0, y0, x1, y1;
        at(k / 8.0, 0, &x0, &y0);
        at(k / 8.0, 1, &x1, &y1);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        at(0, k / 8.0, &x0, &y0);
        at(1, k / 8.0, &x1, &y1);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
    }
    cairo_stroke(cr);
    Rng rng{122};
    for (int i = 0; i < 16; i++) {
        int col = rng.below(8), row = rng.below(8);
        at((col + 0.5) / 8, (row + 0.5) / 8, &x, &y);
        double r = 8 + 6 * (row / 8.0);
        Rgb base = SIDE_COLOUR[1 + rng.below(7)];
        glow(cr, x, y, r * 2, base, 0.4);
        ellipse_path(cr, x, y, r, r * 0.6);
        set_colour(cr, base);
        cairo_fill(cr);
    }
}

static void six_keepers(Canvas& c) {
    night_sky(c, 0, 0, 400, 400, hex(0x08071c), hex(0x221c50), 90, 131);
    eclipsed_moon(c.cr, 200, 80, 30);
    const int colours[] = {2, 4, 5, 7, 3};
    const double heights[] = {150, 175, 160, 200, 185};
    for (int i = 0; i < 5; i++) {
        double x = 50 + i * 75;
        glow(c.cr, x, 300, 55, SIDE_COLOUR[colours[i]], 0.5);
        figure_silhouette(c.cr, x, 380, heights[i], hex(0x0a0818), 1.0);
        set_colour(c.cr, mix(SIDE_COLOUR[colours[i]], ink::white, 0.3));
        mark_path(c.cr, SIDE_MARK[colours[i]], x, 380 - heights[i] * 1.05, 9);
        cairo_fill(c.cr);
    }
    // and the sixth, a shadow behind them all
    figure_silhouette(c.cr, 200, 380, 330, hex(0x3a40a0), 0.25);
}

static void setting_out(Canvas& c) {
    cairo_t* cr = c.cr;
    night_sky(c, 0, 0, 400, 400, hex(0x06051a), hex(0x241e58), 120, 141);
    eclipsed_moon(cr, 335, 252, 24);   // low over the city, below the page's lines
    glass_city(cr, -10, 300, 420, 120, hex(0x22245a), hex(0x8fa0ff), 0.15, 142);
    // the garden wall and the girl with her lantern, a cat's eyes on the roof
    set_colour(cr, hex(0x141230));
    cairo_rectangle(cr, 0, 300, 400, 100);
    cairo_fill(cr);
    figure_silhouette(cr, 150, 300, 120, hex(0x0a0818), 1.0);
    lantern(cr, 180, 250, 18, 1.0);
    for (double x : {318.0, 330.0}) {
        glow(cr, x, 232, 6, hex(0xffc040), 0.8);
        set_colour(cr, hex(0xffd060));
        cairo_arc(cr, x, 232, 2, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

static void fallen_lantern(Canvas& c) {
    cairo_t* cr = c.cr;
    night_sky(c, 0, 0, 400, 400, hex(0x030308), hex(0x10122a), 40, 151);
    glass_city(cr, -10, 260, 420, 100, hex(0x14162e), hex(0x4050a0), 0.05, 152);
    set_colour(cr, hex(0x0c0c20));
    cairo_rectangle(cr, 0, 260, 400, 140);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, 220, 330);
    cairo_rotate(cr, 1.3);
    lantern(cr, 0, 0, 30, 0.25);
    cairo_restore(cr);
    glow(cr, 220, 330, 14, hex(0xff4a30), 0.9);
}

static void dawn_over_city(Canvas& c) {
    cairo_t* cr = c.cr;
    vertical_gradient(cr, 0, 0, 400, 400, hex(0x2a3a88), hex(0xffb890));
    rising_sun(cr, 200, 300, 40);
    glass_city(cr, -10, 340, 420, 150, hex(0x8a86c8), hex(0xfff0c0), 0.6, 103);
    garden_hedge(cr, 0, 400, 400, 70, hex(0x3f8a5a), 104, true);
}

static void keepers_gathered(Canvas& c) {
    cairo_t* cr = c.cr;
    vertical_gradient(cr, 0, 0, 400, 400, hex(0x1a1a50), hex(0xc08898));
    glow(cr, 200, 380, 220, hex(0xffc890), 0.5);
    const int colours[] = {2, 4, 5, 1, 7, 3, 6};
    for (int i = 0; i < 7; i++) {
        double x = 40 + i * 53, h = i == 3 ? 150 : 170 + 12 * ((i * 5) % 3);
        glow(cr, x, 320, 40, SIDE_COLOUR[colours[i]], 0.5);
        figure_silhouette(cr, x, 390, h, hex(0x100c24), 1.0);
    }
    lantern(cr, 215, 300, 16, 1.0);
}

static void garden_by_day(Canvas& c) {
    cairo_t* cr = c.cr;
    vertical_gradient(cr, 0, 0, 400, 400, hex(0x6a8ad8), hex(0xffe0c0));
    // the page's lines run over most of this sky: the sun stands beyond the
    // picture's corner and only its warm light comes in; the moon, which stays
    // in the sky by day, keeps to a gap at the right end of the lines
    glow(cr, 400, 0, 190, hex(0xfff0c8), 0.6);
    set_colour(cr, ink::white, 0.7);
    cairo_arc(cr, 372, 178, 14, 0, 2 * M_PI);
    cairo_fill(cr);
    glass_city(cr, -10, 300, 420, 120, hex(0xa8a4e0), hex(0xffffff), 0.4, 161);
    garden_hedge(cr, 0, 400, 400, 110, hex(0x4f9a5a), 162, true);
    for (int i = 0; i < 4; i++) lantern(cr, 60 + i * 95, 270 - (i % 2) * 10, 12, 0.6);
}

// The page's lines are added over the picture (drawn at half opacity) from
// its top down to `text_bottom`: there its bright parts are toned down
// smoothly to a dim ceiling, so the letters stay far brighter than anything
// behind them (moon, sun, eclipse and daylight skies included); below, the
// picture keeps its full light.
static void calm_text_column(Canvas& c, double text_bottom) {
    constexpr double KNEE = 0.3, CEILING = 0.5, EASE = 30;
    std::vector<uint8_t> rgba = canvas_rgba(c);
    for (int y = 0; y < c.height; y++) {
        double weight = y <= text_bottom ? 1.0 : 0.5 + 0.5 * std::cos(M_PI * std::min(1.0, (y - text_bottom) / EASE));
        if (weight <= 0) continue;
        for (int x = 0; x < c.width; x++) {
            uint8_t* p = &rgba[(size_t(y) * c.width + x) * 4];
            double level = std::max({p[0], p[1], p[2]}) / 255.0;
            if (level <= KNEE) continue;
            double calmed = KNEE + (CEILING - KNEE) * std::tanh((level - KNEE) / (CEILING - KNEE));
            double k = 1 - weight + weight * calmed / level;
            for (int ch = 0; ch < 3; ch++) p[ch] = uint8_t(std::lround(p[ch] * k));
        }
    }
    canvas_from_rgba(c, rgba);
}

void draw_story_page(Canvas& c, const char* stem) {
    // text_bottom: where the longest page drawn over the picture ends
    // (line k of a page covers y 14 + 30k to 39 + 30k of the picture)
    struct Page {
        const char* stem;
        void (*scene)(Canvas&);
        double text_bottom;
    };
    const Page pages[] = {
        {"op1", city_at_night, 249},   {"op2", city_in_eclipse, 309}, {"op3", great_board, 129},
        {"op4", six_keepers, 279},     {"op5", setting_out, 249},     {"baded", fallen_lantern, 249},
        {"ed1", dawn_over_city, 189},  {"ed2", keepers_gathered, 249}, {"ed3", garden_by_day, 339},
    };
    for (const Page& p : pages)
        if (!strcmp(p.stem, stem)) {
            p.scene(c);
            calm_text_column(c, p.text_bottom);
        }
}

// ---- music room ---------------------------------------------------------------

static void star_tower(Canvas& c) {
    cairo_t* cr = c.cr;
    night_sky(c, 0, 0, 400, 400, hex(0x0a0828), hex(0x3a2a70), 150, 171);
    // the tower: a tall dark cylinder with a domed top and a telescope
    set_colour(cr, hex(0x120e2a));
    cairo_rectangle(cr, 160, 150, 80, 250);
    cairo_fill(cr);
    cairo_arc(cr, 200, 150, 52, M_PI, 2 * M_PI);
    cairo_fill(cr);
    cairo_move_to(cr, 205, 120);
    cairo_line_to(cr, 270, 70);
    cairo_set_line_width(cr, 12);
    cairo_stroke(cr);
    for (int k = 0; k < 4; k++) {
        glow(cr, 200, 190 + k * 50, 12, ink::lilac, 0.5);
        set_colour(cr, hex(0xd0b0ff), 0.8);
        cairo_rectangle(cr, 194, 182 + k * 50, 12, 16);
        cairo_fill(cr);
    }
    set_colour(cr, SIDE_COLOUR[7]);
    star_path(cr, 300, 60, 14, 5, 5);
    cairo_fill(cr);
}

static void lantern_tale(Canvas& c) {
    night_sky(c, 0, 0, 400, 400, hex(0x100a20), hex(0x3a2040), 60, 181);
    lantern(c.cr, 200, 210, 90, 1.0);
}

static void locked_piece(Canvas& c) {
    cairo_t* cr = c.cr;
    vertical_gradient(cr, 0, 0, 400, 400, hex(0x2a2650), hex(0x121030));
    const Rgb panes[] = {hex(0x3a3470), hex(0x2c2860), hex(0x443a80)};
    rosette(cr, 200, 200, 170, panes, 3, 8, 191);
    // a keyhole: this piece's picture is still veiled
    set_colour(cr, hex(0x0a0818));
    cairo_arc(cr, 200, 180, 26, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_move_to(cr, 186, 195);
    cairo_line_to(cr, 214, 195);
    cairo_line_to(cr, 224, 260);
    cairo_line_to(cr, 176, 260);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void draw_music_picture(Canvas& c, int piece) {
    void (*scenes[])(Canvas&) = {city_at_night, great_board, star_tower, city_in_eclipse,
                                 lantern_tale,  dawn_over_city, locked_piece};
    cairo_save(c.cr);
    cairo_scale(c.cr, c.width / 400.0, c.height / 400.0);
    scenes[piece](c);
    cairo_restore(c.cr);
    gold_frame(c.cr, 3, 3, c.width - 6, c.height - 6, 2);
}
