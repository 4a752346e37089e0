// SPDX-License-Identifier: GPL-3.0-or-later
// The off-screen back-end: keys from a script or standard input, frames to
// PNG files on request, sound to a WAV file, as fast as the machine allows.
#include "platform/backend.h"
#include "platform/file_system.h"
#include "platform/mixer.h"
#include "platform/platform.h"
#include "platform/png_decode.h"
#include "platform/sound_log.h"
#include "tools/headless/headless.h"
#include <chrono>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

HeadlessConfig headless;

static int frames_run = 0;        // passes of the loop whose keys have been read
static bool text_input_on = false;
static std::string frame_text;    // what the script types in the frame being run
static FILE* wav_file = nullptr;
static uint32_t wav_bytes = 0;

// The RIFF sizes are 32 bits: the data may grow to this and no further.
constexpr uint32_t WAV_MOST_DATA_BYTES = 0xFFFFFFFFu - 36;
constexpr int WAV_FRAME_SAMPLES = 800;

static void put_le(uint8_t* p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) p[i] = (uint8_t)(v >> (8 * i));
}

static bool write_wav_header(FILE* f, uint32_t data_bytes) {
    uint8_t h[44];
    memcpy(h, "RIFF", 4);
    put_le(h + 4, 36 + data_bytes, 4);
    memcpy(h + 8, "WAVEfmt ", 8);
    put_le(h + 16, 16, 4);
    put_le(h + 20, 1, 2);                 // PCM
    put_le(h + 22, 2, 2);                 // stereo
    put_le(h + 24, MIXER_RATE, 4);
    put_le(h + 28, MIXER_RATE * 4, 4);
    put_le(h + 32, 4, 2);
    put_le(h + 34, 16, 2);
    memcpy(h + 36, "data", 4);
    put_le(h + 40, data_bytes, 4);
    return fwrite(h, 1, sizeof h, f) == sizeof h;
}

int backend_open(const WindowRequest&) {
    frames_run = 0;
    text_input_on = false;
    frame_text.clear();
    wav_bytes = 0;
    if (!headless.audio_out.empty()) {
        wav_file = open_file_to_write(headless.audio_out);
        if (!wav_file || !write_wav_header(wav_file, 0)) {
            output_failed(headless.audio_out, "cannot write the sound");
            if (wav_file) fclose(wav_file);
            wav_file = nullptr;
        }
    }
    return 0;
}

void backend_close() {
    if (!wav_file) return;
    bool ok = fseek(wav_file, 0, SEEK_SET) == 0 && write_wav_header(wav_file, wav_bytes);
    if (fclose(wav_file) != 0 || !ok) output_failed(headless.audio_out, "cannot write the sound");
    wav_file = nullptr;
}

// Offline a pass is a frame and frames are counted as the game counts them
// (after an online game that is the shared game's count); online, passes of
// the loop are not frames.
static int frames_done() { return headless.online ? frames_run : game_frame_count(); }

int backend_poll() {
    // a failed output ends the run: what follows could not be kept anyway
    if (headless.exit_status != 0) return -1;
    // a shared game stops at --frames itself, once every machine has confirmed it
    if (!headless.net_shared && headless.frames >= 0 && frames_done() >= headless.frames) return -1;
    if (headless.close_at >= 0 && frames_done() >= headless.close_at) return -1;
    return 0;
}

// Every frame is drawn afresh from a cleared screen, so a frame nobody looks
// at may go undrawn without changing the ones that are (blend and brightness
// still follow every call).
static bool frame_is_shot(int frame) {
    for (const auto& shot : headless.shots)
        if (shot.first == frame) return true;
    return false;
}

