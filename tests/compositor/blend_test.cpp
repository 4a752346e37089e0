// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixtures.h"
#include "platform/blend_kernels.h"
#include <gtest/gtest.h>

namespace {

// A 2 x 2 picture with every kind of alpha: opaque, half, clear and a quarter.
const std::vector<uint32_t> QUAD = {0xFFC86432, 0x80FF8000, 0x00102030, 0x4000FFFF};
constexpr uint32_t BACKGROUND = 0x004080C0;   // r 64, g 128, b 192

struct BlendCase {
    const char* name;
    int mode, param, trans;
    int bright_r, bright_g, bright_b;
    uint32_t expected[4];   // (0,0) (1,0) (0,1) (1,1)
};

// Expected values worked out by hand with truncating division; for the red
// channel of the opaque pixel (200 over 64):
const BlendCase CASES[] = {
    // plain copy, alpha ignored: the picture as it is, alpha byte dropped
    {"none copy", BLEND_NONE, 0, 0, 255, 255, 255, {0xC86432, 0xFF8000, 0x102030, 0x00FFFF}},
    // none with transparency: (s*e + d*(255-e))/255; half pixel red (255*128 + 64*127)/255 = 159
    {"none alpha", BLEND_NONE, 0, 1, 255, 255, 255, {0xC86432, 0x9F805F, 0x4080C0, 0x2F9FCF}},
    // alpha 200: a = 200 for the opaque pixel, (200*200 + 64*55)/255 = 170
    {"alpha 200", BLEND_ALPHA, 200, 1, 255, 255, 255, {0xAA6A50, 0x8A8074, 0x4080C0, 0x3398CC}},
    // transparency off: every pixel at a = 200, the clear one included
    {"alpha 200 opaque", BLEND_ALPHA, 200, 0, 255, 255, 255, {0xAA6A50, 0xD58029, 0x1A344F, 0x0DE3F1}},
    // add: 64 + 200*200/255 = 64 + 156 = 220
    {"add 200", BLEND_ADD, 200, 1, 255, 255, 255, {0xDCCEE7, 0xA4B2C0, 0x4080C0, 0x40B2F2}},
    // add at full strength saturates: 64 + 200 = 264 -> 255
    {"add 255 saturates", BLEND_ADD, 255, 0, 255, 255, 255, {0xFFE4F2, 0xFFFFC0, 0x50A0F0, 0x40FFFF}},
    // multiply: 64*(200*200 + 255*55)/65025 = 53
    {"multiply 200", BLEND_MULTIPLY, 200, 1, 255, 255, 255, {0x354246, 0x406774, 0x4080C0, 0x3380C0}},
    // multiply at full strength: 64*200/255 = 50
    {"multiply 255", BLEND_MULTIPLY, 255, 0, 255, 255, 255, {0x323225, 0x404000, 0x041024, 0x0080C0}},
    // brightness first: red 200*128/255 = 100, blue gone
    {"bright copy", BLEND_NONE, 0, 0, 128, 255, 0, {0x646400, 0x808000, 0x082000, 0x00FF00}},
    // then the blend: (100*200 + 64*55)/255 = 92
    {"bright alpha", BLEND_ALPHA, 200, 1, 128, 255, 0, {0x5C6A29, 0x598074, 0x4080C0, 0x33989A}},
    {"bright add", BLEND_ADD, 200, 1, 128, 255, 0, {0x8ECEC0, 0x72B2C0, 0x4080C0, 0x40B2C0}},
    {"bright multiply", BLEND_MULTIPLY, 200, 1, 128, 255, 0, {0x214229, 0x336774, 0x4080C0, 0x33809A}},
    // parameter above 255 counts as 255, below 0 as 0 (nothing changes)
    {"alpha clamped high", BLEND_ALPHA, 1000, 0, 255, 255, 255, {0xC86432, 0xFF8000, 0x102030, 0x00FFFF}},
    {"add clamped low", BLEND_ADD, -40, 0, 255, 255, 255, {BACKGROUND, BACKGROUND, BACKGROUND, BACKGROUND}},
    // brightness is clamped the same way
    {"bright clamped", BLEND_NONE, 0, 0, 999, -7, 255, {0xC80032, 0xFF0000, 0x100030, 0x0000FF}},
};

TEST(Blend, EveryModeAndBrightnessOnAKnownBackground) {
    int quad = make_picture(2, 2, QUAD);
    for (const BlendCase& c : CASES) {
        SCOPED_TRACE(c.name);
        reset_draw_state();
        fill_screen(BACKGROUND);
        set_draw_blend(c.mode, c.param);
        set_draw_bright(c.bright_r, c.bright_g, c.bright_b);
        draw_picture(100, 50, quad, c.trans);
        EXPECT_EQ(screen_at(100, 50), c.expected[0]);
        EXPECT_EQ(screen_at(101, 50), c.expected[1]);
        EXPECT_EQ(screen_at(100, 51), c.expected[2]);
        EXPECT_EQ(screen_at(101, 51), c.expected[3]);
        // nothing around the picture is touched
        EXPECT_EQ(screen_at(99, 50), BACKGROUND);
        EXPECT_EQ(screen_at(102, 51), BACKGROUND);
        EXPECT_EQ(screen_at(100, 52), BACKGROUND);
        EXPECT_EQ(screen_at(101, 49), BACKGROUND);
    }
    reset_draw_state();
}

TEST(Blend, StateHoldsAcrossDrawsUntilChanged) {
    // the state set once holds for every later draw until changed
    int quad = make_picture(2, 2, QUAD);
    reset_draw_state();
    fill_screen(BACKGROUND);
    set_draw_blend(BLEND_ADD, 200);
    draw_picture(0, 0, quad, 1);
    draw_picture(10, 0, quad, 1);
    EXPECT_EQ(screen_at(0, 0), 0xDCCEE7u);
    EXPECT_EQ(screen_at(10, 0), 0xDCCEE7u);
    // an unknown mode draws as no blending
    set_draw_blend(7, 100);
    draw_picture(20, 0, quad, 0);
    EXPECT_EQ(screen_at(21, 0), 0xFF8000u);
    reset_draw_state();
}

// The vector loops must give the plain loops' pixels exactly, at every run
// length (their tails take a different road) and on every kind of alpha run.
TEST(Blend, VectorLoopsMatchThePlainLoopsBitForBit) {
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    std::vector<uint32_t> source(64), screen(64);
    for (size_t i = 0; i < source.size(); i++) {
        // runs of clear, opaque and mixed alpha and of black, so the all-clear,
        // all-opaque and nothing-to-add shortcuts are taken too
        uint32_t run = (uint32_t)i / 8 % 4;
        uint32_t alpha = run == 0 ? 0 : run == 1 ? 255 : next() >> 24;
        source[i] = alpha << 24 | (run == 3 ? 0 : next() >> 8);
        screen[i] = next() >> 8;
    }
    const int brights[][3] = {{255, 255, 255}, {128, 255, 0}, {0, 0, 0}, {3, 254, 129}};
    for (int mode : {BLEND_NONE, BLEND_ALPHA, BLEND_ADD, BLEND_MULTIPLY})
        for (int param : {0, 1, 77, 200, 255})
            for (int trans : {0, 1})
                for (const auto& bright : brights) {
                    set_draw_blend(mode, param);
                    set_draw_bright(bright[0], bright[1], bright[2]);
                    bool brightened = bright[0] != 255 || bright[1] != 255 || bright[2] != 255;
                    BlendSpan plain = plain_blend_span(mode, trans, brightened);
                    for (int level : {0, 1, 2}) {
                        BlendSpan vector = vector_blend_span(mode, trans, brightened, level);
                        if (!vector) continue;
                        for (int offset : {0, 8, 16, 3})
                            for (int count = 0; count <= 40; count++) {
                                std::vector<uint32_t> expected = screen, actual = screen;
                                plain(expected.data() + offset, source.data() + offset, count);
                                vector(actual.data() + offset, source.data() + offset, count);
                                ASSERT_EQ(actual, expected) << "mode " << mode << " param " << param << " trans "
                                                            << trans << " bright " << bright[0] << " level "
                                                            << level << " count " << count;
                            }
                    }
                }
    reset_draw_state();
}

TEST(Blend, ClearScreenIsBlack) {
    fill_screen(0x123456);
    clear_screen();
    for (uint32_t pixel : screen_pixels) ASSERT_EQ(pixel, 0u);
}

}  // namespace
