// SPDX-License-Identifier: GPL-3.0-or-later
// The frame buffer and the two ways of putting a picture on it: straight
// (top-left corner, unscaled) and placed by a point, scaled, rotated and mirrored.
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/pictures.h"
#include "platform/blend.h"
#include "platform/sampling.h"
#include "platform/turned_sprites.h"
#include <cmath>
#include <cstring>
#include <utility>

uint32_t screen_pixels[SCREEN_WIDTH * SCREEN_HEIGHT];
static bool drawing_enabled = true;
static uint32_t kept_pixels[SCREEN_WIDTH * SCREEN_HEIGHT];

void set_drawing_enabled(int on) { drawing_enabled = on != 0; }
void keep_screen() { memcpy(kept_pixels, screen_pixels, sizeof kept_pixels); }
void restore_screen() { memcpy(screen_pixels, kept_pixels, sizeof kept_pixels); }

void clear_screen() {
    if (drawing_enabled) memset(screen_pixels, 0, sizeof screen_pixels);
}

void draw_picture(int x, int y, int handle, int trans) {
    if (!drawing_enabled) return;
    const Picture* picture = find_picture(handle);
    if (!picture) return;
    // clip in 64 bits so far-away positions cannot overflow
    long long left = x, top = y;
    long long x0 = left < 0 ? 0 : left, y0 = top < 0 ? 0 : top;
    long long x1 = std::min<long long>(left + picture->width, SCREEN_WIDTH);
    long long y1 = std::min<long long>(top + picture->height, SCREEN_HEIGHT);
    if (x0 >= x1 || y0 >= y1) return;
    BlendSpan blend = current_blend_span(trans);
    if (!blend) return;
    int count = (int)(x1 - x0);
    for (long long row = y0; row < y1; row++) {
        const uint32_t* from = picture->pixels.data() + (row - top) * picture->width + (x0 - left);
        blend(screen_pixels + row * SCREEN_WIDTH + x0, from, count);
    }
}

// Picture coordinates while walking the screen are 32.32 fixed point; stepping
// is exact addition, so the samples along a row lie on a straight line and the
// pixels whose sample falls inside the picture form one unbroken run.
constexpr double FIXED_ONE = 4294967296.0;
// Below this a picture shrinks to nothing; it also keeps fixed-point values in range.
constexpr double SMALLEST_SCALE = 1.0 / 4096;
// Picture coordinates a draw may start from; with the steps the smallest scale
// allows, a walk over the whole screen then stays far inside 64 bits.
constexpr double FIXED_LIMIT = 1 << 30;

static long long to_fixed(double value) { return (long long)std::floor(value * FIXED_ONE + 0.5); }

// Where a draw's samples sit: u0, v0 at the first pixel of a row, du, dv per
// pixel to the right (fixed point), and 1 / du, 1 / dv for finding the row's run.
struct RowWalk {
    long long u0, v0, du, dv;
    double per_du, per_dv;
    int width, height;   // of the picture
};

static bool sample_inside(const RowWalk& walk, int k) {
    long long column = (walk.u0 + k * walk.du) >> 32, row = (walk.v0 + k * walk.dv) >> 32;
    return column >= 0 && column < walk.width && row >= 0 && row < walk.height;
}

// Narrows lo..hi to the pixels k whose coordinate start + k * step lies in
// [0, size), worked out in doubles with a hair of slack.
static inline bool narrow_run(long long start, long long step, double per_step, int size, double& lo, double& hi) {
    if (step == 0) return start >= 0 && (start >> 32) < size;
    double from = -(double)start * per_step, to = ((double)size * FIXED_ONE - (double)start) * per_step;
    if (step < 0) std::swap(from, to);
    lo = std::max(lo, from - 1e-6), hi = std::min(hi, to + 1e-6);
    return true;
}

// The run of a row whose samples fall inside the picture: the rough run holds
// every such pixel and at most one more at each end, and the ends are then
// settled on the very fixed-point samples that will be read.
static bool inside_run(const RowWalk& walk, int limit, int& first, int& last) {
    double lo = 0, hi = limit;
    if (!narrow_run(walk.u0, walk.du, walk.per_du, walk.width, lo, hi)) return false;
    if (!narrow_run(walk.v0, walk.dv, walk.per_dv, walk.height, lo, hi)) return false;
    if (!(lo <= hi)) return false;
    first = (int)lo, last = (int)hi;
    if (first < lo) first++;
    while (first <= last && !sample_inside(walk, first)) first++;
    while (first <= last && !sample_inside(walk, last)) last--;
    return first <= last;
}

static void put_row(uint32_t* row, const uint32_t* samples, int count, BlendSpan blend, bool copies) {
    if (!copies) {
        blend(row, samples, count);
        return;
    }
    for (int k = 0; k < count; k++) row[k] = samples[k] & 0x00FFFFFFu;
}

