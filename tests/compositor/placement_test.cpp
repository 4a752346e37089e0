// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixtures.h"
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t BACKGROUND = 0x00010203;

// A 3 x 2 opaque picture whose every pixel tells where it came from.
uint32_t marked(int column, int row) { return 0xFF000000u | (uint32_t)(column + 1) << 16 | (uint32_t)(row + 1) << 8 | 0x80; }

int marked_picture() {
    std::vector<uint32_t> pixels;
    for (int row = 0; row < 2; row++)
        for (int column = 0; column < 3; column++) pixels.push_back(marked(column, row));
    return make_picture(3, 2, pixels);
}

int changed_pixels() {
    int count = 0;
    for (uint32_t pixel : screen_pixels) count += pixel != BACKGROUND;
    return count;
}

// A picture with random colours and alphas, the same every run.
int noise_picture(int width, int height, uint32_t seed) {
    std::vector<uint32_t> pixels(width * height);
    for (uint32_t& pixel : pixels) {
        seed = seed * 1664525u + 1013904223u;
        pixel = seed;
    }
    return make_picture(width, height, pixels);
}

TEST(Placement, DrawPictureIsAnExactCopyAtTheTopLeftCorner) {
    reset_draw_state();
    fill_screen(BACKGROUND);
    int picture = marked_picture();
    draw_picture(30, 40, picture, 0);
    for (int row = 0; row < 2; row++)
        for (int column = 0; column < 3; column++)
            EXPECT_EQ(screen_at(30 + column, 40 + row), marked(column, row) & 0xFFFFFF);
    EXPECT_EQ(changed_pixels(), 6);
}

TEST(Placement, QuarterTurnClockwiseAboutTheNamedPoint) {
    // angle pi/2: picture right becomes screen down, picture down becomes screen left,
    // so pixel (c, r) with the corner (0, 0) on (10, 10) lands on (9 - r, 10 + c)
    reset_draw_state();
    fill_screen(BACKGROUND);
    draw_picture_rotated(10, 10, 0, 0, 1.0, M_PI / 2, marked_picture(), 0, 0);
    for (int row = 0; row < 2; row++)
        for (int column = 0; column < 3; column++)
            EXPECT_EQ(screen_at(9 - row, 10 + column), marked(column, row) & 0xFFFFFF) << column << "," << row;
    EXPECT_EQ(changed_pixels(), 6);
}

TEST(Placement, MirrorFlipsColumnsAboutTheNamedPoint) {
    reset_draw_state();
    int picture = marked_picture();
    // the named point (0, 0) stays put and the picture opens to its left
    fill_screen(BACKGROUND);
    draw_picture_rotated(20, 20, 0, 0, 1.0, 0.0, picture, 0, 1);
    for (int row = 0; row < 2; row++)
        for (int column = 0; column < 3; column++)
            EXPECT_EQ(screen_at(19 - column, 20 + row), marked(column, row) & 0xFFFFFF);
    EXPECT_EQ(changed_pixels(), 6);

    // a picture placed by its centre covers the same pixels mirrored or not
    std::vector<uint32_t> pixels(4 * 2);
    for (int i = 0; i < 8; i++) pixels[i] = 0xFF000000u | (uint32_t)i;
    int four = make_picture(4, 2, pixels);
    fill_screen(BACKGROUND);
    draw_picture_rotated(50, 60, 2, 1, 1.0, 0.0, four, 0, 1);
    for (int row = 0; row < 2; row++)
        for (int column = 0; column < 4; column++)
            EXPECT_EQ(screen_at(48 + 3 - column, 59 + row), (uint32_t)(row * 4 + column));
    EXPECT_EQ(changed_pixels(), 8);
}

TEST(Placement, MirrorAndQuarterTurnTogether) {
    // mirror first (about the named point), then turn: pixel (c, r) lands on (9 - r, 9 - c)
    reset_draw_state();
    fill_screen(BACKGROUND);
    draw_picture_rotated(10, 10, 0, 0, 1.0, M_PI / 2, marked_picture(), 0, 1);
    for (int row = 0; row < 2; row++)
        for (int column = 0; column < 3; column++)
            EXPECT_EQ(screen_at(9 - row, 9 - column), marked(column, row) & 0xFFFFFF) << column << "," << row;
    EXPECT_EQ(changed_pixels(), 6);
}

TEST(Placement, ScaleTwoMakesEveryPixelABlock) {
    reset_draw_state();
    fill_screen(BACKGROUND);
    draw_picture_rotated(100, 100, 1, 1, 2.0, 0.0, marked_picture(), 0, 0);
    // picture point (1, 1) on (100, 100): pixel (c, r) covers x 98 + 2c .. 99 + 2c
    for (int row = 0; row < 2; row++)
        for (int column = 0; column < 3; column++)
            for (int k = 0; k < 4; k++)
                EXPECT_EQ(screen_at(98 + 2 * column + k % 2, 98 + 2 * row + k / 2), marked(column, row) & 0xFFFFFF);
    EXPECT_EQ(changed_pixels(), 24);
}

