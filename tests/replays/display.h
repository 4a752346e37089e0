// SPDX-License-Identifier: GPL-3.0-or-later
// The real game on a virtual X display of a chosen size: starting it, typing
// into it with xdotool, and grabbing what the screen shows.
#pragma once
#include <X11/Xlib.h>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct VirtualDisplay {
    pid_t server = -1, window_manager = -1;
    int server_pipe = -1;
    std::string name;        // ":N"
    Display* x = nullptr;
};

// Starts Xvfb with a screen of w x h; false when it does not come up.
bool start_display(VirtualDisplay& display, int w, int h);
// Starts openbox on it and waits until it takes windows into its care.
bool start_window_manager(VirtualDisplay& display);
void stop_display(VirtualDisplay& display);

// Starts the window game in `dir` with `args`; its output (both streams) goes to dir/output.txt.
pid_t start_velmora(const VirtualDisplay& display, const std::string& dir, const std::vector<std::string>& args);
// The game's window once it is mapped; 0 if none shows in time or the game ended.
Window find_game_window(const VirtualDisplay& display, pid_t game, double seconds);
// Runs xdotool with `args` on the display; its exit status.
int xdotool(const VirtualDisplay& display, const std::string& args);

// The pixels (0x00RRGGBB) of a window or of the whole screen (the root window).
struct Grab {
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
};
Grab grab_window(const VirtualDisplay& display, Window window);

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box&) const = default;
};
// The smallest box holding every pixel that is not black.
Box lit_box(const Grab& grab);
// Largest difference of one channel between the 8 x 6 block averages of the
// 640 x 480 frame `shot` and of the box of `grab` it is shown in.
int block_difference(const std::vector<uint32_t>& shot, const Grab& grab, const Box& box);
// The F12 shots a game's output reports ("velmora: frame N written to FILE"):
// frame and file, in order.
std::vector<std::pair<int, std::string>> reported_shots(const std::string& output);

// A PNG file as 0x00RRGGBB pixels; empty when it cannot be read as 640 x 480.
std::vector<uint32_t> read_frame_png(const std::string& path);
