// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/datagen/pictures/scene_kit.h"
#include <algorithm>
#include <cmath>

void night_sky(Canvas& c, double x, double y, double w, double h, Rgb top, Rgb bottom, int stars, int seed) {
    cairo_t* cr = c.cr;
    vertical_gradient(cr, x, y, w, h, top, bottom);
    // a few soft clouds of violet light: large glows at seeded places
    Rng rng{uint64_t(seed)};
    for (int i = 0; i < 5; i++) {
        double gx = x + rng.uniform() * w, gy = y + rng.uniform() * h * 0.7;
        glow(cr, gx, gy, w * (0.15 + 0.2 * rng.uniform()), mix(ink::violet, ink::rose, rng.uniform() * 0.4), 0.12);
    }
    star_field(cr, x, y, w, h * 0.8, stars, seed + 7, 0.9);
}

void full_moon(cairo_t* cr, double cx, double cy, double r, int seed) {
    glow(cr, cx, cy, r * 3.2, ink::lilac, 0.35);
    cairo_pattern_t* disc = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.3, r * 0.1, cx, cy, r);
    cairo_pattern_add_color_stop_rgb(disc, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(disc, 0.7, ink::moon.r, ink::moon.g, ink::moon.b);
    cairo_pattern_add_color_stop_rgb(disc, 1, 0.72, 0.74, 0.9);
    cairo_set_source(cr, disc);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(disc);
    Rng rng{uint64_t(seed)};
    for (int i = 0; i < 7; i++) {   // soft grey seas
        double a = rng.uniform(0, 2 * M_PI), d = rng.uniform(0, r * 0.6);
        set_colour(cr, hex(0x9aa0c8), 0.35);
        cairo_arc(cr, cx + d * cos(a), cy + d * sin(a), r * rng.uniform(0.08, 0.22), 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

void eclipsed_moon(cairo_t* cr, double cx, double cy, double r) {
    glow(cr, cx, cy, r * 2.6, hex(0x6d7cff), 0.4);
    cairo_pattern_t* corona = cairo_pattern_create_radial(cx, cy, r * 0.95, cx, cy, r * 1.5);
    cairo_pattern_add_color_stop_rgba(corona, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(corona, 0.15, 0.8, 0.85, 1, 0.8);
    cairo_pattern_add_color_stop_rgba(corona, 1, 0.4, 0.45, 1, 0);
    cairo_set_source(cr, corona);
    cairo_arc(cr, cx, cy, r * 1.5, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(corona);
    // streamers of the corona
    for (int k = 0; k < 12; k++) {
        double a = k * M_PI / 6 + 0.2, len = r * (1.5 + 0.35 * ((k * 7) % 3));
        cairo_pattern_t* s = cairo_pattern_create_linear(cx, cy, cx + len * cos(a), cy + len * sin(a));
        cairo_pattern_add_color_stop_rgba(s, 0.6, 0.85, 0.9, 1, 0.5);
        cairo_pattern_add_color_stop_rgba(s, 1, 0.5, 0.55, 1, 0);
        cairo_set_source(cr, s);
        cairo_move_to(cr, cx + r * cos(a + 0.12), cy + r * sin(a + 0.12));
        cairo_line_to(cr, cx + len * cos(a), cy + len * sin(a));
        cairo_line_to(cr, cx + r * cos(a - 0.12), cy + r * sin(a - 0.12));
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_pattern_destroy(s);
    }
    set_colour(cr, hex(0x05040f));
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
}

void rising_sun(cairo_t* cr, double cx, double cy, double r) {
    glow(cr, cx, cy, r * 5, hex(0xffc070), 0.55);
    for (int k = 0; k < 16; k++) {
        double a = k * M_PI / 8;
        cairo_pattern_t* ray = cairo_pattern_create_linear(cx, cy, cx + r * 4 * cos(a), cy + r * 4 * sin(a));
        cairo_pattern_add_color_stop_rgba(ray, 0, 1, 0.9, 0.6, 0.35);
        cairo_pattern_add_color_stop_rgba(ray, 1, 1, 0.8, 0.5, 0);
        cairo_set_source(cr, ray);
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + r * 4 * cos(a + 0.07), cy + r * 4 * sin(a + 0.07));
        cairo_line_to(cr, cx + r * 4 * cos(a - 0.07), cy + r * 4 * sin(a - 0.07));
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_pattern_destroy(ray);
    }
    cairo_pattern_t* disc = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgb(disc, 0, 1, 1, 0.9);
    cairo_pattern_add_color_stop_rgb(disc, 1, 1, 0.82, 0.45);
    cairo_set_source(cr, disc);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(disc);
}

static void glass_house(cairo_t* cr, double x, double base, double w, double h, Rgb glass, Rgb lit, double light,
                        Rng& rng) {
    double wall = h * 0.55, roof = h - wall;
    // walls and an arched glass roof
    cairo_move_to(cr, x, base);
    cairo_line_to(cr, x, base - wall);
    cairo_curve_to(cr, x, base - wall - roof * 0.9, x + w, base - wall - roof * 0.9, x + w, base - wall);
    cairo_line_to(cr, x + w, base);
    cairo_close_path(cr);
    cairo_pattern_t* body = cairo_pattern_create_linear(0, base - h, 0, base);
    Rgb top = mix(glass, lit, light * 0.5);
    cairo_pattern_add_color_stop_rgb(body, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(body, 1, glass.r, glass.g, glass.b);
    cairo_set_source(cr, body);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(body);
    Rgb lead = scale(glass, 0.45);
    set_colour(cr, lead);
    cairo_set_line_width(cr, std::max(1.0, w / 60));
    cairo_stroke(cr);
    // panes: mullions and transoms, some lit from inside
    int cols = std::max(2, int(w / 14));
    for (int i = 1; i < cols; i++) {
        double px = x + w * i / cols;
        cairo_move_to(cr, px, base);
        cairo_line_to(cr, px, base - wall - roof * 0.55 * sin(M_PI * i / cols));
    }
    for (double f : {0.33, 0.66}) {
        cairo_move_to(cr, x, base - wall * f);
        cairo_line_to(cr, x + w, base - wall * f);
    }
    cairo_stroke(cr);
    for (int i = 0; i < cols; i++)
        for (int j = 0; j < 3; j++)
            if (rng.uniform() < light * 0.45) {
                double px = x + w * i / cols, py = base - wall * (j + 1) / 3;
                glow(cr, px + w / cols / 2, py + wall / 6, w / cols, lit, 0.5);
                set_colour(cr, lit, 0.55);
                cairo_rectangle(cr, px + 1.5, py + 1.5, w / cols - 3, wall / 3 - 3);
                cairo_fill(cr);
            }
    // a finial on the roof
    set_colour(cr, lead);
    double peak = base - wall - roof * 0.675;   // where the arched roof tops out
    cairo_move_to(cr, x + w / 2, peak);
    cairo_line_to(cr, x + w / 2, peak - h * 0.1);
    cairo_stroke(cr);
}

void glass_city(cairo_t* cr, double x, double base, double w, double h, Rgb glass, Rgb lit, double light, int seed) {
    Rng rng{uint64_t(seed)};
    // two rows: the far houses smaller and hazier
    for (int row = 0; row < 2; row++) {
        double scale_row = row == 0 ? 0.65 : 1.0;
        Rgb g = row == 0 ? mix(glass, ink::violet, 0.35) : glass;
        double px = x - rng.uniform(0, 30);
        while (px < x + w) {
            double hw = h * scale_row * rng.uniform(0.35, 0.7), hh = h * scale_row * rng.uniform(0.55, 1.0);
            glass_house(cr, px, base - (row == 0 ? h * 0.08 : 0), hw, hh, g, lit, light * (row ? 1 : 0.6), rng);
            px += hw * rng.uniform(0.8, 1.15);
        }
    }
}

void garden_hedge(cairo_t* cr, double x, double base, double w, double h, Rgb leaf, int seed, bool flowers) {
    Rng rng{uint64_t(seed)};
    for (int layer = 0; layer < 2; layer++) {
        Rgb c = layer == 0 ? scale(leaf, 0.55) : leaf;
        double px = x - 10;
        while (px < x + w + 10) {
            double r = h * rng.uniform(0.35, 0.6) * (layer ? 1 : 1.2);
            cairo_arc(cr, px, base - (layer ? h * 0.25 : h * 0.45), r, 0, 2 * M_PI);
            px += r * 1.1;
        }
        cairo_rectangle(cr, x - 10, base - h * (layer ? 0.3 : 0.5), w + 20, h);
        set_colour(cr, c);
        cairo_fill(cr);
    }
    if (!flowers) return;
    const Rgb petals[] = {ink::rose, ink::lilac, ink::pale_gold, hex(0x8fd0ff)};
    for (int i = 0; i < int(w / 9); i++) {
        double fx = x + rng.uniform() * w, fy = base - h * rng.uniform(0.1, 0.75);
        Rgb p = petals[rng.below(4)];
        glow(cr, fx, fy, 5, p, 0.35);
        set_colour(cr, p, 0.9);
        star_path(cr, fx, fy, 2.4, 1.1, 5, rng.uniform());
        cairo_fill(cr);
    }
}

void lantern(cairo_t* cr, double cx, double cy, double size, double light) {
    double s = size;
    if (light > 0) glow(cr, cx, cy, s * 2.4, hex(0xffc46a), 0.6 * light);
    // hoop and cap
    set_colour(cr, hex(0x3a2a1a));
    cairo_set_line_width(cr, s * 0.08);
    cairo_arc(cr, cx, cy - s * 0.75, s * 0.2, M_PI, 2 * M_PI);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - s * 0.38, cy - s * 0.5);
    cairo_line_to(cr, cx + s * 0.38, cy - s * 0.5);
    cairo_line_to(cr, cx + s * 0.2, cy - s * 0.7);
    cairo_line_to(cr, cx - s * 0.2, cy - s * 0.7);
    cairo_close_path(cr);
    set_colour(cr, ink::gold);
    cairo_fill(cr);
    // glass body
    cairo_rectangle(cr, cx - s * 0.3, cy - s * 0.5, s * 0.6, s * 0.85);
    cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, 0, cx, cy, s * 0.6);
    Rgb hot = mix(hex(0x4a3a5a), hex(0xfff0b0), light), warm = mix(hex(0x2a2038), hex(0xffa640), light);
    cairo_pattern_add_color_stop_rgb(g, 0, hot.r, hot.g, hot.b);
    cairo_pattern_add_color_stop_rgb(g, 1, warm.r, warm.g, warm.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    set_colour(cr, ink::gold);
    cairo_set_line_width(cr, s * 0.06);
    cairo_rectangle(cr, cx - s * 0.3, cy - s * 0.5, s * 0.6, s * 0.85);
    cairo_move_to(cr, cx, cy - s * 0.5);
    cairo_line_to(cr, cx, cy + s * 0.35);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - s * 0.36, cy + s * 0.35);
    cairo_line_to(cr, cx + s * 0.36, cy + s * 0.35);
    cairo_line_to(cr, cx + s * 0.25, cy + s * 0.5);
    cairo_line_to(cr, cx - s * 0.25, cy + s * 0.5);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void rosette(cairo_t* cr, double cx, double cy, double radius, const Rgb* colours, int colour_count, int petals,
             int seed, double shimmer) {
    Rng rng{uint64_t(seed)};
    const int rings = 6;
    Rgb lead = LEAD;
    for (int ring = rings - 1; ring >= 0; ring--) {
        double r0 = radius * ring / rings, r1 = radius * (ring + 1) / rings;
        int panes = ring == 0 ? 1 : petals * (ring < 3 ? 1 : 2);
        for (int p = 0; p < panes; p++) {
            double a0 = 2 * M_PI * p / panes + (ring % 2) * M_PI / panes, a1 = a0 + 2 * M_PI / panes;
            Rgb col = colours[(ring + p * (ring % 3 == 1 ? 1 : 2)) % colour_count];
            col = mix(col, ink::white, rng.uniform(0, shimmer));
            if (ring == 0) {
                cairo_arc(cr, cx, cy, r1, 0, 2 * M_PI);
            } else {
                cairo_arc(cr, cx, cy, r1, a0, a1);
                cairo_arc_negative(cr, cx, cy, r0, a1, a0);
                cairo_close_path(cr);
            }
            set_colour(cr, col);
            cairo_fill_preserve(cr);
            set_colour(cr, lead);
            cairo_set_line_width(cr, std::max(2.0, radius / 80));
            cairo_stroke(cr);
        }
    }
    // petal arcs over the rings, like the tracery of a rose window
    set_colour(cr, lead);
    cairo_set_line_width(cr, std::max(2.5, radius / 60));
    for (int p = 0; p < petals; p++) {
        double a = 2 * M_PI * p / petals;
        cairo_arc(cr, cx + radius * 0.5 * cos(a), cy + radius * 0.5 * sin(a), radius * 0.5, 0, 2 * M_PI);
        cairo_stroke(cr);
    }
}

void gold_frame(cairo_t* cr, double x, double y, double w, double h, double line) {
    set_colour(cr, ink::gold);
    cairo_set_line_width(cr, line);
    cairo_rectangle(cr, x, y, w, h);
    cairo_stroke(cr);
    set_colour(cr, ink::gold, 0.5);
    cairo_set_line_width(cr, line * 0.5);
    cairo_rectangle(cr, x + line * 3, y + line * 3, w - line * 6, h - line * 6);
    cairo_stroke(cr);
    for (int k = 0; k < 4; k++) {
        double px = k % 2 ? x + w : x, py = k / 2 ? y + h : y;
        glint(cr, px, py, line * 4, ink::pale_gold, 0.5);
    }
}

void figure_silhouette(cairo_t* cr, double cx, double base, double height, Rgb colour, double alpha) {
    double hh = height;
    cairo_arc(cr, cx, base - hh * 0.86, hh * 0.075, 0, 2 * M_PI);
    cairo_move_to(cr, cx - hh * 0.05, base - hh * 0.78);
    cairo_curve_to(cr, cx - hh * 0.16, base - hh * 0.74, cx - hh * 0.17, base - hh * 0.5, cx - hh * 0.2, base);
    cairo_line_to(cr, cx + hh * 0.2, base);
    cairo_curve_to(cr, cx + hh * 0.17, base - hh * 0.5, cx + hh * 0.16, base - hh * 0.74, cx + hh * 0.05,
                   base - hh * 0.78);
    cairo_close_path(cr);
    set_colour(cr, colour, alpha);
    cairo_fill(cr);
}