TEST(Placement, UnturnedUnscaledRotatedDrawEqualsDrawPicture) {
    int picture = noise_picture(37, 23, 7);
    static uint32_t expected[SCREEN_WIDTH * SCREEN_HEIGHT];
    for (double angle : {0.0, 2 * M_PI, -2 * M_PI}) {
        SCOPED_TRACE(angle);
        reset_draw_state();
        set_draw_blend(BLEND_ALPHA, 150);
        set_draw_bright(200, 255, 90);
        fill_screen(BACKGROUND);
        draw_picture(300 - 11, 200 - 5, picture, 1);
        memcpy(expected, screen_pixels, sizeof expected);
        fill_screen(BACKGROUND);
        draw_picture_rotated(300, 200, 11, 5, 1.0, angle, picture, 1, 0);
        EXPECT_EQ(memcmp(expected, screen_pixels, sizeof expected), 0);
    }
    reset_draw_state();
}

TEST(Placement, QuarterTurnOfAWidePictureKeepsEveryPixel) {
    // rows long enough for the many-at-once sampling, with ragged ends
    const int w = 45, h = 21;
    int picture = noise_picture(w, h, 99);
    const Picture* source = find_picture(picture);
    reset_draw_state();
    fill_screen(BACKGROUND);
    draw_picture_rotated(300, 100, 0, 0, 1.0, M_PI / 2, picture, 0, 0);
    for (int row = 0; row < h; row++)
        for (int column = 0; column < w; column++)
            ASSERT_EQ(screen_at(299 - row, 100 + column), source->pixels[row * w + column] & 0xFFFFFF)
                << column << "," << row;
    EXPECT_EQ(changed_pixels(), w * h);
}

// Every screen pixel whose centre maps back inside the picture shows the pixel
// it maps to, and no other pixel changes: checked against the mapping worked
// out per pixel in doubles (pixels whose sample sits on a pixel border are skipped).
TEST(Placement, TurnedAndScaledDrawsShowThePixelUnderEachScreenPixel) {
    struct Turn {
        int x, y, cx, cy;
        double scale, angle;
        int turn;
    };
    const Turn turns[] = {
        {320, 240, 20, 15, 1.0, 0.5236, 0}, {100, 80, 0, 0, 1.7, 2.0, 1},     {600, 400, 40, 30, 0.6, -1.0, 0},
        {5, 5, 20, 15, 3.0, 0.8, 1},        {320, 240, 20, 15, -1.5, 0.3, 0}, {320, 240, 20, 15, 4.0, 0.0, 1},
        {320, 240, 7, 3, 0.37, 5.9, 0},
    };
    const int w = 40, h = 30;
    int picture = noise_picture(w, h, 5);
    const Picture* source = find_picture(picture);
    // each draw a second time elsewhere, where a small one reuses its samples
    for (int again : {0, 1})
    for (Turn t : turns) {
        SCOPED_TRACE(t.angle);
        t.x += again * 37, t.y += again * 11;
        reset_draw_state();
        fill_screen(BACKGROUND);
        draw_picture_rotated(t.x, t.y, t.cx, t.cy, t.scale, t.angle, picture, 0, t.turn);
        double c = cos(t.angle), s = sin(t.angle), mirror = t.turn ? -1 : 1;
        int mismatches = 0, inside_count = 0;
        for (int py = 0; py < SCREEN_HEIGHT; py++)
            for (int px = 0; px < SCREEN_WIDTH; px++) {
                double dx = px + 0.5 - t.x, dy = py + 0.5 - t.y;
                double u = t.cx + mirror * (dx * c + dy * s) / t.scale, v = t.cy + (-dx * s + dy * c) / t.scale;
                if (fabs(u - std::round(u)) < 1e-6 || fabs(v - std::round(v)) < 1e-6) continue;
                bool inside = u >= 0 && u < w && v >= 0 && v < h;
                uint32_t expected = inside ? source->pixels[(int)v * w + (int)u] & 0xFFFFFF : BACKGROUND;
                inside_count += inside;
                mismatches += screen_at(px, py) != expected;
            }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(inside_count, 100);   // the draw was really on the screen
    }
}

