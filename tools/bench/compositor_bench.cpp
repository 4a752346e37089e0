// SPDX-License-Identifier: GPL-3.0-or-later
// The compositor on the layers of a busy match frame. Presenting the frame is
// the back-end's business and is not measured here.
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/pictures.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

// Pictures shaped like the match's: opaque, a soft round alpha, a frame with a hole.
enum class Alpha { Opaque, Round, Hole, Ramp };

int make_bench_picture(int width, int height, Alpha alpha) {
    std::vector<uint32_t> pixels((size_t)width * height);
    uint32_t seed = (uint32_t)(width * 31 + height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            seed = seed * 1664525u + 1013904223u;
            uint32_t a = 255;
            double dx = (x + 0.5) / width - 0.5, dy = (y + 0.5) / height - 0.5;
            double r = std::sqrt(dx * dx + dy * dy) * 2;
            if (alpha == Alpha::Round) a = r >= 1 ? 0 : r < 0.7 ? 255 : (uint32_t)((1 - r) / 0.3 * 255);
            if (alpha == Alpha::Hole) a = std::fabs(dx) < 0.31 && std::fabs(dy) < 0.42 ? 0 : 255;
            if (alpha == Alpha::Ramp) a = (uint32_t)(x + y) & 0xFF;
            pixels[(size_t)y * width + x] = a << 24 | (seed >> 8 & 0xFFFFFF);
        }
    return add_picture(pixels.data(), width, height, width);
}

struct MatchPictures {
    int stage, back, border, stone, block, frame, gem, screen_opaque, screen_ramp;
};

const MatchPictures& pictures() {
    static const MatchPictures made{
        make_bench_picture(400, 400, Alpha::Opaque), make_bench_picture(566, 566, Alpha::Opaque),
        make_bench_picture(320, 320, Alpha::Round),  make_bench_picture(32, 32, Alpha::Round),
        make_bench_picture(32, 32, Alpha::Opaque),   make_bench_picture(640, 480, Alpha::Hole),
        make_bench_picture(16, 16, Alpha::Round),    make_bench_picture(640, 480, Alpha::Opaque),
        make_bench_picture(640, 480, Alpha::Ramp),
    };
    return made;
}

void draw_stage(const MatchPictures& p) {
    set_draw_blend(BLEND_NONE, 255);
    draw_picture_rotated(320, 240, 200, 200, 1.0, 0.0, p.stage, 0, 0);
}

// the turning background at its widest, an eighth of a turn
void draw_turning_back(const MatchPictures& p) {
    set_draw_blend(BLEND_ALPHA, 127);
    draw_picture_rotated(320, 240, 283, 283, 1.0, M_PI / 4, p.back, 0, 0);
}

void draw_border_and_cells(const MatchPictures& p) {
    set_draw_blend(BLEND_ADD, 128);
    draw_picture_rotated(320, 240, 160, 160, 1.0, 0.0, p.border, 0, 0);
    set_draw_blend(BLEND_NONE, 0);
    for (int col = -1; col <= 8; col++)
        for (int row = -1; row <= 8; row++) {
            bool ring = col < 0 || col > 7 || row < 0 || row > 7;
            draw_picture_rotated(208 + 32 * col, 128 + 32 * row, 16, 16, 1.0, 0.0, ring ? p.block : p.stone, 0, 0);
        }
}

void draw_frame(const MatchPictures& p) {
    set_draw_blend(BLEND_NONE, 0);
    draw_picture(0, 0, p.frame, 1);
}

// a thousand gems and sparks, each turned its own way
void draw_sprites(const MatchPictures& p) {
    set_draw_blend(BLEND_ADD, 200);
    for (int i = 0; i < 1000; i++)
        draw_picture_rotated(20 + i * 37 % 600, 20 + i * 53 % 440, 8, 8, 1.0, i * 0.1, p.gem, 1, i & 1);
}

void draw_heavy_frame(const MatchPictures& p, int bright) {
    clear_screen();
    set_draw_bright(bright, bright, bright);
    draw_stage(p);
    draw_turning_back(p);
    draw_border_and_cells(p);
    draw_sprites(p);
    set_draw_bright(255, 255, 255);
    draw_frame(p);
}

void draw_opaque_screen(const MatchPictures& p) {
    set_draw_blend(BLEND_NONE, 255);
    draw_picture(0, 0, p.screen_opaque, 0);
}

void draw_alpha_screen(const MatchPictures& p) {
    set_draw_blend(BLEND_ALPHA, 200);
    draw_picture(0, 0, p.screen_ramp, 1);
}

void draw_heavy_frame_lit(const MatchPictures& p) { draw_heavy_frame(p, 255); }
// the same frame while the screen fades: every layer under the frame darkened
void draw_heavy_frame_fading(const MatchPictures& p) { draw_heavy_frame(p, 140); }

void BM_Draw(benchmark::State& state, void (*draw)(const MatchPictures&)) {
    const MatchPictures& p = pictures();
    set_draw_bright(255, 255, 255);
    for (auto _ : state) {
        draw(p);
        benchmark::DoNotOptimize(screen_pixels[1000]);
    }
}

BENCHMARK_CAPTURE(BM_Draw, FullScreenOpaqueCopy, draw_opaque_screen)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Draw, FullScreenAlphaBlend, draw_alpha_screen)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Draw, Rotated566AlphaDraw, draw_turning_back)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Draw, ThousandRotatedAddSprites, draw_sprites)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Draw, HeavyMatchFrame, draw_heavy_frame_lit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Draw, HeavyMatchFrameFading, draw_heavy_frame_fading)->Unit(benchmark::kMicrosecond);

}  // namespace
