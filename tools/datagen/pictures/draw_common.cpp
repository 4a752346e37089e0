// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/datagen/pictures/draw_common.h"
#include "tools/datagen/pictures/png_write.h"
#include <algorithm>
#include <cmath>
#include <cstdio>

const Rgb SIDE_COLOUR[8] = {
    hex(0xc9c6d8),   // 0 neutral moonstone
    hex(0xe0445e),   // 1 rose
    hex(0xf2962a),   // 2 amber
    hex(0xf4e04a),   // 3 lemon gold
    hex(0x3cb85a),   // 4 leaf green
    hex(0x3ccbe0),   // 5 river cyan
    hex(0x3f52e8),   // 6 night blue
    hex(0xb94ad8),   // 7 star violet
};
const Mark SIDE_MARK[8] = {Mark::None,  Mark::Heart, Mark::Triangle, Mark::Square,
                           Mark::Diamond, Mark::Cross, Mark::Crescent, Mark::Star};

Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb scale(Rgb c, double k) { return {std::min(1.0, c.r * k), std::min(1.0, c.g * k), std::min(1.0, c.b * k)}; }
void set_colour(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// ---- canvases ------------------------------------------------------------

Canvas new_canvas(int width, int height) {
    Canvas c;
    c.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    c.cr = cairo_create(c.surface);
    c.width = width;
    c.height = height;
    return c;
}

void free_canvas(Canvas& c) {
    if (c.cr) cairo_destroy(c.cr);
    if (c.surface) cairo_surface_destroy(c.surface);
    c = Canvas{};
}

void fill_canvas(Canvas& c, Rgb colour) {
    cairo_save(c.cr);
    set_colour(c.cr, colour);
    cairo_set_operator(c.cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(c.cr);
    cairo_restore(c.cr);
}

std::vector<uint8_t> canvas_rgba(const Canvas& c) {
    cairo_surface_flush(c.surface);
    const uint8_t* data = cairo_image_surface_get_data(c.surface);
    int stride = cairo_image_surface_get_stride(c.surface);
    std::vector<uint8_t> out(size_t(c.width) * c.height * 4);
    for (int y = 0; y < c.height; y++) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < c.width; x++) {
            uint32_t p = row[x];
            int a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            if (a > 0 && a < 255) {   // cairo keeps premultiplied colour
                r = std::min(255, (r * 255 + a / 2) / a);
                g = std::min(255, (g * 255 + a / 2) / a);
                b = std::min(255, (b * 255 + a / 2) / a);
            }
            uint8_t* o = &out[(size_t(y) * c.width + x) * 4];
            o[0] = uint8_t(r), o[1] = uint8_t(g), o[2] = uint8_t(b), o[3] = uint8_t(a);
        }
    }
    return out;
}

