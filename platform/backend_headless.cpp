// The off-screen back-end: keys from a script or standard input, frames to
// PNG files on request, sound to a WAV file, as fast as the machine allows.
#include "platform/backend.h"
#include "platform/mixer.h"
#include "platform/png_decode.h"
#include "platform/sound_log.h"
#include "tools/headless/headless.h"
#include <cstring>
#include <iostream>
#include <string>

HeadlessConfig headless;

static int frames_run = 0;        // frames whose keys have been read
static FILE* wav_file = nullptr;
static uint32_t wav_bytes = 0;

static void put_le(FILE* f, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) fputc((v >> (8 * i)) & 0xff, f);
}

static void write_wav_header(FILE* f, uint32_t data_bytes) {
    fwrite("RIFF", 1, 4, f);
    put_le(f, 36 + data_bytes, 4);
    fwrite("WAVEfmt ", 1, 8, f);
    put_le(f, 16, 4);
    put_le(f, 1, 2);                 // PCM
    put_le(f, 2, 2);                 // stereo
    put_le(f, MIXER_RATE, 4);
    put_le(f, MIXER_RATE * 4, 4);
    put_le(f, 4, 2);
    put_le(f, 16, 2);
    fwrite("data", 1, 4, f);
    put_le(f, data_bytes, 4);
}

int backend_open(const WindowRequest&) {
    frames_run = 0;
    wav_bytes = 0;
    if (!headless.audio_out.empty()) {
        wav_file = fopen(headless.audio_out.c_str(), "wb");
        if (wav_file) write_wav_header(wav_file, 0);
    }
    return 0;
}

void backend_close() {
    if (wav_file) {
        fseek(wav_file, 0, SEEK_SET);
        write_wav_header(wav_file, wav_bytes);
        fclose(wav_file);
        wav_file = nullptr;
    }
}

int backend_poll() {
    if (headless.frames >= 0 && frames_run >= headless.frames) return -1;
    if (headless.close_at >= 0 && frames_run >= headless.close_at) return -1;
    return 0;
}

int backend_read_keys(unsigned char* buf) {
    frames_run++;
    if (!headless.lockstep) {
        keys_for_frame(headless.script, frames_run, buf);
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

void backend_present(const uint32_t* pixels) {
    for (const auto& shot : headless.shots)
        if (shot.first == frames_run && !write_png(shot.second.c_str(), pixels, 640, 480))
            fprintf(stderr, "velmora-headless: cannot write %s\n", shot.second.c_str());
    if (wav_file) {
        int16_t samples[800 * 2];
        mixer_render(samples, 800);
        for (int16_t s : samples) put_le(wav_file, (uint16_t)s, 2);
        wav_bytes += sizeof samples;
    }
}

void backend_lock_audio() {}
void backend_unlock_audio() {}
