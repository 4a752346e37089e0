// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/gamepad_sdl.h"
#include <SDL2/SDL.h>
#include <cstring>

namespace {

// SDL's buttons by the pad's own names, in PadButton order.
constexpr SDL_GameControllerButton SDL_BUTTONS[PAD_BUTTONS] = {
    SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
};

constexpr int MAX_PADS = 8;

struct Pad {
    SDL_GameController* controller;
    SDL_JoystickID id;
    PadState state;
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
    *free_pad = Pad{controller, id, {}};
}

void unplug(SDL_JoystickID id) {
    Pad* pad = pad_of(id);
    if (!pad) return;
    SDL_GameControllerClose(pad->controller);
    *pad = Pad{};
}

unsigned char code_of_button(int sdl_button) {
    for (int b = 0; b < PAD_BUTTONS; b++)
        if (SDL_BUTTONS[b] == sdl_button) return key_of_pad_button(b);
    return 0;
}

void read_pad(Pad& pad) {
    for (int b = 0; b < PAD_BUTTONS; b++) pad.state.held[b] = SDL_GameControllerGetButton(pad.controller, SDL_BUTTONS[b]);
    pad.state.stick_x = SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_LEFTX);
    pad.state.stick_y = SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_LEFTY);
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
    for (Pad& pad : pads) {
        if (!pad.controller) continue;
        read_pad(pad);
        add_pad_keys(pad.state, key_state);
    }
    for (int code = 1; code < 256; code++)
        if (buttons_went_down[code]) key_state[code] = 1;
    memset(buttons_went_down, 0, sizeof buttons_went_down);
}
