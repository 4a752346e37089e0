// SPDX-License-Identifier: GPL-3.0-or-later
// The edges that differ between the window (velmora) and the off-screen runner
// (velmora-headless). The shared platform code calls these; each executable
// links exactly one implementation.
#pragma once
#include <cstdint>
#include <string>

struct WindowRequest {
    const char* caption;   // nullptr: the library's own caption
    int windowed;          // 0 full screen (the desktop's), 1 a resizable window
    bool sharp;            // the frame grows by whole multiples only
    const uint32_t* icon;  // 0x00RRGGBB pixels with alpha in the top byte, or nullptr
    int icon_width, icon_height;
};

int backend_open(const WindowRequest& request);   // 0 ready, -1 failure
void backend_close();
int backend_poll();                                // -1 once the window was closed
int backend_read_keys(unsigned char* buf);         // 256 DirectInput codes; -1 on failure
// Shows the 640 x 480 frame (0xAARRGGBB, alpha ignored) and holds the loop to 60 frames a second.
void backend_present(const uint32_t* pixels);
// The same frame once more, with no new frame behind it; 1 when it waited for the frame's time.
int backend_present_again(const uint32_t* pixels);
// Text typed by the keyboard's layout, for a field the player types into:
// collected only while on (off at the start); read hands over what came
// since the last read, UTF-8, and forgets it.
void backend_text_input(bool on);
std::string backend_read_text();
// The mixer runs inside the audio device's thread; game-side changes take this lock.
void backend_lock_audio();
void backend_unlock_audio();
