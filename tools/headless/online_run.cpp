// SPDX-License-Identifier: GPL-3.0-or-later
// The runner in an online game: its keys are asked for by shared frame
// number, and its trace holds each frame once it is confirmed (all machines'
// keys known), so every machine's trace comes out the same line for line.
#include "tools/headless/headless.h"
#include "shell/input.h"
#include "tools/headless/trace.h"
#include "shell/frame_loop.h"
#include "shell/shell_state.h"
#include "platform/png_decode.h"
#include "platform/sound_calls.h"
#include "platform/sound_log.h"
#include "platform/screen.h"
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

// Frames run and not yet confirmed: never more than the widest prediction window.
constexpr int STASH = 128;
struct StashedFrame {
    int frame = 0;
    std::string line;
    std::vector<uint32_t> shot;   // the picture as last shown, when a --shot asks for it
    bool shot_due = false;        // confirmed before it was shown: written once it is
};
static StashedFrame stash[STASH];

// For tests (VELMORA_TEST_SOUND_LOG): every run of a frame with the sounds
// the game asked for ("run FRAME STEM..."), and every play that reached the
// mixer ("play FRAME STEM TYPE"), to hold a run again to the plays its
// first run did not make.
static FILE* sound_log;

static void log_play(const char* stem, int type) {
    if (sound_log) fprintf(sound_log, "play %d %s %d\n", frame_count, stem, type);
}

static void log_run() {
    if (!sound_log) return;
    fprintf(sound_log, "run %d", frame_count);
    for (int i = 0; i < sounds_started_count(); i++) fprintf(sound_log, " %s", sounds_started_name(i));
    fputc('\n', sound_log);
}

// For tests (VELMORA_TEST_TAPS=FRAME:EVERY:COUNT:KEY): once the shared game
// is past FRAME, the keyboard holds KEY down for a single pass every EVERY
// passes, COUNT times, as a player's quick taps reach a window whatever the
// frames are doing; the machine's keys then come from this keyboard alone.
static struct {
    int after_frame = 0, every = 0, count = 0, key = 0;
    int passes = 0, tapped = 0;
} taps;

static bool parse_taps(const char* text) {
    char name[32] = "";
    if (sscanf(text, "%d:%d:%d:%31s", &taps.after_frame, &taps.every, &taps.count, name) != 4 || taps.every < 1 ||
        taps.count < 1)
        return false;
    taps.key = key_code_by_name(name);
    return taps.key > 0;
}

static void tapping_keyboard(unsigned char* keys) {
    if (frame_count <= taps.after_frame || taps.tapped == taps.count) return;
    if (taps.passes++ % taps.every != 0) return;
    keys[taps.key] = 1;
    if (++taps.tapped == taps.count) fprintf(stderr, "velmora-headless: tapped %d times\n", taps.count);
}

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
static void write_shot(StashedFrame& s);

static void keep_frame() {
    log_run();
    if (headless.exit_status != 0) return;
    StashedFrame& s = stash[frame_count % STASH];
    bool first_run = s.frame != frame_count;
    // a picture confirmed but never shown goes out before its place is taken
    if (first_run && s.shot_due) write_shot(s);
    s.frame = frame_count;
    if (headless.trace || headless.shown_trace) s.line = trace_line();
    if (first_run && headless.shown_trace) write_line(headless.shown_trace, headless.shown_trace_path, s.line);
    // a frame run again draws nothing: the picture kept is the one shown,
    // with the online lines over it as the frame is presented
    if (first_run) {
        s.shot.clear();
        s.shot_due = false;
        if (wants_shot(frame_count)) s.shot.assign(screen_pixels, screen_pixels + SCREEN_WIDTH * SCREEN_HEIGHT);
    }
}

static void write_shot(StashedFrame& s) {
    s.shot_due = false;
    for (const auto& shot : headless.shots)
        if (shot.first == s.frame && !s.shot.empty() && !write_png(shot.second.c_str(), s.shot.data(), 640, 480))
            output_failed(shot.second, "cannot write the picture");
}

