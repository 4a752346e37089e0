// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces of scenery shared by the title, the stages, the story pages and the
// music room: skies, the moon in its phases, Velmora's glass houses, garden
// hedges, lanterns, stained-glass rosettes and gold frames.
#pragma once
#include "tools/datagen/pictures/draw_common.h"

// Sky gradient with a faint nebula and stars over the rectangle.
void night_sky(Canvas& c, double x, double y, double w, double h, Rgb top, Rgb bottom, int stars, int seed);
// The moon: full and silver, or (eclipsed) a black disc in a pale corona.
void full_moon(cairo_t* cr, double cx, double cy, double r, int seed);
void eclipsed_moon(cairo_t* cr, double cx, double cy, double r);
// A rising sun with soft rays, its centre at (cx, cy).
void rising_sun(cairo_t* cr, double cx, double cy, double r);
// Velmora's skyline of glass houses along a base line, lit windows or not.
void glass_city(cairo_t* cr, double x, double base, double w, double h, Rgb glass, Rgb lit, double light, int seed);
// Rounded hedges and flower heads along the bottom edge.
void garden_hedge(cairo_t* cr, double x, double base, double w, double h, Rgb leaf, int seed, bool flowers);
// A lamplighter's lantern with its glass and flame; `light` 0 (out) to 1.
void lantern(cairo_t* cr, double cx, double cy, double size, double light);
// A stained-glass rosette of rings of panes in the given colours, lead lines
// dark; `shimmer` lightens each pane by a random part of itself (0 = flat panes).
void rosette(cairo_t* cr, double cx, double cy, double radius, const Rgb* colours, int colour_count, int petals,
             int seed, double shimmer = 0.12);
constexpr Rgb LEAD = hex(0x0a0818);
// A thin gold frame with corner flourishes inside the rectangle.
void gold_frame(cairo_t* cr, double x, double y, double w, double h, double line);
// A silhouetted figure (head, shoulders, gown) standing at (cx, base).
void figure_silhouette(cairo_t* cr, double cx, double base, double height, Rgb colour, double alpha);
