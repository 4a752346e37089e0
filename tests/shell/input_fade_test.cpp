// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard tables and the fade conventions, called directly.
#include <gtest/gtest.h>
#include "shell/fade.h"
#include "shell/input.h"
#include "shell/shell_state.h"

static void frame_with(std::initializer_list<int> down) {
    for (auto& k : key_state) k = 0;
    for (int k : down) key_state[k] = 1;
    update_key_hold();
}

TEST(KeyTables, PressedOnlyOnTheFirstFrameHeldAfterwards) {
    reset_shell_state();
    frame_with({KEY_Z, KEY_X});   // two keys down in one frame are both pressed
    EXPECT_TRUE(key_pressed(KEY_Z));
    EXPECT_TRUE(key_pressed(KEY_X));
    frame_with({KEY_Z});
    EXPECT_FALSE(key_pressed(KEY_Z));
    EXPECT_TRUE(key_held(KEY_Z));
    EXPECT_EQ(key_hold[KEY_Z], 2);
    EXPECT_FALSE(key_held(KEY_X));
    frame_with({});
    frame_with({KEY_Z});   // released for one frame, then a new press
    EXPECT_TRUE(key_pressed(KEY_Z));
}

TEST(KeyTables, HoldCountHasNoUpperLimit) {
    reset_shell_state();
    for (int i = 0; i < 1000; i++) frame_with({KEY_RIGHT});
    EXPECT_EQ(key_hold[KEY_RIGHT], 1000);
}

TEST(KeyTables, AltF4ReadsTheRawStateOfThisFrame) {
    struct Case { std::initializer_list<int> keys; bool ends; };
    const Case cases[] = {
        {{KEY_LALT, KEY_F4}, true}, {{KEY_RALT, KEY_F4}, true},
        {{KEY_LALT}, false}, {{KEY_F4}, false}, {{KEY_LCTRL, KEY_F4}, false},
    };
    for (const Case& c : cases) {
        reset_shell_state();
        for (int k : c.keys) key_state[k] = 1;
        EXPECT_EQ(alt_f4_down(), c.ends);
    }
}

TEST(Fades, FadeInTakes64FramesAndRunsEntryActionsOnce) {
    reset_shell_state();
    fade = 0;
    int entry_frames = 0, frames = 0, entry_at = 0;
    for (int i = 1; i <= 200; i++) {
        if (fade_in_step()) {
            entry_frames++;
            entry_at = i;
        }
        if (fade < 255) frames = i;
    }
    EXPECT_EQ(entry_frames, 1);
    EXPECT_EQ(entry_at, 64);
    EXPECT_EQ(frames, 63);
    EXPECT_EQ(fade, 255);
}

TEST(Fades, FadeOutTakes32FramesAndClearsTheFlag) {
    reset_shell_state();
    fade = 255;
    fading_out = 1;
    menu_index = 3;
    int switched_at = 0;
    for (int i = 1; i <= 40 && !switched_at; i++)
        if (fade_out_step(-1)) switched_at = i;
    EXPECT_EQ(switched_at, 32);
    EXPECT_EQ(fade, 0);
    EXPECT_EQ(fading_out, 0);
    EXPECT_EQ(menu_index, 3);   // kept until the scene has used the choice
    finish_fade_out(-1);
    EXPECT_EQ(menu_index, 0);
    EXPECT_FALSE(fade_out_step(-1));   // nothing happens without fading_out
}

TEST(Fades, MenuCursorWrapsBothWays) {
    EXPECT_EQ(menu_previous(0, 6), 5);
    EXPECT_EQ(menu_previous(3, 6), 2);
    EXPECT_EQ(menu_next(5, 6), 0);
    EXPECT_EQ(menu_next(0, 6), 1);
}
