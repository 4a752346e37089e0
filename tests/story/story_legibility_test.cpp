// SPDX-License-Identifier: GPL-3.0-or-later
// The story's pages as the scene composes them: on every page of the opening,
// the losing ending and the ending, the letters keep 16 pixels inside the
// frame's window, and each line stands out from the brightest art behind it
// by at least 4.5 to 1 (the key hints' measure of small text).
#include "story_fixture.h"
#include "test_support.h"
#include "match/rules/match_model.h"
#include "menus/story.h"
#include "platform/screen.h"
#include "shell/assets.h"
#include "shell/scenes.h"
#include "shell/shell_state.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

double luminance(uint32_t rgb) {
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear((rgb >> 16 & 255) / 255.0) + 0.7152 * linear((rgb >> 8 & 255) / 255.0) +
           0.0722 * linear((rgb & 255) / 255.0);
}

Shot page_screen(int chapter, int page) {
    scene = SCENE_STORY;
    story_chapter = chapter;
    talk_step = page;
    fade = 255;
    fading_out = 0;
    run_frame();
    Shot s(screen_pixels, screen_pixels + SCREEN_WIDTH * SCREEN_HEIGHT);
    for (uint32_t& p : s) p &= 0xffffff;
    return s;
}

// The same page with its lines left out: the art they are added onto.
Shot art_screen(int chapter, int page) {
    Pictures kept = pic;
    for (int& h : pic.op) h = -1;
    for (int& h : pic.bad) h = -1;
    for (int& h : pic.ed) h = -1;
    Shot s = page_screen(chapter, page);
    pic = kept;
    return s;
}

constexpr int WINDOW_LEFT = 120, WINDOW_TOP = 40, WINDOW_RIGHT = 520, WINDOW_BOTTOM = 440, INSIDE = 16;
constexpr int LINES_TOP = 54, LINE_STEP = 30, LINE_H = 25;

TEST(StoryLegibility, LinesStandInsideTheFrameAndOutFromTheArt) {
    if (!start_game("story_legibility")) GTEST_SKIP() << "the data set is not built";
    for (int chapter : {0, 1, 7}) {
        for (int page = 0; page < story_page_count(chapter); page++) {
            SCOPED_TRACE("chapter " + std::to_string(chapter) + " page " + std::to_string(page));
            StoryPage p = story_page(chapter, page);
            Shot with = page_screen(chapter, page), art = art_screen(chapter, page);
            int left = 640, top = 480, right = -1, bottom = -1;
            for (int k = 0; k <= p.last_line - p.first_line; k++) {
                int y0 = LINES_TOP + LINE_STEP * k;
                std::vector<double> ground, letters;
                for (int y = y0; y < y0 + LINE_H; y++)
                    for (int x = WINDOW_LEFT; x < WINDOW_RIGHT; x++) {
                        size_t i = (size_t)y * 640 + x;
                        ground.push_back(luminance(art[i]));
                        // a letter's core: where the line adds nearly its whole light
                        uint32_t a = art[i], w = with[i];
                        int added = std::min({(int)(w >> 16 & 255) - (int)(a >> 16 & 255),
                                              (int)(w >> 8 & 255) - (int)(a >> 8 & 255), (int)(w & 255) - (int)(a & 255)});
                        if (added > 8) {
                            left = std::min(left, x), right = std::max(right, x);
                            top = std::min(top, y), bottom = std::max(bottom, y);
                        }
                        if (added > 150) letters.push_back(luminance(w));
                    }
                if (letters.empty()) continue;   // an empty line
                std::sort(ground.begin(), ground.end());
                std::sort(letters.begin(), letters.end());
                double behind = ground[ground.size() * 95 / 100], letter = letters[letters.size() / 2];
                EXPECT_GE((letter + 0.05) / (behind + 0.05), 4.5) << "line " << k;
            }
            ASSERT_GE(right, 0) << "no letters on the page";
            EXPECT_GE(left, WINDOW_LEFT + INSIDE);
            EXPECT_GE(top, WINDOW_TOP + INSIDE);
            EXPECT_LE(right, WINDOW_RIGHT - 1 - INSIDE);
            EXPECT_LE(bottom, WINDOW_BOTTOM - 1 - INSIDE);
        }
    }
}

}  // namespace
