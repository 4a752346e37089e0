// SPDX-License-Identifier: GPL-3.0-or-later
// The seat panels and the story score as the data set draws them: every
// label and every digit shows whole (no portrait, result picture or other
// label lies over any of its pixels), on all four seats, in play and on the
// result, with the most digits a panel is laid out for; with the assists on,
// each seat's piece count too, and on the result the winner's count first.
#include "match_fixture.h"
#include "test_support.h"
#include "match/rules/match_model.h"
#include "match/view/assist_view.h"
#include "match/view/board_view.h"
#include "match/view/effects.h"
#include "menus/save_file.h"
#include "shell/assists.h"
#include "shell/shell_state.h"
#include "platform/screen.h"
#include <gtest/gtest.h>
#include <string>

namespace {

struct Point {
    int x, y;
};
// Centres of the labels and the units digits' corners, seat by seat.
struct Panel {
    Point seat_label, hp_label, charge_label, hp_digits, charge_digits;
};
constexpr Panel PANELS[4] = {
    {{60, 40}, {60, 210}, {60, 230}, {90, 195}, {90, 215}},
    {{580, 40}, {580, 210}, {580, 230}, {610, 195}, {610, 215}},
    {{60, 250}, {60, 275}, {60, 295}, {90, 260}, {90, 280}},
    {{580, 250}, {580, 275}, {580, 295}, {610, 260}, {610, 280}},
};
constexpr int GAME_HP = 8, GAME_CHARGE = 9;

Shot drawn_screen() {
    clear_screen();
    fade = 255;
    set_draw_bright(255, 255, 255);
    set_draw_blend(BLEND_NONE, 255);
    draw_board_layers();
    draw_status_layers(false);
    Shot screen(screen_pixels, screen_pixels + SCREEN_WIDTH * SCREEN_HEIGHT);
    for (uint32_t& p : screen) p &= 0xffffff;
    return screen;
}

// A game sheet cell drawn with its centre (50, 12) at `at`.
int label_pixels(const Shot& screen, int cell, Point at) {
    return intact_pixels(screen, data_picture("game"), 0, cell * 25, 100, 25, at.x - 50, at.y - 12);
}

struct SeatPanels : ::testing::Test {
    void SetUp() override {
        reset_game(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(load_data_set());
    }
};

// The units digit of each seat's piece count (on its card's lower right).
constexpr Point COUNT_DIGITS[4] = {{88, 155}, {608, 155}, {88, 405}, {608, 405}};

// Pieces as the end count gives them: a seat's own stones and blocks.
int pieces_on_board(int s) {
    int n = 0;
    for (const auto& column : board)
        for (int v : column) n += v == s || v == s + BLOCK_OFFSET;
    return n;
}

TEST_F(SeatPanels, EveryLabelAndDigitShowsWholeOnAllFourSeats) {
    struct Case {
        const char* what;
        int phase, winner;
        bool assists;
    };
    const Case cases[] = {{"in play", 2, -1, false}, {"seat 0 won", 4, 0, false}, {"seat 3 won", 4, 3, false},
                          {"in play, assists", 2, -1, true}, {"seat 2 won, assists", 4, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        assists_on = c.assists;
        enter_free_battle(2, 2);
        clear_effects();
        match_phase = c.phase;
        cursor_row = c.phase == 4 ? 9 : 0;   // 9: counted, the result is shown
        turn_seat = c.winner;
        for (int s = 0; s < 4; s++) {
            seats[s].hp = 100;
            seats[s].charge = 1234 + 1111 * s;
            seats[s].character = 2 * s;
        }
        // two-digit counts of stones and blocks; seat 3, acting in play, ringed
        for (int col = 0; col < 8; col++)
            for (int row = 0; row < 8; row++) board[col][row] = (col * 8 + row) % 7;
        current_seat = 3;
        for (int s = 0; s < 4; s++) seats[s].stone_count = pieces_on_board(s);
        Shot screen = drawn_screen();
        for (int s = 0; s < 4; s++) {
            SCOPED_TRACE("seat " + std::to_string(s));
            const Panel& p = PANELS[s];
            EXPECT_GT(label_pixels(screen, s + 4 * seats[s].is_cpu, p.seat_label), 0);
            EXPECT_GT(label_pixels(screen, GAME_HP, p.hp_label), 0);
            EXPECT_GT(label_pixels(screen, GAME_CHARGE, p.charge_label), 0);
            EXPECT_EQ(read_number(screen, p.hp_digits.x, p.hp_digits.y), "100");
            EXPECT_EQ(read_number(screen, p.charge_digits.x, p.charge_digits.y), std::to_string(1234 + 1111 * s));
            std::string count = read_number(screen, COUNT_DIGITS[s].x, COUNT_DIGITS[s].y);
            EXPECT_EQ(count, c.assists ? std::to_string(pieces_on_board(s)) : "");
        }
        // the result's row at the top starts with the winner's count
        if (c.assists && c.phase == 4) EXPECT_EQ(read_number(screen, 320 - (64 * 4 - 6) / 2 + 40, 41),
                                                 std::to_string(pieces_on_board(c.winner)));
    }
    assists_on = false;
}

// Seven digits are the most the story score can show: an eighth would start
// off the screen's left edge.
TEST_F(SeatPanels, StoryScoresShowSevenDigitsOnBothSidesUnderTheirPlates) {
    struct Case {
        int run, best;
        const char* left;
        const char* right;
    };
    const Case cases[] = {{9876543, 1234567, "9876543", "9876543"}, {4321, 8888888, "4321", "8888888"}};
    for (const Case& c : cases) {
        enter_story_chapter(6);
        clear_effects();
        talk_step = 100;   // the talk before the match is over
        match_phase = 2;
        run_score = c.run;
        best_score = c.best;
        Shot screen = drawn_screen();
        EXPECT_EQ(read_number(screen, 95, 260), c.left);
        EXPECT_EQ(read_number(screen, 620, 260), c.right);
        EXPECT_GT(intact_pixels(screen, data_picture("score"), 0, 0, 96, 24, 10, 240), 0) << "the Score plate";
        EXPECT_GT(intact_pixels(screen, data_picture("score"), 0, 24, 96, 24, 530, 240), 0) << "the Best plate";
    }
}

}  // namespace
