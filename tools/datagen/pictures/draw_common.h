// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing helpers shared by every picture of the data set: canvases, saving,
// the palette, deterministic noise, shape marks, glows and text.
#pragma once
#include <cairo.h>
#include <cstdint>
#include <string>
#include <vector>

// ---- colours -------------------------------------------------------------

struct Rgb {
    double r, g, b;
};
constexpr Rgb hex(uint32_t v) {
    return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0};
}
Rgb mix(Rgb a, Rgb b, double t);
Rgb scale(Rgb c, double k);
void set_colour(cairo_t* cr, Rgb c, double alpha = 1.0);

// The game's palette: night indigo, glass violet, moon silver and soft gold.
namespace ink {
constexpr Rgb night = hex(0x0b0a24);
constexpr Rgb deep = hex(0x17143f);
constexpr Rgb indigo = hex(0x2a2563);
constexpr Rgb violet = hex(0x5b4fa0);
constexpr Rgb lilac = hex(0xa99be0);
constexpr Rgb moon = hex(0xe4e9ff);
constexpr Rgb gold = hex(0xe8c77a);
constexpr Rgb pale_gold = hex(0xf8e6b4);
constexpr Rgb rose = hex(0xe86a8a);
constexpr Rgb leaf = hex(0x4fae7a);
constexpr Rgb white = hex(0xffffff);
constexpr Rgb black = hex(0x000000);
}

// The seven side colours (index 1..7; 0 is the neutral moonstone). Each also
// has a shape mark so that sides can be told apart without colour.
enum class Mark { None, Heart, Triangle, Square, Diamond, Cross, Crescent, Star };
extern const Rgb SIDE_COLOUR[8];
extern const Mark SIDE_MARK[8];

// ---- canvases ------------------------------------------------------------

struct Canvas {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    int width = 0, height = 0;
};
Canvas new_canvas(int width, int height);   // fully transparent
void free_canvas(Canvas& c);
void fill_canvas(Canvas& c, Rgb colour);

// How a picture's pixels are stored, by how the game draws it.
enum class Store {
    Opaque,     // drawn without transparency: RGB only
    Alpha,      // drawn with its alpha over other things
    Additive,   // added onto the screen: bright on black, alpha = brightness
};
// The folder pictures go to ("OUT/img"); set once by the generator.
void set_picture_folder(const std::string& folder);
// Writes the canvas as img/<stem>.png; false (with a message) on failure.
bool save_picture(const Canvas& c, const char* stem, Store store);

// Straight-alpha pixel access for post-processing (RGBA bytes, row-major).
std::vector<uint8_t> canvas_rgba(const Canvas& c);
void canvas_from_rgba(Canvas& c, const std::vector<uint8_t>& rgba);

// Soft blur of the canvas (three box passes), for glows and halos.
void blur_canvas(Canvas& c, int radius);
// Paints `src` onto `dst` at (x, y) with the given opacity and operator.
void paint_canvas(Canvas& dst, const Canvas& src, double x, double y, double alpha = 1.0,
                  cairo_operator_t op = CAIRO_OPERATOR_OVER);

// ---- deterministic randomness and noise ----------------------------------

struct Rng {
    uint64_t state;
    explicit Rng(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint32_t next();
    double uniform(double lo = 0.0, double hi = 1.0);
    int below(int n);
};
double hash01(int x, int y, int seed);
// Smooth value noise in 0..1 at (x, y) with the given cell size.
double value_noise(double x, double y, double cell, int seed);
// A few octaves of value noise, 0..1.
double fractal_noise(double x, double y, double cell, int octaves, int seed);

// ---- shapes ----------------------------------------------------------------

// Adds the mark's outline centred on (cx, cy) with radius r to the path.
void mark_path(cairo_t* cr, Mark mark, double cx, double cy, double r);
void star_path(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double turn = 0.0);
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double radius);
// The dark plate with a thin gold edge that key hints and figures stand on.
void dark_plate(cairo_t* cr, double x, double y, double w, double h, double radius, double alpha = 0.86);
// Adds an ellipse centred on (cx, cy) with the two radii to the path.
void ellipse_path(cairo_t* cr, double cx, double cy, double rx, double ry);
// A radial glow: colour at the centre fading to nothing at radius.
void glow(cairo_t* cr, double cx, double cy, double radius, Rgb colour, double alpha);
// A four-pointed glint with a soft glow round it, `size` its arm's length.
void glint(cairo_t* cr, double x, double y, double size, Rgb colour, double glow_alpha);
// Vertical gradient over the rectangle from top colour to bottom colour.
void vertical_gradient(cairo_t* cr, double x, double y, double w, double h, Rgb top, Rgb bottom);
// Scatters small stars over a rectangle (twinkles of random size).
void star_field(cairo_t* cr, double x, double y, double w, double h, int count, int seed, double brightness);
// Moonlit glass noise: faint coloured mottling over the whole canvas.
void glass_mottle(Canvas& c, Rgb tint, double strength, double cell, int seed);
