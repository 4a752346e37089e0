// SPDX-License-Identifier: GPL-3.0-or-later
// Ogg Vorbis decoding from memory, through the build's decoder set: whole
// files for short sounds, chunks for music that is decoded while it plays.
// Every file comes out as stereo.
#include "platform/sound_bank.h"
#include <cmath>
#include <cstring>

SoundStream* open_decoder(const std::vector<uint8_t>& ogg, SoundFormat& format) {
    SoundStream* decoder = decoders.open_sound(ogg.data(), ogg.size(), format);
    // The mixer resamples every sound to its own rate in the audio callback: a
    // rate far outside what recordings use (8 to 192 kHz) would make one
    // callback decode seconds of sound and stall the playback.
    if (decoder && (format.channels < 1 || format.rate < MIN_SAMPLE_RATE || format.rate > MAX_SAMPLE_RATE)) {
        decoders.close_sound(decoder);
        return nullptr;
    }
    return decoder;
}

// Where each channel of a Vorbis file sits, in the format's channel order for
// one to eight channels: left, right, centre (both sides) or the bass channel (left out).
enum Side : char { L = 'l', R = 'r', C = 'c', X = 'x' };
constexpr Side CHANNEL_SIDES[8][8] = {
    {C},
    {L, R},
    {L, C, R},
    {L, R, L, R},
    {L, C, R, L, R},
    {L, C, R, L, R, X},
    {L, C, R, L, R, C, X},
    {L, C, R, L, R, L, R, X},
};

// Folds `channels` planar channels into interleaved stereo; a mono file plays
// on both sides at full level, wider files are scaled so they cannot clip.
static void downmix(float** pcm, int channels, long frames, float* stereo) {
    if (channels == 1) {
        for (long i = 0; i < frames; i++) stereo[2 * i] = stereo[2 * i + 1] = pcm[0][i];
        return;
    }
    if (channels == 2) {
        for (long i = 0; i < frames; i++) {
            stereo[2 * i] = pcm[0][i];
            stereo[2 * i + 1] = pcm[1][i];
        }
        return;
    }
    const Side* sides = CHANNEL_SIDES[(channels > 8 ? 8 : channels) - 1];
    int used = channels > 8 ? 8 : channels;
    float left_sum = 0;
    for (int c = 0; c < used; c++) left_sum += sides[c] == L ? 1.0f : sides[c] == C ? 0.7071f : 0.0f;
    float scale = 1.0f / left_sum;
    for (long i = 0; i < frames; i++) {
        float left = 0, right = 0;
        for (int c = 0; c < used; c++) {
            float v = pcm[c][i];
            if (sides[c] == L) left += v;
            else if (sides[c] == R) right += v;
            else if (sides[c] == C) left += 0.7071f * v, right += 0.7071f * v;
        }
        stereo[2 * i] = left * scale;
        stereo[2 * i + 1] = right * scale;
    }
}

// A run of holes this long means the stream is not worth reading on.
constexpr int MAX_HOLES = 16;

bool decode_whole(SoundStream* decoder, std::vector<int16_t>& pcm, int64_t declared_frames) {
    pcm.clear();
    // a file whose length is unknown is decoded whole too; past this it is no
    // short sound and is refused rather than filling memory
    const size_t most_samples = (size_t)MAX_SAMPLE_RATE * MAX_WHOLE_SECONDS * 2;
    if (declared_frames > 0 && declared_frames < (int64_t)1 << 26) pcm.reserve((size_t)declared_frames * 2);
    static float stereo[STREAM_CHUNK_FRAMES * 2];
    int holes = 0;
    for (;;) {
        float** planes;
        int channels;
        long frames = decoders.read_sound(decoder, &planes, channels, STREAM_CHUNK_FRAMES);
        if (frames == SOUND_HOLE && ++holes < MAX_HOLES) continue;
        if (frames < 0) return !pcm.empty();
        if (frames == 0) return true;
        holes = 0;
        if (pcm.size() + (size_t)frames * 2 > most_samples) return false;
        downmix(planes, channels, frames, stereo);
        for (long i = 0; i < frames * 2; i++) pcm.push_back(to_int16(stereo[i]));
    }
}

// Loop restarts allowed in one refill: a loop of a few frames must not turn one
// refill into thousands of seeks in the audio thread.
constexpr int MAX_RESTARTS_PER_CHUNK = 4;

bool decode_chunk(const Sound& sound, Playback& buffer) {
    buffer.chunk_length = 0;
    buffer.chunk_position = 0;
    int holes = 0, restarts = 0;
    bool empty_since_restart = false;
    while (buffer.chunk_length < STREAM_CHUNK_FRAMES) {
        float** planes;
        int channels;
        long frames = decoders.read_sound(buffer.decoder, &planes, channels, STREAM_CHUNK_FRAMES - buffer.chunk_length);
        if (frames > 0) {
            downmix(planes, channels, frames, &buffer.chunk[2 * buffer.chunk_length]);
            buffer.chunk_length += (int)frames;
            holes = 0;
            empty_since_restart = false;
            continue;
        }
        if (frames == SOUND_HOLE && ++holes < MAX_HOLES) continue;
        // the end of the piece, or a stream broken beyond reading
        if (!buffer.looping || empty_since_restart || restarts == MAX_RESTARTS_PER_CHUNK) break;
        if (!decoders.seek_sound(buffer.decoder, sound.loop_start)) break;
        restarts++;
        holes = 0;
        empty_since_restart = true;
    }
    return buffer.chunk_length > 0;
}