void online_picture_shown(const uint32_t* pixels) {
    StashedFrame& s = stash[frame_count % STASH];
    if (s.frame != frame_count || !wants_shot(frame_count)) return;
    s.shot.assign(pixels, pixels + SCREEN_WIDTH * SCREEN_HEIGHT);
    if (s.shot_due) write_shot(s);
}

static void write_confirmed(int frame) {
    StashedFrame& s = stash[frame % STASH];
    if (s.frame != frame || headless.exit_status != 0) return;
    if (headless.trace) write_line(headless.trace, headless.trace_path, s.line);
    if (!wants_shot(frame)) return;
    // a frame confirmed in the pass that runs it is shown only at the pass's
    // end, with the lines over it: its picture waits for that
    if (frame == frame_count) s.shot_due = true;
    else write_shot(s);
}

// The machine's own keys for a shared frame, the script's or standard
// input's (backend_headless.cpp), made the game's own as a keyboard's are.
static KeyFold script_fold;   // the script's presses, apart from the (empty) keyboard's

static bool online_keys_of_frame(int frame, unsigned char* keys) {
    if (!headless_keys_of_frame(frame, keys)) return false;
    fold_player_keys(keys, script_fold);
    return true;
}

// An online game started from the online scene: the run goes online while it
// lasts (keys by frame, paced), its frames reach the trace once confirmed
// from the shared game's start, and it comes back to offline frames after.
void runner_net_stage(int stage) {
    switch (stage) {
    case NET_STAGE_STARTED:
        headless.net_active = true;
        local_keys_hook = online_keys_of_frame;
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
    const char* tap_spec = getenv("VELMORA_TEST_TAPS");
    if (tap_spec && !parse_taps(tap_spec)) {
        fprintf(stderr, "velmora-headless: VELMORA_TEST_TAPS is not FRAME:EVERY:COUNT:KEY\n");
        return 2;
    }
    std::string error;
    headless.net_active = headless.net_shared = true;
    if (!net_start(headless.net, error)) {
        fprintf(stderr, "velmora-headless: %s\n", error.c_str());
        return 1;
    }
    after_frame_hook = keep_frame;
    confirmed_frame_hook = write_confirmed;
    local_keys_hook = online_keys_of_frame;
    if (tap_spec) {
        taps.passes = taps.tapped = 0;
        headless.online_keyboard = tapping_keyboard;
        local_keys_hook = nullptr;
    }
    if (const char* flip = getenv("VELMORA_TEST_FLIP_FRAME")) net_test_flip_frame = atoi(flip);
    if (const char* part = getenv("VELMORA_TEST_FLIP_PART"))
        net_test_flip_part = strcmp(part, "clock") == 0 ? FLIP_TURN_CLOCK : strcmp(part, "random") == 0 ? FLIP_RANDOM : FLIP_SAVE_DATA;
    if (const char* path = getenv("VELMORA_TEST_SOUND_LOG")) {
        sound_log = fopen(path, "w");
        sound_play_hook = log_play;
    }
    int result = game_main();
    // a last frame confirmed but never shown keeps the picture it was run with
    for (StashedFrame& s : stash)
        if (s.shot_due) write_shot(s);
    net_stop();
    after_frame_hook = nullptr;
    confirmed_frame_hook = nullptr;
    local_keys_hook = nullptr;
    headless.online_keyboard = nullptr;
    sound_play_hook = nullptr;
    if (sound_log) fclose(sound_log);
    sound_log = nullptr;
    for (FILE** file : {&headless.trace, &headless.shown_trace}) {
        if (*file && *file != stdout && fclose(*file) != 0) output_failed(headless.trace_path, "cannot write the trace");
        *file = nullptr;
    }
    if (headless.exit_status != 0) return headless.exit_status;
    if (result != 0) return 1;
    return net_exit_status();
}
