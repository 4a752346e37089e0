// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gamepad.h"
#include <SDL2/SDL.h>
#include <cstring>

namespace {

constexpr unsigned char KEY_ESC = 0x01, KEY_LCTRL = 0x1D, KEY_LSHIFT = 0x2A, KEY_RSHIFT = 0x36,
                        KEY_Z = 0x2C, KEY_X = 0x2D, KEY_C = 0x2E, KEY_LALT = 0x38, KEY_F4 = 0x3E,
                        KEY_UP = 0xC8, KEY_DOWN = 0xD0, KEY_LEFT = 0xCB, KEY_RIGHT = 0xCD;

struct ButtonKey {
    SDL_GameControllerButton button;
    unsigned char code;
};

constexpr ButtonKey BUTTON_KEYS[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, KEY_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, KEY_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, KEY_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, KEY_RIGHT},
    {SDL_CONTROLLER_BUTTON_A, KEY_Z},
    {SDL_CONTROLLER_BUTTON_B, KEY_X},
    {SDL_CONTROLLER_BUTTON_Y, KEY_C},
    {SDL_CONTROLLER_BUTTON_X, KEY_LCTRL},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, KEY_LSHIFT},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, KEY_RSHIFT},
    {SDL_CONTROLLER_BUTTON_START, KEY_ESC},
};

constexpr int MAX_PADS = 8;

struct Pad {
    SDL_GameController* controller;
    SDL_JoystickID id;
    int quit_hold;   // frames Back and Start have been down together
};

Pad pads[MAX_PADS];
bool layer_open = false;
// Keys whose button went down since the last frame: a tap shorter than a
// frame still reaches the game as one frame down.
unsigned char buttons_went_down[256];

Pad* pad_of(SDL_JoystickID id) {
    for (Pad& pad : pads)
        if (pad.controller && pad.id == id) return &pad;
    return nullptr;
}

void plug_in(int device_index) {
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (!controller) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    Pad* free_pad = nullptr;
    for (Pad& pad : pads)
        if (!pad.controller && !free_pad) free_pad = &pad;
    // a pad announced twice (plugged in before the layer opened) or a ninth pad
    if (pad_of(id) || !free_pad) {
        SDL_GameControllerClose(controller);
        return;
    }
    *free_pad = Pad{controller, id, 0};
}

void unplug(SDL_JoystickID id) {
    Pad* pad = pad_of(id);
    if (!pad) return;
    SDL_GameControllerClose(pad->controller);
    *pad = Pad{};
}

unsigned char code_of_button(int button) {
    for (const ButtonKey& key : BUTTON_KEYS)
        if (key.button == button) return key.code;
    return 0;
}

void add_pad_keys(Pad& pad, unsigned char* key_state) {
    SDL_GameController* c = pad.controller;
    for (const ButtonKey& key : BUTTON_KEYS)
        if (SDL_GameControllerGetButton(c, key.button)) key_state[key.code] = 1;
    int x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    int y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
    if (x < -STICK_DEAD_ZONE) key_state[KEY_LEFT] = 1;
    if (x > STICK_DEAD_ZONE) key_state[KEY_RIGHT] = 1;
    if (y < -STICK_DEAD_ZONE) key_state[KEY_UP] = 1;
    if (y > STICK_DEAD_ZONE) key_state[KEY_DOWN] = 1;
    bool quit_buttons = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_BACK) &&
                        SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_START);
    pad.quit_hold = quit_buttons ? pad.quit_hold + 1 : 0;
    // the frame loop ends the game on Alt+F4, from any scene
    if (pad.quit_hold >= QUIT_HOLD_FRAMES) key_state[KEY_LALT] = key_state[KEY_F4] = 1;
}

}  // namespace

void gamepad_open() {
    memset(pads, 0, sizeof pads);
    memset(buttons_went_down, 0, sizeof buttons_went_down);
    layer_open = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void gamepad_close() {
    if (!layer_open) return;
    for (Pad& pad : pads)
        if (pad.controller) SDL_GameControllerClose(pad.controller);
    memset(pads, 0, sizeof pads);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    layer_open = false;
}

void gamepad_handle_event(const SDL_Event& event) {
    if (!layer_open) return;
    if (event.type == SDL_CONTROLLERDEVICEADDED) plug_in(event.cdevice.which);
    else if (event.type == SDL_CONTROLLERDEVICEREMOVED) unplug(event.cdevice.which);
    else if (event.type == SDL_CONTROLLERBUTTONDOWN && pad_of(event.cbutton.which)) {
        unsigned char code = code_of_button(event.cbutton.button);
        if (code) buttons_went_down[code] = 1;
    }
}

void gamepad_add_keys(unsigned char* key_state) {
    if (!layer_open) return;
    for (Pad& pad : pads)
        if (pad.controller) add_pad_keys(pad, key_state);
    for (int code = 1; code < 256; code++)
        if (buttons_went_down[code]) key_state[code] = 1;
    memset(buttons_went_down, 0, sizeof buttons_went_down);
}
