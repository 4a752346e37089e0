// SPDX-License-Identifier: GPL-3.0-or-later
// The loaded sounds and their playback buffers. The sound operations run on the
// game thread, the mixer on the audio device's thread: every field a playing
// buffer reads is changed only under the audio lock, and a stopped buffer
// belongs to the game thread alone (so a play can rewind its decoder unlocked).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "platform/decoders.h"

constexpr int MAX_SOUNDS = 1024;
constexpr int MAX_SOUND_BUFFERS = 8;
constexpr int SOUND_STEM_SIZE = 32;
// A music buffer decodes this many source frames at a time, ahead of the mixer.
constexpr int STREAM_CHUNK_FRAMES = 4096;
// Sounds longer than this stay compressed and are decoded while they play.
constexpr int STREAM_AFTER_SECONDS = 6;
// Sample rates a sound may have; other files are refused.
constexpr long MIN_SAMPLE_RATE = 8000;
constexpr long MAX_SAMPLE_RATE = 192000;
// The longest sound decoded whole when its file does not tell its length.
constexpr int MAX_WHOLE_SECONDS = 60;

// One playback buffer: where it is in its sound and how it gets there.
struct Playback {
    int playing;
    int looping;
    uint64_t fraction;         // 32.32 fixed point position between `current` and `upcoming`
    float current[2];          // the source frame at the play position
    float upcoming[2];         // the one after it (silence past the end)
    int source_done;           // `upcoming` lies past the end of a play that does not loop
    int64_t read_position;     // next frame to read from `pcm` (sounds decoded whole)
    // sounds decoded while they play
    SoundStream* decoder;      // over the sound's `ogg`, nullptr until the first play
    std::vector<float> chunk;  // STREAM_CHUNK_FRAMES stereo frames
    int chunk_length, chunk_position;
    uint64_t waiting_since;    // the mixer's clock when it was played while its sound's bytes had not come
};

struct Sound {
    char stem[SOUND_STEM_SIZE];    // file name without folder or extension, for the sound log
    int rate;
    int64_t length;                // frames
    int64_t loop_start;            // frame a looping play resumes at
    float gain;
    int streamed;
    std::vector<int16_t> pcm;      // stereo frames at the file's own rate (short sounds)
    std::vector<uint8_t> ogg;      // the compressed file (long sounds)
    int buffer_count;
    int next_buffer;
    Playback buffers[MAX_SOUND_BUFFERS];
    // Its bytes have not come yet (late_sounds.h): the mixer leaves it out,
    // its plays are kept with their start and join in time when they come.
    int waiting;
    int loop_ms;                   // the loop position asked for while waiting
};

extern Sound* sound_table[MAX_SOUNDS];
extern int sound_count;

// sound_decode.cpp
// Opens a decoder over the Ogg bytes, refusing a sample rate the mixer does
// not take; nullptr when they are no Ogg Vorbis it can play.
SoundStream* open_decoder(const std::vector<uint8_t>& ogg, SoundFormat& format);
// Decodes a whole file (of `declared_frames`, -1 when unknown) into stereo
// int16 frames; false on a broken stream with nothing decoded.
bool decode_whole(SoundStream* decoder, std::vector<int16_t>& pcm, int64_t declared_frames);
// Refills the buffer's chunk from its decoder, going back to the loop start at the end
// of a looping play; false when nothing more comes.
bool decode_chunk(const Sound& sound, Playback& buffer);

// mixer.cpp
// -1..1 to a 16-bit sample, rounded, clipped at full scale.
int16_t to_int16(float v);
// Reads the first two frames of a play that starts at frame `from` (a sound
// decoded while it plays has its decoder there already); false for an empty sound.
bool prime_playback(Sound& sound, Playback& buffer, int64_t from = 0);
// Output frames mixed since the program started: the sound's own clock.
uint64_t mixer_clock();

// sound.cpp
// The lock the mixer's thread holds while it mixes: the window back-end installs
// its audio device's lock; the off-screen runner mixes on the game thread and needs none.
void sound_use_audio_lock(void (*lock)(), void (*unlock)());
// Gives a waiting sound its bytes: it is decoded as a loaded one, and each of its
// plays goes on from where it would be had the bytes been there from the start.
// A sound the bytes do not make playable stays silent.
void fill_waiting_sound(int handle, std::vector<uint8_t> bytes, const char* path);
// Stops every buffer and frees every sound; handles name nothing afterwards.
// Called by the window back-end once its audio device is closed.
void sound_release_all();