bool headless_keys_of_frame(int frame, unsigned char* keys) {
    if (!headless.lockstep) {
        keys_for_indexed_frame(headless.script, frame, keys);
        headless_type(text_for_indexed_frame(headless.script, frame));
        return true;
    }
    std::string line, error, typed;
    if (!std::getline(std::cin, line)) return false;   // end of input ends the run
    std::vector<int> codes;
    if (!parse_keys_and_text(line, codes, typed, error)) {
        fprintf(stderr, "velmora-headless: frame %d: %s\n", frame, error.c_str());
        headless.exit_status = 2;
        return false;
    }
    memset(keys, 0, 256);
    for (int k : codes) keys[k & 0xff] = 1;
    headless_type(typed);
    return true;
}

int backend_read_keys(unsigned char* buf) {
    frames_run++;
    frame_text.clear();
    // online every frame is drawn: its picture may be shot once confirmed
    if (headless.shots_only) set_drawing_enabled(headless.net_active || frame_is_shot(game_frame_count() + 1));
    if (headless.net_active) {
        // online the keys are asked for by frame (tools/headless/online_run.cpp)
        memset(buf, 0, 256);
        if (headless.online_keyboard) headless.online_keyboard(buf);
        return 0;
    }
    return headless_keys_of_frame(game_frame_count() + 1, buf) ? 0 : -1;
}

void headless_type(const std::string& text) { frame_text = text; }

// Like a window, text reaches only an open field.
void backend_text_input(bool on) {
    text_input_on = on;
    if (!on) frame_text.clear();
}

std::string backend_read_text() {
    std::string text;
    if (text_input_on) text.swap(frame_text);
    return text;
}

// Online the runner is paced at 60 frames a second unless --unpaced: fixed
// ticks from the first frame, started afresh after a long stall.
static int64_t pace_start_ns = -1, paced_frames = 0;

static int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

static void wait_for_tick() {
    // a joiner's own frames before its shared game are paced even unpaced:
    // they wait for the host, not for work
    if (!headless.net_active || (!headless.net.paced && headless.net_shared)) return;
    constexpr int64_t TICK_NS = 1000000000 / 60;
    int64_t now = now_ns();
    if (pace_start_ns < 0 || now > pace_start_ns + (paced_frames + 3) * TICK_NS) {
        pace_start_ns = now;
        paced_frames = 0;
    }
    paced_frames++;
    int64_t due = pace_start_ns + paced_frames * TICK_NS;
    while ((now = now_ns()) < due) std::this_thread::sleep_for(std::chrono::nanoseconds(due - now));
}

void backend_present(const uint32_t* pixels) {
    wait_for_tick();
    if (headless.net_active) online_picture_shown(pixels);
    // in a shared game, pictures wait for their frame to be confirmed (online_run.cpp)
    for (const auto& shot : headless.net_shared ? decltype(headless.shots){} : headless.shots)
        if (shot.first == frames_done() && !write_png(shot.second.c_str(), pixels, 640, 480))
            output_failed(shot.second, "cannot write the picture");
    if (wav_file) {
        if (wav_bytes > WAV_MOST_DATA_BYTES - WAV_FRAME_SAMPLES * 4) {
            output_failed(headless.audio_out, "the sound has reached the 4 GB a WAV file can hold; run stopped");
            return;
        }
        int16_t samples[WAV_FRAME_SAMPLES * 2];
        uint8_t bytes[sizeof samples];
        mixer_render(samples, WAV_FRAME_SAMPLES);
        for (size_t i = 0; i < WAV_FRAME_SAMPLES * 2; i++) put_le(bytes + 2 * i, (uint16_t)samples[i], 2);
        if (fwrite(bytes, 1, sizeof bytes, wav_file) != sizeof bytes)
            output_failed(headless.audio_out, "cannot write the sound");
        wav_bytes += sizeof bytes;
    }
}

// Off-screen nothing is shown between frames; a paced run still keeps time.
int backend_present_again(const uint32_t* pixels) {
    if (headless.net_active) online_picture_shown(pixels);
    if (!headless.net_active || !headless.net.paced) return 0;
    wait_for_tick();
    return 1;
}

void backend_lock_audio() {}
void backend_unlock_audio() {}
