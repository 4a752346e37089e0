// SPDX-License-Identifier: GPL-3.0-or-later
// The window back-end: an SDL2 window that shows the 640 x 480 frame scaled to
// fit, the keyboard in DirectInput codes, the audio device that runs the mixer,
// and the 60-frames-a-second pacing that every duration in the game counts on.
#define SDL_MAIN_HANDLED
#include "platform/backend.h"
#include "platform/frame_place.h"
#include "platform/mixer.h"
#include "platform/platform.h"
#include "platform/sdl/backend_sdl_x11.h"
#include "platform/sdl/gamepad_sdl.h"
#include "platform/sdl/key_layout_sdl.h"
#include "platform/sound_bank.h"
#include "shell/command_line.h"
#include <SDL2/SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

static SDL_Window* window;
static SDL_Renderer* renderer;
static SDL_Texture* frame_texture;
static std::string window_failure;   // why no window could be opened, for the one-line message
static SDL_AudioDeviceID audio_device;   // 0 while the game runs silent
static bool window_closed;
static bool sharp_pixels;               // whole multiples only
static const uint32_t* shown_pixels;    // the frame last presented, for screen shots
static int frames_shown;
// frames on which a full-screen window is checked to cover the screen (see fit_fullscreen_window)
constexpr int FIT_CHECK_FRAMES = 30;
static int fit_checks_left;
static SDL_Rect window_place;   // where the window was before full screen; SDL may lose it
// Keys that went down since the keyboard was last read: a tap shorter than a
// frame still reaches the game as one frame down.
static unsigned char keys_went_down[256];
static unsigned char code_of_scancode[SDL_NUM_SCANCODES];
// Text typed while a field is open (SDL_TEXTINPUT), until the game reads it.
static bool text_input_on;
static std::string typed_text;
constexpr size_t MOST_TYPED_BYTES = 1024;   // far more than a frame's typing

static void audio_callback(void*, Uint8* stream, int bytes) {
    // SDL holds the device lock around this call
    mixer_render((int16_t*)stream, bytes / 4);
}

static char first_driver[32];   // the driver SDL chose by itself, already tried

static bool open_audio_with(const char* driver) {
    if (SDL_AudioInit(driver) != 0) return false;
    if (!driver) SDL_strlcpy(first_driver, SDL_GetCurrentAudioDriver(), sizeof first_driver);
    SDL_AudioSpec wanted{}, obtained{};
    wanted.freq = MIXER_RATE;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = audio_callback;
    // no changes allowed: SDL converts to whatever the device needs
    audio_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (audio_device == 0) {
        SDL_AudioQuit();
        return false;
    }
    sound_use_audio_lock(backend_lock_audio, backend_unlock_audio);
    SDL_PauseAudioDevice(audio_device, 0);
    return true;
}

// The driver SDL picks first (or the one the user chose for SDL), then every
// other real one; without a sound device the game plays on in silence. The
// disk driver would write a file and the dummy one plays nothing, so neither is tried.
static void open_audio() {
    first_driver[0] = 0;
    if (open_audio_with(nullptr)) return;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); i++) {
        const char* driver = SDL_GetAudioDriver(i);
        if (strcmp(driver, "disk") == 0 || strcmp(driver, "dummy") == 0 || strcmp(driver, first_driver) == 0) continue;
        if (open_audio_with(driver)) return;
    }
}

// The game key of every key under the current layout (read again when the player changes it).
static void read_keyboard_layout() {
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; scancode++)
        code_of_scancode[scancode] = game_key_of((SDL_Scancode)scancode, SDL_GetKeyFromScancode((SDL_Scancode)scancode));
}