void canvas_from_rgba(Canvas& c, const std::vector<uint8_t>& rgba) {
    cairo_surface_flush(c.surface);
    uint8_t* data = cairo_image_surface_get_data(c.surface);
    int stride = cairo_image_surface_get_stride(c.surface);
    for (int y = 0; y < c.height; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < c.width; x++) {
            const uint8_t* p = &rgba[(size_t(y) * c.width + x) * 4];
            uint32_t a = p[3];
            uint32_t r = (p[0] * a + 127) / 255, g = (p[1] * a + 127) / 255, b = (p[2] * a + 127) / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(c.surface);
}

static std::string picture_folder = ".";
void set_picture_folder(const std::string& folder) { picture_folder = folder; }

bool save_picture(const Canvas& c, const char* stem, Store store) {
    std::vector<uint8_t> rgba = canvas_rgba(c);
    PngColour colour = PngColour::RGBA;
    if (store == Store::Opaque) {
        // composite over black, so a stray transparent pixel stays dark
        for (size_t i = 0; i < rgba.size(); i += 4)
            for (int k = 0; k < 3; k++) rgba[i + k] = uint8_t(rgba[i + k] * rgba[i + 3] / 255);
        colour = PngColour::RGB;
    } else if (store == Store::Additive) {
        // The picture over black is what should be added. The game adds
        // colour x alpha, so alpha carries the brightness and the colour is
        // kept at full strength; an alpha-blended draw then shows the same glow.
        for (size_t i = 0; i < rgba.size(); i += 4) {
            int a = rgba[i + 3];
            int r = rgba[i] * a / 255, g = rgba[i + 1] * a / 255, b = rgba[i + 2] * a / 255;
            int level = std::max({r, g, b});
            if (level > 0) {
                r = (r * 255 + level / 2) / level;
                g = (g * 255 + level / 2) / level;
                b = (b * 255 + level / 2) / level;
            }
            rgba[i] = uint8_t(r), rgba[i + 1] = uint8_t(g), rgba[i + 2] = uint8_t(b);
            rgba[i + 3] = uint8_t(level);
        }
    }
    std::string path = picture_folder + "/" + stem + ".png";
    if (!write_png_file(path, rgba, c.width, c.height, colour)) {
        fprintf(stderr, "velmora-datagen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Box blur of premultiplied pixels, horizontal then vertical.
static void box_pass(std::vector<float>& px, int w, int h, int radius, bool horizontal) {
    std::vector<float> line(size_t(std::max(w, h)) * 4);
    int n = horizontal ? w : h, lines = horizontal ? h : w;
    for (int l = 0; l < lines; l++) {
        auto at = [&](int i) -> float* {
            size_t index = horizontal ? size_t(l) * w + i : size_t(i) * w + l;
            return &px[index * 4];
        };
        for (int k = 0; k < 4; k++) {
            double sum = 0;
            for (int i = -radius; i <= radius; i++) sum += at(std::clamp(i, 0, n - 1))[k];
            for (int i = 0; i < n; i++) {
                line[size_t(i) * 4 + k] = float(sum / (2 * radius + 1));
                sum += at(std::min(i + radius + 1, n - 1))[k] - at(std::max(i - radius, 0))[k];
            }
        }
        for (int i = 0; i < n; i++)
            for (int k = 0; k < 4; k++) at(i)[k] = line[size_t(i) * 4 + k];
    }
}

void blur_canvas(Canvas& c, int radius) {
    if (radius < 1) return;
    cairo_surface_flush(c.surface);
    uint8_t* data = cairo_image_surface_get_data(c.surface);
    int stride = cairo_image_surface_get_stride(c.surface);
    std::vector<float> px(size_t(c.width) * c.height * 4);
    for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++) {
            uint32_t p = reinterpret_cast<uint32_t*>(data + size_t(y) * stride)[x];
            for (int k = 0; k < 4; k++) px[(size_t(y) * c.width + x) * 4 + k] = float((p >> (8 * k)) & 255);
        }
    int r = std::max(1, radius / 2);
    for (int pass = 0; pass < 3; pass++) {
        box_pass(px, c.width, c.height, r, true);
        box_pass(px, c.width, c.height, r, false);
    }
    for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++) {
            uint32_t p = 0;
            const float* v = &px[(size_t(y) * c.width + x) * 4];
            uint32_t a = uint32_t(std::lround(std::clamp(v[3], 0.0f, 255.0f)));
            for (int k = 0; k < 3; k++) p |= std::min(a, uint32_t(std::lround(std::clamp(v[k], 0.0f, 255.0f)))) << (8 * k);
            reinterpret_cast<uint32_t*>(data + size_t(y) * stride)[x] = p | (a << 24);
        }
    cairo_surface_mark_dirty(c.surface);
}

void paint_canvas(Canvas& dst, const Canvas& src, double x, double y, double alpha, cairo_operator_t op) {
    cairo_save(dst.cr);
    cairo_set_operator(dst.cr, op);
    cairo_set_source_surface(dst.cr, src.surface, x, y);
    cairo_paint_with_alpha(dst.cr, alpha);
    cairo_restore(dst.cr);
}

// ---- randomness and noise ------------------------------------------------

uint32_t Rng::next() {
    // PCG-style output of a 64-bit linear congruential state
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    uint32_t xorshifted = uint32_t(((state >> 18u) ^ state) >> 27u);
    uint32_t rot = uint32_t(state >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}
double Rng::uniform(double lo, double hi) { return lo + (hi - lo) * (next() / 4294967296.0); }
int Rng::below(int n) { return n > 0 ? int(next() % uint32_t(n)) : 0; }

double hash01(int x, int y, int seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffffff) / double(0x1000000);
}

double value_noise(double x, double y, double cell, int seed) {
    double fx = x / cell, fy = y / cell;
    int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    double tx = fx - ix, ty = fy - iy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    double a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
    double c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double fractal_noise(double x, double y, double cell, int octaves, int seed) {
    double sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; o++) {
        sum += value_noise(x, y, cell, seed + o * 101) * weight;
        total += weight;
        weight *= 0.5;
        cell *= 0.5;
    }
    return sum / total;
}

// ---- shapes ----------------------------------------------------------------

void star_path(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double turn) {
    for (int i = 0; i < points * 2; i++) {
        double r = (i % 2) ? inner : outer;
        double a = -M_PI / 2 + turn + i * M_PI / points;
        if (i == 0)
            cairo_move_to(cr, cx + r * cos(a), cy + r * sin(a));
        else
            cairo_line_to(cr, cx + r * cos(a), cy + r * sin(a));
    }
    cairo_close_path(cr);
}

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void dark_plate(cairo_t* cr, double x, double y, double w, double h, double radius, double alpha) {
    rounded_rect(cr, x, y, w, h, radius);
    set_colour(cr, ink::night, alpha);
    cairo_fill_preserve(cr);
    set_colour(cr, ink::gold, 0.6);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void ellipse_path(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

void mark_path(cairo_t* cr, Mark mark, double cx, double cy, double r) {
    switch (mark) {
    case Mark::None: break;
    case Mark::Heart:
        cairo_move_to(cr, cx, cy + r * 0.95);
        cairo_curve_to(cr, cx - r * 1.25, cy + r * 0.05, cx - r * 0.85, cy - r * 1.05, cx, cy - r * 0.4);
        cairo_curve_to(cr, cx + r * 0.85, cy - r * 1.05, cx + r * 1.25, cy + r * 0.05, cx, cy + r * 0.95);
        cairo_close_path(cr);
        break;
    case Mark::Triangle:
        cairo_move_to(cr, cx, cy - r);
        cairo_line_to(cr, cx + r * 0.95, cy + r * 0.7);
        cairo_line_to(cr, cx - r * 0.95, cy + r * 0.7);
        cairo_close_path(cr);
        break;
    case Mark::Square: cairo_rectangle(cr, cx - r * 0.72, cy - r * 0.72, r * 1.44, r * 1.44); break;
    case Mark::Diamond:
        cairo_move_to(cr, cx, cy - r);
        cairo_line_to(cr, cx + r * 0.7, cy);
        cairo_line_to(cr, cx, cy + r);
        cairo_line_to(cr, cx - r * 0.7, cy);
        cairo_close_path(cr);
        break;
    case Mark::Cross: {
        double t = r * 0.32;
        cairo_move_to(cr, cx - t, cy - r);
        cairo_line_to(cr, cx + t, cy - r);
        cairo_line_to(cr, cx + t, cy - t);
        cairo_line_to(cr, cx + r, cy - t);
        cairo_line_to(cr, cx + r, cy + t);
        cairo_line_to(cr, cx + t, cy + t);
        cairo_line_to(cr, cx + t, cy + r);
        cairo_line_to(cr, cx - t, cy + r);
        cairo_line_to(cr, cx - t, cy + t);
        cairo_line_to(cr, cx - r, cy + t);
        cairo_line_to(cr, cx - r, cy - t);
        cairo_line_to(cr, cx - t, cy - t);
        cairo_close_path(cr);
        break;
    }
    case Mark::Crescent:
        // outer circle, then the bite taken out of it, traced back
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy, r, M_PI * 0.35, M_PI * 1.65 + 2 * M_PI * 0);
        cairo_arc_negative(cr, cx + r * 0.55, cy - r * 0.05, r * 0.78, M_PI * 1.42, M_PI * 0.58);
        cairo_close_path(cr);
        break;
    case Mark::Star: star_path(cr, cx, cy + r * 0.08, r * 1.05, r * 0.45, 5); break;
    }
}

void glow(cairo_t* cr, double cx, double cy, double radius, Rgb colour, double alpha) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
    cairo_pattern_add_color_stop_rgba(p, 0, colour.r, colour.g, colour.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 0.35, colour.r, colour.g, colour.b, alpha * 0.45);
    cairo_pattern_add_color_stop_rgba(p, 1, colour.r, colour.g, colour.b, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void glint(cairo_t* cr, double x, double y, double size, Rgb colour, double glow_alpha) {
    glow(cr, x, y, size * 1.6, colour, glow_alpha);
    set_colour(cr, colour);
    star_path(cr, x, y, size, size * 0.28, 4);
    cairo_fill(cr);
}

void vertical_gradient(cairo_t* cr, double x, double y, double w, double h, Rgb top, Rgb bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void star_field(cairo_t* cr, double x, double y, double w, double h, int count, int seed, double brightness) {
    Rng rng{uint64_t(seed)};
    for (int i = 0; i < count; i++) {
        double sx = x + rng.uniform() * w, sy = y + rng.uniform() * h;
        double size = rng.uniform();
        double a = brightness * (0.25 + 0.75 * rng.uniform());
        Rgb c = mix(ink::moon, ink::pale_gold, rng.uniform());
        if (size > 0.93) {
            glow(cr, sx, sy, 5, c, a * 0.5);
            set_colour(cr, c, a);
            star_path(cr, sx, sy, 3.5, 0.8, 4);
            cairo_fill(cr);
        } else {
            set_colour(cr, c, a);
            cairo_arc(cr, sx, sy, 0.4 + size * 0.8, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    }
}

void glass_mottle(Canvas& c, Rgb tint, double strength, double cell, int seed) {
    cairo_surface_flush(c.surface);
    uint8_t* data = cairo_image_surface_get_data(c.surface);
    int stride = cairo_image_surface_get_stride(c.surface);
    for (int y = 0; y < c.height; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < c.width; x++) {
            uint32_t p = row[x];
            int a = p >> 24;
            if (!a) continue;
            double n = (fractal_noise(x, y, cell, 3, seed) - 0.5) * 2 * strength;
            int ch[3] = {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
            double t[3] = {tint.r, tint.g, tint.b};
            for (int k = 0; k < 3; k++) ch[k] = std::clamp(int(ch[k] + n * t[k] * a), 0, a);
            row[x] = (uint32_t(a) << 24) | (uint32_t(ch[0]) << 16) | (uint32_t(ch[1]) << 8) | uint32_t(ch[2]);
        }
    }
    cairo_surface_mark_dirty(c.surface);
}
