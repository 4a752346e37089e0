// SPDX-License-Identifier: GPL-3.0-or-later
// The key hints drawn into the pictures, measured on the screen as the game
// composes it: their letters stand out from what lies behind them by at
// least 4.5 to 1 (the contrast asked of small text for reading).
#include "menu_runs.h"
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

double luminance(uint32_t rgb) {
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    double r = linear((rgb >> 16 & 255) / 255.0), g = linear((rgb >> 8 & 255) / 255.0), b = linear((rgb & 255) / 255.0);
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

struct Box {
    int x0, y0, x1, y1;
};

// The letters are the brightest pixels of the box, the ground its middling
// ones: the 99th percentile of luminance against the median.
double contrast_in(const Shot& shot, Box b) {
    std::vector<double> levels;
    for (int y = b.y0; y < b.y1; y++)
        for (int x = b.x0; x < b.x1; x++) levels.push_back(luminance(shot[(size_t)y * 640 + x]));
    std::sort(levels.begin(), levels.end());
    double letters = levels[levels.size() * 99 / 100], ground = levels[levels.size() / 2];
    return (letters + 0.05) / (ground + 0.05);
}

constexpr Box TITLE_HINTS = {18, 354, 216, 466};
constexpr Box SET_UP_FOOT = {222, 342, 500, 438};
constexpr Box MATCH_HINTS_LEFT = {124, 45, 264, 77}, MATCH_HINTS_RIGHT = {376, 45, 516, 77};
// the rows the game draws below the board: Ctrl's words, then placing and Tab
constexpr Box MATCH_KEYS_UPPER = {124, 443, 516, 459}, MATCH_KEYS_LOWER = {124, 461, 516, 477};

TEST(KeyHints, TheTitlesReadOverEitherPictureAndAnyBlendOfThem) {
    for (int progress : {0, 3, 6}) {
        MenuRun run = run_menus("hints_title_" + std::to_string(progress), "", TITLE_READY + 5, progress_save(progress),
                                "--shot " + std::to_string(TITLE_READY + 5) + ":{dir}/title.png");
        EXPECT_GE(contrast_in(read_shot(run.dir + "/title.png"), TITLE_HINTS), 4.5) << "story progress " << progress;
    }
}

TEST(KeyHints, TheSetUpsFootLinesAndTheMatchsHintsRead) {
    std::string script;
    int ready = enter_from_title(script, 1);
    int leave = add_steps(script, ready + 10, KeySteps(9, "Z")) - 2;
    int counting = leave + FADE_OUT_FRAMES + FADE_IN_FRAMES + 30;
    MenuRun run = run_menus("hints_set_up_match", script, counting, {},
                            "--shot " + std::to_string(ready + 5) + ":{dir}/set_up.png --shot " +
                                std::to_string(counting) + ":{dir}/match.png");
    ASSERT_EQ(trace_int(run.at(counting), "scene"), 10);
    EXPECT_GE(contrast_in(read_shot(run.dir + "/set_up.png"), SET_UP_FOOT), 4.5);
    Shot match = read_shot(run.dir + "/match.png");
    EXPECT_GE(contrast_in(match, MATCH_HINTS_LEFT), 4.5);
    EXPECT_GE(contrast_in(match, MATCH_HINTS_RIGHT), 4.5);
    EXPECT_GE(contrast_in(match, MATCH_KEYS_UPPER), 4.5);
    EXPECT_GE(contrast_in(match, MATCH_KEYS_LOWER), 4.5);
}

}  // namespace
