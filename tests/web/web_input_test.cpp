// SPDX-License-Identifier: GPL-3.0-or-later
// The page's keys and pads, fed with made-up browser events: keys by their
// place (KeyboardEvent.code) with the game's letters following their labels
// (KeyboardEvent.key), the browser's own shortcuts left alone, and pads in the
// Gamepad API's standard mapping acting as the desktop's pads do.
#include "platform/web/web_input.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

namespace {

constexpr unsigned char Z = 0x2C, X = 0x2D, C = 0x2E, UP = 0xC8, DOWN = 0xD0, LEFT = 0xCB, RIGHT = 0xCD;
constexpr unsigned char ESC = 0x01, LCTRL = 0x1D, LSHIFT = 0x2A, RSHIFT = 0x36;

struct KeyCase {
    const char* layout;
    const char* code;
    const char* key;
    unsigned char game_key;
};

const KeyCase KEY_CASES[] = {
    {"US", "KeyZ", "z", Z},
    {"US", "KeyC", "C", C},   // with Shift the label is upper case
    {"US", "KeyY", "y", 0x15},
    {"German", "KeyY", "z", Z},
    {"German", "KeyZ", "y", Z},
    {"French", "KeyW", "z", Z},
    {"French", "KeyZ", "w", Z},
    {"French", "KeyQ", "a", 0x10},
    {"BEPO", "KeyC", "x", C},
    {"BEPO", "KeyX", "y", X},
    {"BEPO", "KeyH", "c", C},
    {"BEPO", "BracketLeft", "z", Z},
    {"any", "ArrowUp", "ArrowUp", UP},
    {"any", "ControlLeft", "Control", LCTRL},
    {"any", "Escape", "Escape", ESC},
    {"any", "Enter", "Enter", 0x1C},
    {"any", "NumpadEnter", "Enter", 0x9C},
    {"any", "Space", " ", 0x39},
    {"any", "F12", "F12", 0x58},
    {"any", "Dead", "Dead", 0},          // no place the game knows
    {"any", "KeyQ", "Dead", 0x10},       // a dead key is no letter
    {"any", "", "", 0},
};

TEST(WebKeys, KeysCountByPlaceAndTheGameLettersByLabel) {
    for (const KeyCase& c : KEY_CASES)
        EXPECT_EQ(game_key_of_event(c.code, c.key), c.game_key) << c.layout << ": " << c.code << " labelled " << c.key;
}

TEST(WebKeys, ThePageKeepsTheGameKeysAndLeavesTheBrowsersShortcuts) {
    // Space, Enter and the arrows never scroll the page
    for (unsigned char key : {(unsigned char)0x39, (unsigned char)0x1C, UP, DOWN, Z, X, C, ESC, LCTRL})
        EXPECT_TRUE(page_keeps_key(key, false)) << std::hex << (int)key;
    // F5, F11, F12 and keys the game has no use for stay the browser's
    for (unsigned char key : {(unsigned char)0x3F, (unsigned char)0x57, (unsigned char)0x58, (unsigned char)0x13})
        EXPECT_FALSE(page_keeps_key(key, false)) << std::hex << (int)key;
    // with Ctrl held, Ctrl+R reloads; Ctrl itself stays the game's
    EXPECT_FALSE(page_keeps_key(0x13, true));
    EXPECT_FALSE(page_keeps_key(Z, true));
    EXPECT_TRUE(page_keeps_key(LCTRL, true));
}

struct PadCase {
    const char* what;
    std::vector<int> pressed;     // standard-mapping button indices
    double stick_x, stick_y;
    std::vector<unsigned char> keys;
};

const PadCase PAD_CASES[] = {
    {"nothing", {}, 0, 0, {}},
    {"A", {0}, 0, 0, {Z}},
    {"B", {1}, 0, 0, {X}},
    {"X", {2}, 0, 0, {LCTRL}},
    {"Y", {3}, 0, 0, {C}},
    {"shoulders", {4, 5}, 0, 0, {LSHIFT, RSHIFT}},
    {"Start", {9}, 0, 0, {ESC}},
    {"Back alone", {8}, 0, 0, {}},
    {"D-pad", {12, 15}, 0, 0, {UP, RIGHT}},
    {"D-pad down left", {13, 14}, 0, 0, {DOWN, LEFT}},
    {"stick left and up", {}, -1.0, -0.9, {LEFT, UP}},
    {"stick right", {}, 0.8, 0, {RIGHT}},
    {"stick in its dead zone", {}, 0.3, -0.3, {}},
    {"stick beyond its range", {}, 7.0, 0, {RIGHT}},
    {"triggers and the guide button", {6, 7, 16}, 0, 0, {}},
};

TEST(WebPads, StandardPadsGiveTheDesktopsKeys) {
    for (const PadCase& c : PAD_CASES) {
        bool pressed[17] = {};
        for (int b : c.pressed) pressed[b] = true;
        double axes[4] = {c.stick_x, c.stick_y, 0, 0};
        PadState pad{};
        read_standard_pad(pressed, 17, axes, 4, pad);
        unsigned char keys[256] = {};
        add_pad_keys(pad, keys);
        std::vector<unsigned char> down;
        for (int k = 0; k < 256; k++)
            if (keys[k]) down.push_back((unsigned char)k);
        std::vector<unsigned char> expected = c.keys;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(down, expected) << c.what;
    }
}

TEST(WebPads, APadWithFewButtonsOrAxesReadsTheRestAsUp) {
    bool pressed[2] = {true, true};
    double axis = -1;
    PadState pad{};
    read_standard_pad(pressed, 2, &axis, 1, pad);
    EXPECT_TRUE(pad.held[PAD_A]);
    EXPECT_TRUE(pad.held[PAD_B]);
    EXPECT_FALSE(pad.held[PAD_START]);
    EXPECT_EQ(pad.stick_x, -32768);
    EXPECT_EQ(pad.stick_y, 0);
}

TEST(WebPads, BackAndStartHeldForASecondQuitAsOnTheDesktop) {
    bool pressed[17] = {};
    pressed[8] = pressed[9] = true;
    double axes[2] = {0, 0};
    PadState pad{};
    bool quit = false;
    for (int frame = 0; frame < QUIT_HOLD_FRAMES + 1 && !quit; frame++) {
        read_standard_pad(pressed, 17, axes, 2, pad);   // the quit count is kept from frame to frame
        unsigned char keys[256] = {};
        add_pad_keys(pad, keys);
        quit = keys[0x38] && keys[0x3E];   // Alt+F4
    }
    EXPECT_TRUE(quit);
}

}  // namespace