void draw_picture_rotated(int x, int y, int cx, int cy, double scale, double angle, int handle, int trans,
                          int turn) {
    if (!drawing_enabled) return;
    const Picture* picture = find_picture(handle);
    if (!picture) return;
    if (angle == 0 && scale == 1 && !turn) {
        // the plain placement copies pixels exactly
        draw_picture((int)((long long)x - cx), (int)((long long)y - cy), handle, trans);
        return;
    }
    if (!std::isfinite(scale) || !std::isfinite(angle) || std::fabs(scale) < SMALLEST_SCALE) return;
    BlendSpan blend = current_blend_span(trans);
    if (!blend) return;

    double c = std::cos(angle), s = std::sin(angle);
    double mirror = turn ? -1 : 1;
    // the picture's corners on the screen give the rows and columns to visit
    double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
    for (int corner = 0; corner < 4; corner++) {
        double pu = corner & 1 ? picture->width : 0, pv = corner & 2 ? picture->height : 0;
        double lu = mirror * (pu - cx) * scale, lv = (pv - cy) * scale;
        double sx = x + lu * c - lv * s, sy = y + lu * s + lv * c;
        min_x = std::min(min_x, sx), max_x = std::max(max_x, sx);
        min_y = std::min(min_y, sy), max_y = std::max(max_y, sy);
    }
    // a pixel is visited when its centre can fall inside; one pixel of slack each side
    double raw_x0 = std::floor(min_x) - 1, raw_x1 = std::ceil(max_x), raw_y0 = std::floor(min_y) - 1,
           raw_y1 = std::ceil(max_y);
    double box_x0 = std::max(raw_x0, 0.0), box_x1 = std::min(raw_x1, SCREEN_WIDTH - 1.0);
    double box_y0 = std::max(raw_y0, 0.0), box_y1 = std::min(raw_y1, SCREEN_HEIGHT - 1.0);
    if (!(box_x0 <= box_x1 && box_y0 <= box_y1)) return;   // also refuses a box gone to NaN
    int left = (int)box_x0, right = (int)box_x1, top = (int)box_y0, bottom = (int)box_y1;
    bool clipped = raw_x0 != box_x0 || raw_x1 != box_x1 || raw_y0 != box_y0 || raw_y1 != box_y1;
    // a draw that copies colours unchanged takes its samples straight onto the screen
    bool copies = blend_copies(trans);
    // the box against the draw point in 64 bits: the point may lie far outside the screen
    TurnedKey key{handle, scale, angle, cx, cy, turn ? 1 : 0, (long long)left - x, (long long)top - y,
                  (long long)right - x, (long long)bottom - y};
    if (!clipped) {
        if (const TurnedSprite* kept = find_turned_sprite(key)) {
            for (int row = 0; row <= bottom - top; row++)
                if (kept->count[row] > 0)
                    put_row(screen_pixels + (top + row) * SCREEN_WIDTH + left + kept->first[row],
                            kept->pixels + kept->start[row], kept->count[row], blend, copies);
            return;
        }
    }
    TurnedSprite* sprite = clipped ? nullptr : make_turned_sprite(key);

    // screen pixel centre (px + 0.5, py + 0.5) back into the picture: undo the
    // rotation about (x, y), then the scale, then the mirror about column cx
    double dx = left + 0.5 - x, dy = top + 0.5 - y;
    double u_top = cx + mirror * (dx * c + dy * s) / scale, v_top = cy + (-dx * s + dy * c) / scale;
    // a box pixel lies near the picture, so only sums gone past what doubles
    // hold (absurd scales and positions) get here far away
    if (!(std::fabs(u_top) < FIXED_LIMIT && std::fabs(v_top) < FIXED_LIMIT)) return;
    long long u_down = to_fixed(mirror * s / scale), v_down = to_fixed(c / scale);
    RowWalk walk{to_fixed(u_top), to_fixed(v_top), to_fixed(mirror * c / scale), to_fixed(-s / scale), 0, 0,
                 picture->width, picture->height};
    if (walk.du) walk.per_du = 1.0 / walk.du;
    if (walk.dv) walk.per_dv = 1.0 / walk.dv;
    uint32_t samples[SCREEN_WIDTH];
    int kept_pixels = 0;
    for (int py = top; py <= bottom; py++, walk.u0 += u_down, walk.v0 += v_down) {
        int first, last;
        if (!inside_run(walk, right - left, first, last)) continue;
        int count = last - first + 1;
        uint32_t* row = screen_pixels + py * SCREEN_WIDTH + left + first;
        long long u = walk.u0 + first * walk.du, v = walk.v0 + first * walk.dv;
        if (copies && !sprite) {
            sample_line(*picture, u, v, walk.du, walk.dv, count, 0x00FFFFFFu, row);
            continue;
        }
        uint32_t* out = samples;
        if (sprite) {
            int r = py - top;
            sprite->first[r] = first, sprite->count[r] = count, sprite->start[r] = kept_pixels;
            out = sprite->pixels + kept_pixels;
            kept_pixels += count;
        }
        sample_line(*picture, u, v, walk.du, walk.dv, count, 0xFFFFFFFFu, out);
        put_row(row, out, count, blend, copies);
    }
}
