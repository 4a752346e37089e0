// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the tests: scratch folders, the runner, trace lines.
#pragma once
#include <functional>
#include <string>
#include <cstdint>
#include <sys/types.h>
#include <vector>

// A fresh empty folder under the build tree, named after the test.
std::string scratch_dir(const std::string& name);
// The built data set's folder (holding data/ and data.dat).
std::string data_dir();
// Links (or copies) the data set's `data` folder into `dir`.
void add_data_folder(const std::string& dir);
void add_data_archive(const std::string& dir);

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

// Screens, as the runner's --shot writes them or the compositor holds them:
// 640 x 480 pixels, 0x00RRGGBB.
using Shot = std::vector<uint32_t>;
Shot read_shot(const std::string& path);

// A picture of the built data set (data/img/<stem>.png) as 0xAARRGGBB pixels,
// loaded once; it fails the test when the file is missing.
struct DataPicture {
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
};
const DataPicture& data_picture(const std::string& stem);
// The w x h piece of `picture` at (px, py) drawn unscaled with its corner at
// (x, y) of `screen`: the number of its fully opaque pixels, when every one of
// them shows its own colour there (nothing covers or tints it); else -1.
int intact_pixels(const Shot& screen, const DataPicture& picture, int px, int py, int w, int h, int x, int y);
// Reads the whole number drawn with draw_number whose units digit stands at
// (units_x, y): a slot holds digit d when every fully opaque pixel of d's
// glyph shows the glyph's own colour (the largest such glyph wins). "" when no
// digit is there.
std::string read_number(const Shot& screen, int units_x, int y);

struct RunResult {
    int status;                        // exit status of velmora-headless
    std::vector<std::string> trace;    // one JSON line per frame
    std::string errors;                // what it wrote to standard error
};
// Runs velmora-headless with `args` (the trace is requested by the helper).
RunResult run_headless_game(const std::string& args);

// Values of one trace line.
int trace_int(const std::string& line, const std::string& field);
std::vector<int> trace_ints(const std::string& line, const std::string& field);
std::vector<std::string> trace_sounds(const std::string& line);
// The value of `field` inside seat `seat`'s object.
int trace_seat(const std::string& line, int seat, const std::string& field);

// A UDP port on loopback that nothing holds right now (0 when none can be had).
int free_udp_port();

// Child programs (the window game, an X server): started in `dir` (empty: here)
// with extra environment settings, both output streams to `log`, standard
// input from `input` when one is given; killed with the test.
pid_t start_program(const std::vector<std::string>& argv, const std::string& dir,
                    const std::vector<std::string>& env, const std::string& log, int input = -1);
// Waits at most `seconds` for the program to end; its raw status, or -1 if it is still running.
int wait_for_exit(pid_t pid, double seconds);
// Kills the program unless it has ended.
void end_program(pid_t pid);
// Starts Xvfb on a display number it picks itself; the server ends with the
// test process. Its pid (-1 when it did not start), the display name (":N")
// and the pipe it reported on, which stays open for the server's whole life.
pid_t start_virtual_display(std::string& display, int& report_pipe, int width = 1024, int height = 768);
// The game's window on `display` once it is mapped, found by its caption; 0
// when none shows within `seconds` or `game_ended` says the game is gone.
unsigned long find_velmora_window(const std::string& display, double seconds, const std::function<bool()>& game_ended);
