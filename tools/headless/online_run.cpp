// SPDX-License-Identifier: GPL-3.0-or-later
// The runner in an online game: its keys are asked for by shared frame
// number, and its trace holds each frame once it is confirmed (all machines'
// keys known), so every machine's trace comes out the same line for line.
#include "tools/headless/headless.h"
#include "tools/headless/trace.h"
#include "shell/frame_loop.h"
#include "shell/shell_state.h"
#include "platform/png_decode.h"
#include "platform/screen.h"
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

// Frames run and not yet confirmed: never more than the prediction window.
constexpr int STASH = 64;
struct StashedFrame {
    int frame = 0;
    std::string line;
    std::vector<uint32_t> shot;   // the picture as first shown, when a --shot asks for it
};
static StashedFrame stash[STASH];

static bool wants_shot(int frame) {
    for (const auto& shot : headless.shots)
        if (shot.first == frame) return true;
    return false;
}

static void write_line(FILE* file, const std::string& path, std::string line) {
    line += '\n';
    bool written = fwrite(line.data(), 1, line.size(), file) == line.size();
    if (fflush(file) != 0 || !written) output_failed(path, "cannot write the trace");
}

// After every frame run, first or again: the frame's line as it stands now.
static void keep_frame() {
    if (headless.exit_status != 0) return;
    StashedFrame& s = stash[frame_count % STASH];
    bool first_run = s.frame != frame_count;
    s.frame = frame_count;
    if (headless.trace || headless.shown_trace) s.line = trace_line();
    if (first_run && headless.shown_trace) write_line(headless.shown_trace, headless.shown_trace_path, s.line);
    // a frame run again draws nothing: the picture kept is the one shown
    if (first_run) {
        s.shot.clear();
        if (wants_shot(frame_count)) s.shot.assign(screen_pixels, screen_pixels + SCREEN_WIDTH * SCREEN_HEIGHT);
    }
}

static void write_confirmed(int frame) {
    StashedFrame& s = stash[frame % STASH];
    if (s.frame != frame || headless.exit_status != 0) return;
    if (headless.trace) write_line(headless.trace, headless.trace_path, s.line);
    for (const auto& shot : headless.shots)
        if (shot.first == frame && !s.shot.empty() && !write_png(shot.second.c_str(), s.shot.data(), 640, 480))
            output_failed(shot.second, "cannot write the picture");
}

// An online game started from the online scene: the run goes online while it
// lasts (keys by frame, paced), its frames reach the trace once confirmed
// from the shared game's start, and it comes back to offline frames after.
void runner_net_stage(int stage) {
    switch (stage) {
    case NET_STAGE_STARTED:
        headless.net_active = true;
        local_keys_hook = headless_keys_of_frame;
        break;
    case NET_STAGE_SHARED:
        headless.net_shared = true;
        for (StashedFrame& s : stash) s = StashedFrame{};
        after_frame_hook = keep_frame;
        confirmed_frame_hook = write_confirmed;
        break;
    default:
        headless.net_active = headless.net_shared = false;
        after_frame_hook = headless.trace ? write_offline_trace : nullptr;
        confirmed_frame_hook = nullptr;
        local_keys_hook = nullptr;
        break;
    }
}

int run_online() {
    std::string error;
    headless.net_active = headless.net_shared = true;
    if (!net_start(headless.net, error)) {
        fprintf(stderr, "velmora-headless: %s\n", error.c_str());
        return 1;
    }
    after_frame_hook = keep_frame;
    confirmed_frame_hook = write_confirmed;
    local_keys_hook = headless_keys_of_frame;
    if (const char* flip = getenv("VELMORA_TEST_FLIP_FRAME")) net_test_flip_frame = atoi(flip);
    int result = game_main();
    net_stop();
    after_frame_hook = nullptr;
    confirmed_frame_hook = nullptr;
    local_keys_hook = nullptr;
    for (FILE** file : {&headless.trace, &headless.shown_trace}) {
        if (*file && *file != stdout && fclose(*file) != 0) output_failed(headless.trace_path, "cannot write the trace");
        *file = nullptr;
    }
    if (headless.exit_status != 0) return headless.exit_status;
    if (result != 0) return 1;
    return net_exit_status();
}
