// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows back-end's pads and keys against tables: XInput's buttons and
// stick as the keys they stand for, a pad plugged in and out while playing
// (fake pads stand in for XInputGetState), and scan codes as the game's codes.
#include "platform/win32/win32_parts.h"
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <windows.h>
#include <xinput.h>

namespace {

constexpr int KEY_ESC = 0x01, KEY_LCTRL = 0x1D, KEY_LSHIFT = 0x2A, KEY_RSHIFT = 0x36, KEY_Z = 0x2C, KEY_X = 0x2D,
              KEY_C = 0x2E, KEY_LALT = 0x38, KEY_F4 = 0x3E, KEY_UP = 0xC8, KEY_DOWN = 0xD0, KEY_LEFT = 0xCB,
              KEY_RIGHT = 0xCD;

std::set<int> keys_down(const unsigned char* state) {
    std::set<int> down;
    for (int code = 0; code < 256; code++)
        if (state[code]) down.insert(code);
    return down;
}

std::set<int> keys_of(uint16_t buttons, int16_t x, int16_t y) {
    PadState pad{};
    pad_state_from_xinput(buttons, x, y, pad);
    unsigned char state[256] = {};
    add_pad_keys(pad, state);
    return keys_down(state);
}

TEST(XInputPads, ButtonsAndTheLeftStickActAsTheirKeys) {
    struct Case {
        const char* name;
        uint16_t buttons;
        int16_t x, y;
        std::set<int> keys;
    };
    const Case cases[] = {
        {"nothing", 0, 0, 0, {}},
        {"A", XINPUT_GAMEPAD_A, 0, 0, {KEY_Z}},
        {"B", XINPUT_GAMEPAD_B, 0, 0, {KEY_X}},
        {"X", XINPUT_GAMEPAD_X, 0, 0, {KEY_LCTRL}},
        {"Y", XINPUT_GAMEPAD_Y, 0, 0, {KEY_C}},
        {"Start", XINPUT_GAMEPAD_START, 0, 0, {KEY_ESC}},
        {"Back alone", XINPUT_GAMEPAD_BACK, 0, 0, {}},
        {"shoulders", XINPUT_GAMEPAD_LEFT_SHOULDER | XINPUT_GAMEPAD_RIGHT_SHOULDER, 0, 0, {KEY_LSHIFT, KEY_RSHIFT}},
        {"d-pad up and left", XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_LEFT, 0, 0, {KEY_UP, KEY_LEFT}},
        {"d-pad down and right", XINPUT_GAMEPAD_DPAD_DOWN | XINPUT_GAMEPAD_DPAD_RIGHT, 0, 0, {KEY_DOWN, KEY_RIGHT}},
        // XInput counts the stick's up as positive
        {"stick up", 0, 0, 32767, {KEY_UP}},
        {"stick all the way down", 0, 0, -32768, {KEY_DOWN}},
        {"stick left and right", 0, -20000, 0, {KEY_LEFT}},
        {"stick right", 0, 20000, 0, {KEY_RIGHT}},
        {"stick inside the dead zone", 0, STICK_DEAD_ZONE, -STICK_DEAD_ZONE, {}},
        {"triggers and thumbs count for nothing", XINPUT_GAMEPAD_LEFT_THUMB | XINPUT_GAMEPAD_RIGHT_THUMB, 0, 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(keys_of(c.buttons, c.x, c.y), c.keys) << c.name;
}

TEST(XInputPads, BackAndStartHeldForASecondQuitAsAltF4) {
    PadState pad{};
    for (int frame = 1; frame <= QUIT_HOLD_FRAMES; frame++) {
        pad_state_from_xinput(XINPUT_GAMEPAD_BACK | XINPUT_GAMEPAD_START, 0, 0, pad);
        unsigned char state[256] = {};
        add_pad_keys(pad, state);
        bool quits = state[KEY_LALT] && state[KEY_F4];
        EXPECT_EQ(quits, frame == QUIT_HOLD_FRAMES) << "frame " << frame;
    }
}

// Fake pads in XInput's four slots.
bool plugged[4];
uint16_t held[4];

DWORD WINAPI fake_reader(DWORD slot, XINPUT_STATE* state) {
    if (slot >= 4 || !plugged[slot]) return ERROR_DEVICE_NOT_CONNECTED;
    memset(state, 0, sizeof *state);
    state->Gamepad.wButtons = held[slot];
    return ERROR_SUCCESS;
}

std::set<int> frame_keys() {
    unsigned char state[256] = {};
    xinput_add_keys(state);
    return keys_down(state);
}

TEST(XInputPads, APadPluggedInWhilePlayingJoinsWithinASecondAndLeavesAtOnce) {
    memset(plugged, 0, sizeof plugged);
    memset(held, 0, sizeof held);
    xinput_use_reader(fake_reader);
    xinput_open();
    for (int frame = 0; frame < 10; frame++) EXPECT_EQ(frame_keys(), std::set<int>{});
    // a pad in slot 2 holding A, and one in slot 0 holding B
    plugged[2] = plugged[0] = true;
    held[2] = XINPUT_GAMEPAD_A;
    held[0] = XINPUT_GAMEPAD_B;
    int frames_to_join = 0;
    while (frame_keys() != std::set<int>{KEY_Z, KEY_X} && frames_to_join < 1000) frames_to_join++;
    EXPECT_LE(frames_to_join, 60) << "the pads joined only after " << frames_to_join << " frames";
    EXPECT_EQ(frame_keys(), (std::set<int>{KEY_Z, KEY_X}));
    // unplugged: its key lets go on the next frame; the other pad plays on
    plugged[2] = false;
    EXPECT_EQ(frame_keys(), std::set<int>{KEY_X});
    xinput_use_reader(nullptr);
}

TEST(Win32Keys, ScanCodesGiveTheGamesCodes) {
    read_win32_keyboard_layout();
    struct Case {
        unsigned scan;
        bool extended;
        int code;
    };
    // keys whose place gives their code on any layout
    const Case cases[] = {
        {0x01, false, KEY_ESC},  {0x1C, false, 0x1C},     {0x1C, true, 0x9C},  {0x48, true, KEY_UP},
        {0x50, true, KEY_DOWN},  {0x4B, true, KEY_LEFT},  {0x4D, true, KEY_RIGHT}, {0x1D, false, KEY_LCTRL},
        {0x1D, true, 0x9D},      {0x2A, false, KEY_LSHIFT}, {0x36, false, KEY_RSHIFT}, {0x38, false, KEY_LALT},
        {0x3E, false, KEY_F4},   {0x0F, false, 0x0F},     {0x0E, false, 0x0E},
        // Num Lock and Pause swap between Windows' scan codes and DirectInput's
        {0x45, true, 0x45},      {0x45, false, 0xC5},
        {0x00, false, 0},        {0x80, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game_key_of_scan(c.scan, c.extended), c.code) << std::hex << c.scan << (c.extended ? " extended" : "");
}

}  // namespace