// A small turned picture drawn again at the same turn reuses its samples; under
// every blend it must give what the first draw gave, moved along.
TEST(Placement, ReusedTurnedSamplesBlendLikeFreshOnes) {
    struct Blend {
        int mode, param, trans;
    };
    const Blend blends[] = {{BLEND_NONE, 255, 0}, {BLEND_ALPHA, 100, 1}, {BLEND_ADD, 200, 1}, {BLEND_NONE, 255, 1}};
    int picture = noise_picture(16, 16, 9), other = noise_picture(16, 16, 10);
    const int shift_x = 150, shift_y = 70;
    for (const Blend& b : blends) {
        SCOPED_TRACE(b.mode);
        // other pictures first, so this one's samples are not kept from an earlier pass
        reset_draw_state();
        for (int k = 0; k < 10; k++) draw_picture_rotated(300, 200, 8, 8, 1.0, 0.1 * k, other, 1, 0);
        fill_screen(BACKGROUND);
        set_draw_blend(b.mode, b.param);
        draw_picture_rotated(100, 100, 8, 8, 1.0, 0.7, picture, b.trans, 1);
        std::vector<uint32_t> fresh;
        for (int y = 80; y < 120; y++)
            for (int x = 80; x < 120; x++) fresh.push_back(screen_at(x, y));
        fill_screen(BACKGROUND);
        draw_picture_rotated(100 + shift_x, 100 + shift_y, 8, 8, 1.0, 0.7, picture, b.trans, 1);
        int differing = 0, drawn = 0;
        for (int y = 80; y < 120; y++)
            for (int x = 80; x < 120; x++) {
                uint32_t first = fresh[(y - 80) * 40 + (x - 80)];
                differing += screen_at(x + shift_x, y + shift_y) != first;
                drawn += first != BACKGROUND;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(drawn, 150);
        EXPECT_EQ(changed_pixels(), drawn);   // nothing outside the box
    }
    reset_draw_state();
}

TEST(Placement, ClipsAtEveryScreenEdge) {
    reset_draw_state();
    int picture = marked_picture();
    struct Clip {
        int x, y;
        int visible;   // pixels left on the screen
    };
    const Clip clips[] = {{-1, -1, 2}, {638, 479, 2}, {-2, 478, 2}, {637, -1, 3}, {-3, 0, 0}, {640, 0, 0},
                          {0, 480, 0}, {INT_MAX - 1, 0, 0}, {INT_MIN, INT_MIN, 0}};
    for (const Clip& clip : clips) {
        SCOPED_TRACE(clip.x);
        fill_screen(BACKGROUND);
        draw_picture(clip.x, clip.y, picture, 0);
        EXPECT_EQ(changed_pixels(), clip.visible);
    }
    // the pixel that stays is the right one
    fill_screen(BACKGROUND);
    draw_picture(-2, -1, picture, 0);
    EXPECT_EQ(screen_at(0, 0), marked(2, 1) & 0xFFFFFF);

    // a big turned picture half off the top-left corner: only its on-screen quarter
    std::vector<uint32_t> pixels(100 * 100, 0xFFFFFFFF);
    int big = make_picture(100, 100, pixels);
    fill_screen(BACKGROUND);
    draw_picture_rotated(0, 0, 50, 50, 1.0, M_PI / 2, big, 0, 0);
    EXPECT_EQ(changed_pixels(), 50 * 50);
    EXPECT_EQ(screen_at(49, 49), 0xFFFFFFu);
    EXPECT_EQ(screen_at(50, 0), BACKGROUND);
    // far outside or with absurd numbers: nothing drawn, nothing broken
    fill_screen(BACKGROUND);
    draw_picture_rotated(INT_MAX, INT_MIN, 50, 50, 1.0, 0.7, big, 0, 0);
    draw_picture_rotated(320, 240, INT_MAX, INT_MIN, 1.0, 0.7, big, 0, 1);
    draw_picture_rotated(320, 240, 50, 50, 0.0, 0.7, big, 0, 0);
    draw_picture_rotated(320, 240, 50, 50, 1.0, NAN, big, 0, 0);
    draw_picture_rotated(320, 240, 50, 50, INFINITY, 0.0, big, 0, 0);
    EXPECT_EQ(changed_pixels(), 0);
    // a draw point far off the screen whose picture point is as far the other
    // way: the picture lands whole near the left edge
    std::vector<uint32_t> white(10 * 10, 0xFFFFFFFF);
    int small = make_picture(10, 10, white);
    draw_picture_rotated(INT_MIN + 5, 240, INT_MIN, 0, 1.0, 1e-9, small, 0, 0);
    EXPECT_EQ(changed_pixels(), 10 * 10);
    EXPECT_EQ(screen_at(9, 245), 0xFFFFFFu);
    fill_screen(BACKGROUND);
    // an enormous scale blows the pixels at the named point up over the whole screen
    draw_picture_rotated(320, 240, 50, 50, 1e300, 0.7, big, 0, 0);
    EXPECT_EQ(changed_pixels(), SCREEN_WIDTH * SCREEN_HEIGHT);
}

TEST(Placement, HandlesThatNameNothingDrawNothingAndMeasureZero) {
    reset_draw_state();
    fill_screen(BACKGROUND);
    for (int handle : {-1, -100, 1 << 30}) {
        draw_picture(0, 0, handle, 1);
        draw_picture_rotated(320, 240, 0, 0, 1.0, 0.3, handle, 1, 1);
        int w = 5, h = 5;
        picture_size(handle, &w, &h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
    EXPECT_EQ(changed_pixels(), 0);
    int w = 0, h = 0;
    picture_size(marked_picture(), &w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
}

}  // namespace
