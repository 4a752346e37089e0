// SPDX-License-Identifier: GPL-3.0-or-later
// A pad through SDL's game-controller layer, played by a virtual joystick:
// its buttons and stick reach the frame's key state as the keys they stand
// for, and the frame loop's key counts see a press exactly as a key's.
#include "platform/sdl/gamepad_sdl.h"
#include "shell/input.h"
#include <SDL2/SDL.h>
#include <cstring>
#include <gtest/gtest.h>

namespace {

class Gamepad : public ::testing::Test {
protected:
    int device = -1;
    SDL_Joystick* stick = nullptr;   // the test's handle, for setting the virtual pad's state

    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        gamepad_open();
        memset(key_state, 0, sizeof key_state);
        memset(key_hold, 0, sizeof key_hold);
        plug_in();
    }
    void TearDown() override {
        unplug();
        gamepad_close();
        SDL_Quit();
    }

    void plug_in() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = "Velmora test pad";
        device = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device, 0) << SDL_GetError();
        stick = SDL_JoystickOpen(device);
        ASSERT_NE(stick, nullptr) << SDL_GetError();
    }
    void unplug() {
        if (stick) SDL_JoystickClose(stick);
        stick = nullptr;
        if (device >= 0) SDL_JoystickDetachVirtual(device);
        device = -1;
    }

    // One frame as the window's loop runs it: events, keyboard (nothing here), pad, key counts.
    void frame() {
        SDL_Event event;
        SDL_PumpEvents();
        while (SDL_PollEvent(&event)) gamepad_handle_event(event);
        memset(key_state, 0, sizeof key_state);
        gamepad_add_keys(key_state);
        update_key_hold();
    }
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(stick, b, down ? 1 : 0); }
    void axis(SDL_GameControllerAxis a, int value) { SDL_JoystickSetVirtualAxis(stick, a, (Sint16)value); }
    std::vector<int> keys_down() {
        std::vector<int> down;
        for (int k = 0; k < 256; k++)
            if (key_state[k]) down.push_back(k);
        return down;
    }
};

TEST_F(Gamepad, ButtonsActAsTheirKeys) {
    struct Case { SDL_GameControllerButton button; std::vector<int> keys; };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, {KEY_Z}},           {SDL_CONTROLLER_BUTTON_B, {KEY_X}},
        {SDL_CONTROLLER_BUTTON_Y, {KEY_C}},           {SDL_CONTROLLER_BUTTON_X, {KEY_LCTRL}},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {KEY_LSHIFT}}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, {KEY_RSHIFT}},
        {SDL_CONTROLLER_BUTTON_START, {KEY_ESC}},     {SDL_CONTROLLER_BUTTON_BACK, {}},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, {KEY_UP}},    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {KEY_DOWN}},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {KEY_LEFT}}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {KEY_RIGHT}},
    };
    frame();   // the pad arrives
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
        button(c.button, true);
        frame();
        EXPECT_EQ(keys_down(), c.keys);
        for (int k : c.keys) EXPECT_TRUE(key_pressed(k));
        frame();   // still held: no longer pressed
        for (int k : c.keys) {
            EXPECT_TRUE(key_held(k));
            EXPECT_FALSE(key_pressed(k));
        }
        button(c.button, false);
        frame();
        EXPECT_EQ(keys_down(), std::vector<int>{});
    }
}

TEST_F(Gamepad, TheLeftStickIsHeldBeyondItsDeadZone) {
    frame();
    axis(SDL_CONTROLLER_AXIS_LEFTX, STICK_DEAD_ZONE - 1);
    axis(SDL_CONTROLLER_AXIS_LEFTY, -STICK_DEAD_ZONE + 1);
    frame();
    EXPECT_EQ(keys_down(), std::vector<int>{});
    axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    for (int f = 1; f <= 5; f++) frame();
    EXPECT_EQ(keys_down(), (std::vector<int>{KEY_UP, KEY_RIGHT}));
    EXPECT_EQ(key_hold[KEY_RIGHT], 5);
    EXPECT_EQ(key_hold[KEY_UP], 5);
    axis(SDL_CONTROLLER_AXIS_LEFTX, -20000);
    axis(SDL_CONTROLLER_AXIS_LEFTY, 20000);
    frame();
    EXPECT_EQ(keys_down(), (std::vector<int>{KEY_LEFT, KEY_DOWN}));
    EXPECT_TRUE(key_pressed(KEY_LEFT));
}

TEST_F(Gamepad, UnpluggingMidPressReleasesTheKeys) {
    frame();
    button(SDL_CONTROLLER_BUTTON_A, true);
    axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    frame();
    EXPECT_EQ(keys_down(), (std::vector<int>{KEY_Z, KEY_RIGHT}));
    unplug();
    frame();
    EXPECT_EQ(keys_down(), std::vector<int>{});
    EXPECT_EQ(key_hold[KEY_Z], 0);
    // plugged in again, the pad plays on
    plug_in();
    frame();
    button(SDL_CONTROLLER_BUTTON_B, true);
    frame();
    EXPECT_EQ(keys_down(), std::vector<int>{KEY_X});
}

TEST_F(Gamepad, ATapShorterThanAFrameStillCounts) {
    frame();
    button(SDL_CONTROLLER_BUTTON_A, true);
    SDL_PumpEvents();   // the press is seen, then released before the frame reads the pad
    button(SDL_CONTROLLER_BUTTON_A, false);
    frame();
    EXPECT_TRUE(key_pressed(KEY_Z));
    frame();
    EXPECT_FALSE(key_held(KEY_Z));
}

TEST_F(Gamepad, BackAndStartHeldASecondQuitLikeAltF4) {
    frame();
    button(SDL_CONTROLLER_BUTTON_BACK, true);
    button(SDL_CONTROLLER_BUTTON_START, true);
    for (int f = 1; f < QUIT_HOLD_FRAMES; f++) {
        frame();
        ASSERT_FALSE(alt_f4_down()) << "frame " << f;
    }
    frame();
    EXPECT_TRUE(alt_f4_down());
    // letting go of either starts the count again
    button(SDL_CONTROLLER_BUTTON_BACK, false);
    frame();
    button(SDL_CONTROLLER_BUTTON_BACK, true);
    frame();
    EXPECT_FALSE(alt_f4_down());
}

}  // namespace