static void set_icon(const WindowRequest& request) {
    if (!request.icon || request.icon_width <= 0 || request.icon_height <= 0) return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom((void*)request.icon, request.icon_width,
                                                           request.icon_height, 32, request.icon_width * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// A window opens at the largest whole multiple of 640 x 480 that fits the
// desktop's work area (the screen less its panels), centred there; the same
// size serves a window left from full screen.
static SDL_Rect first_window_rect() {
    SDL_Rect area;
    if (SDL_GetDisplayUsableBounds(0, &area) != 0) area = SDL_Rect{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    int times = std::max(1, std::min(area.w / SCREEN_WIDTH, area.h / SCREEN_HEIGHT));
    int w = SCREEN_WIDTH * times, h = SCREEN_HEIGHT * times;
    return SDL_Rect{area.x + (area.w - w) / 2, area.y + (area.h - h) / 2, w, h};
}

static uint64_t ticks_per_second;
static uint64_t pace_start;        // counter value the current run of frames is timed from
static uint64_t paced_frames;      // frames presented since pace_start

int backend_open(const WindowRequest& request) {
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        window_failure = SDL_GetError();
        return -1;
    }
    // With no display SDL falls back to drivers that show nothing: the game would
    // run unseen and could not be closed. Only someone who asked SDL for one gets it.
    const char* video = SDL_GetCurrentVideoDriver();
    bool invisible = video && (strcmp(video, "offscreen") == 0 || strcmp(video, "dummy") == 0 || strcmp(video, "evdev") == 0);
    if (invisible && !SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
        window_failure = std::string("no display found (SDL offers only its '") + video + "' driver, which shows nothing)";
        SDL_Quit();
        return -1;
    }
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (request.windowed ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_Rect first = first_window_rect();
    window = SDL_CreateWindow(request.caption ? request.caption : "Velmora", first.x, first.y, first.w, first.h, flags);
    if (window) renderer = SDL_CreateRenderer(window, -1, 0);
    if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer)
        frame_texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          SCREEN_WIDTH, SCREEN_HEIGHT);
    if (!frame_texture) {
        window_failure = SDL_GetError();
        backend_close();
        return -1;
    }
    SDL_SetTextureBlendMode(frame_texture, SDL_BLENDMODE_NONE);
    SDL_SetWindowMinimumSize(window, SCREEN_WIDTH / 4, SCREEN_HEIGHT / 4);
    set_icon(request);
    // the game is played from the keyboard alone
    if (!request.windowed) SDL_ShowCursor(SDL_DISABLE);
    SDL_StopTextInput();
    text_input_on = false;
    typed_text.clear();

    read_keyboard_layout();
    gamepad_open();
    memset(keys_went_down, 0, sizeof keys_went_down);
    window_closed = false;
    sharp_pixels = request.sharp;
    fit_checks_left = FIT_CHECK_FRAMES;
    window_place = first;
    if (request.windowed) {
        SDL_GetWindowPosition(window, &window_place.x, &window_place.y);
        SDL_GetWindowSize(window, &window_place.w, &window_place.h);
    }
    shown_pixels = nullptr;
    frames_shown = 0;
    open_audio();
    ticks_per_second = SDL_GetPerformanceFrequency();
    pace_start = SDL_GetPerformanceCounter();
    paced_frames = 0;
    return 0;
}

void backend_close() {
    if (audio_device) {
        SDL_CloseAudioDevice(audio_device);
        audio_device = 0;
        sound_use_audio_lock(nullptr, nullptr);
        SDL_AudioQuit();
    }
    sound_release_all();
    gamepad_close();
    if (frame_texture) SDL_DestroyTexture(frame_texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    frame_texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    SDL_Quit();
}

// Alt+Enter: between a window and full screen, for this run only.
static void toggle_full_screen() {
    bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (!full) {
        SDL_GetWindowPosition(window, &window_place.x, &window_place.y);
        SDL_GetWindowSize(window, &window_place.w, &window_place.h);
    }
    if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
    if (full) {
        // a window manager would put the window back; without one it is done here
        SDL_SetWindowSize(window, window_place.w, window_place.h);
        SDL_SetWindowPosition(window, window_place.x, window_place.y);
    }
    fit_checks_left = FIT_CHECK_FRAMES;
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

static bool alt_down(const SDL_Keysym& key) { return (key.mod & KMOD_ALT) != 0; }

static void handle_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        gamepad_handle_event(event);
        if (event.type == SDL_QUIT) window_closed = true;
        else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) window_closed = true;
        else if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                                   event.window.event == SDL_WINDOWEVENT_SHOWN))
            fit_checks_left = FIT_CHECK_FRAMES;
        else if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_F12) {
            if (!event.key.repeat && shown_pixels) write_screen_shot(shown_pixels, frames_shown);
        } else if (event.type == SDL_KEYDOWN && alt_down(event.key.keysym) &&
                   (event.key.keysym.scancode == SDL_SCANCODE_RETURN || event.key.keysym.scancode == SDL_SCANCODE_KP_ENTER)) {
            if (!event.key.repeat) toggle_full_screen();
        } else if (event.type == SDL_TEXTINPUT) {
            if (text_input_on && typed_text.size() < MOST_TYPED_BYTES) typed_text += event.text.text;
        } else if (event.type == SDL_KEYMAPCHANGED) {
            read_keyboard_layout();
        } else if (event.type == SDL_KEYDOWN && !event.key.repeat && event.key.keysym.scancode < SDL_NUM_SCANCODES) {
            unsigned char code = code_of_scancode[event.key.keysym.scancode];
            if (code) keys_went_down[code] = 1;
        }
    }
}

