// SPDX-License-Identifier: GPL-3.0-or-later
// The off-screen back-end: keys from a script or standard input, frames to
// PNG files on request, sound to a WAV file, as fast as the machine allows.
#include "platform/backend.h"
#include "platform/mixer.h"
#include "platform/png_decode.h"
#include "platform/sound_log.h"
#include "tools/headless/headless.h"
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>

HeadlessConfig headless;

static int frames_run = 0;        // frames whose keys have been read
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
    wav_bytes = 0;
    if (!headless.audio_out.empty()) {
        wav_file = fopen(headless.audio_out.c_str(), "wb");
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

int backend_poll() {
    // a failed output ends the run: what follows could not be kept anyway
    if (headless.exit_status != 0) return -1;
    // online, passes of the loop are not frames: the online game stops at --frames itself
    if (!headless.online && headless.frames >= 0 && frames_run >= headless.frames) return -1;
    if (headless.close_at >= 0 && frames_run >= headless.close_at) return -1;
    return 0;
}

int backend_read_keys(unsigned char* buf) {
    frames_run++;
    if (headless.online) {
        // online the keys are asked for by frame (tools/headless/online_run.cpp)
        memset(buf, 0, 256);
        if (headless.online_keyboard) headless.online_keyboard(buf);
        return 0;
    }
    if (!headless.lockstep) {
        keys_for_indexed_frame(headless.script, frames_run, buf);
        return 0;
    }
    std::string line, error;
    if (!std::getline(std::cin, line)) return -1;   // end of input ends the run
    std::vector<int> keys;
    if (!parse_key_names(line, keys, error)) {
        fprintf(stderr, "velmora-headless: frame %d: %s\n", frames_run, error.c_str());
        headless.exit_status = 2;
        return -1;
    }
    memset(buf, 0, 256);
    for (int k : keys) buf[k & 0xff] = 1;
    return 0;
}

// Online the runner is paced at 60 frames a second unless --unpaced: fixed
// ticks from the first frame, started afresh after a long stall.
static int64_t pace_start_ns = -1, paced_frames = 0;

static int64_t now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

static void wait_for_tick() {
    if (!headless.online || !headless.net.paced) return;
    constexpr int64_t TICK_NS = 1000000000 / 60;
    int64_t now = now_ns();
    if (pace_start_ns < 0 || now > pace_start_ns + (paced_frames + 3) * TICK_NS) {
        pace_start_ns = now;
        paced_frames = 0;
    }
    paced_frames++;
    int64_t due = pace_start_ns + paced_frames * TICK_NS;
    while ((now = now_ns()) < due) {
        timespec rest{0, (long)(due - now)};
        nanosleep(&rest, nullptr);
    }
}

void backend_present(const uint32_t* pixels) {
    wait_for_tick();
    // online, pictures wait for their frame to be confirmed (online_run.cpp)
    for (const auto& shot : headless.online ? decltype(headless.shots){} : headless.shots)
        if (shot.first == frames_run && !write_png(shot.second.c_str(), pixels, 640, 480))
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
int backend_present_again(const uint32_t*) {
    if (!headless.online || !headless.net.paced) return 0;
    wait_for_tick();
    return 1;
}

void backend_lock_audio() {}
void backend_unlock_audio() {}