int backend_poll() {
    if (!window) return -1;
    handle_events();
    return window_closed ? -1 : 0;
}

int backend_read_keys(unsigned char* buf) {
    if (!window) return -1;
    handle_events();
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    memset(buf, 0, 256);
    for (int scancode = 0; scancode < count && scancode < SDL_NUM_SCANCODES; scancode++)
        if (state[scancode] && code_of_scancode[scancode]) buf[code_of_scancode[scancode]] = 1;
    for (int code = 1; code < 256; code++)
        if (keys_went_down[code]) buf[code] = 1;
    gamepad_add_keys(buf);
    memset(keys_went_down, 0, sizeof keys_went_down);
    // F12 belongs to the screen shots, not to the game
    constexpr int F12_CODE = 0x58;
    buf[F12_CODE] = 0;
    return 0;
}

void backend_text_input(bool on) {
    if (on == text_input_on) return;
    text_input_on = on;
    typed_text.clear();
    if (on) SDL_StartTextInput();
    else SDL_StopTextInput();
}

std::string backend_read_text() {
    if (window) handle_events();
    std::string text;
    text.swap(typed_text);
    return text;
}

// Frames are due at fixed 1/60 s ticks counted from pace_start, so short waits
// and oversleeps do not add up. A frame more than a few ticks late (a stall, a
// dragged window) starts the count afresh instead of rushing frames to catch up.
constexpr int FRAMES_PER_SECOND = 60;
constexpr int MAX_FRAMES_BEHIND = 3;

static void wait_for_next_frame() {
    paced_frames++;
    uint64_t due = pace_start + paced_frames * ticks_per_second / FRAMES_PER_SECOND;
    uint64_t now = SDL_GetPerformanceCounter();
    if (now > due + MAX_FRAMES_BEHIND * ticks_per_second / FRAMES_PER_SECOND) {
        pace_start = now;
        paced_frames = 0;
        return;
    }
    while (now < due) {
        uint64_t left_ms = (due - now) * 1000 / ticks_per_second;
        // sleep while a whole millisecond is left, then yield through the rest
        SDL_Delay(left_ms >= 1 ? (Uint32)left_ms : 0);
        now = SDL_GetPerformanceCounter();
    }
}

void backend_present(const uint32_t* pixels) {
    if (!renderer) return;
    SDL_UpdateTexture(frame_texture, nullptr, pixels, SCREEN_WIDTH * 4);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    FramePlace place = frame_place(w, h, sharp_pixels);
    SDL_Rect target{place.x, place.y, place.w, place.h};
    SDL_SetTextureScaleMode(frame_texture, place.whole_multiple ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, frame_texture, nullptr, &target);
    SDL_RenderPresent(renderer);
    shown_pixels = pixels;
    frames_shown++;
    if (fit_checks_left > 0) {
        fit_checks_left--;
        if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) fit_fullscreen_window(window);
    }
    wait_for_next_frame();
}

int backend_present_again(const uint32_t* pixels) {
    int before = frames_shown;
    backend_present(pixels);
    frames_shown = before;   // screen shots count frames of the game
    return 1;
}

void backend_lock_audio() {
    if (audio_device) SDL_LockAudioDevice(audio_device);
}

void backend_unlock_audio() {
    if (audio_device) SDL_UnlockAudioDevice(audio_device);
}

int main(int argc, char** argv) {
    SDL_SetMainReady();
    int result = velmora_main(argc, argv);
    if (result != -1) return result;
    fprintf(stderr, "velmora: cannot open a window: %s\n", window_failure.c_str());
    return 1;
}
