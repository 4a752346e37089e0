// SPDX-License-Identifier: GPL-3.0-or-later
// The sound operations the game calls, and the list of sounds started this frame.
#include "platform/platform.h"
#include "platform/late_sounds.h"
#include "platform/mixer.h"
#include "platform/sound_bank.h"
#include "platform/sound_calls.h"
#include "platform/sound_log.h"
#include "archive/stream.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

Sound* sound_table[MAX_SOUNDS];
int sound_count = 0;

static void (*audio_lock)();
static void (*audio_unlock)();

void sound_use_audio_lock(void (*lock)(), void (*unlock)()) {
    audio_lock = lock;
    audio_unlock = unlock;
}
static void lock_mixer() {
    if (audio_lock) audio_lock();
}
static void unlock_mixer() {
    if (audio_unlock) audio_unlock();
}

static Sound* sound_of(int handle) {
    if (handle < 0 || handle >= sound_count) return nullptr;
    return sound_table[handle];
}

// "data\se\select.ogg" -> "select"
static void copy_stem(const char* path, char* stem) {
    const char* start = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/') start = p + 1;
    const char* end = strrchr(start, '.');
    size_t length = end ? (size_t)(end - start) : strlen(start);
    if (length > SOUND_STEM_SIZE - 1) length = SOUND_STEM_SIZE - 1;
    memcpy(stem, start, length);
    stem[length] = 0;
}

// Pieces of music live in a folder named bgm; they are minutes long.
static bool is_music_path(const char* path) {
    const char* component = path;
    for (const char* p = path; *p; p++) {
        if (*p != '\\' && *p != '/') continue;
        if (p - component == 3 && (component[0] | 0x20) == 'b' && (component[1] | 0x20) == 'g' &&
            (component[2] | 0x20) == 'm')
            return true;
        component = p + 1;
    }
    return false;
}

// Short sounds are decoded now; long ones keep their Ogg bytes and each buffer
// gets a decoder of its own, opened at its first play (the first one here).
static bool prepare_sound(Sound& sound, const char* path) {
    Playback& first = sound.buffers[0];
    SoundFormat format;
    first.decoder = open_decoder(sound.ogg, format);
    if (!first.decoder) return false;
    sound.rate = (int)format.rate;
    int64_t total = format.frames;
    sound.streamed = is_music_path(path) || (total > 0 && total > (int64_t)sound.rate * STREAM_AFTER_SECONDS);
    if (sound.streamed) {
        sound.length = total > 0 ? total : 0;
        for (int b = 0; b < sound.buffer_count; b++) sound.buffers[b].chunk.resize(STREAM_CHUNK_FRAMES * 2);
        return true;
    }
    bool decoded = decode_whole(first.decoder, sound.pcm, total);
    decoders.close_sound(first.decoder);
    first.decoder = nullptr;
    sound.ogg.clear();
    sound.ogg.shrink_to_fit();
    sound.length = (int64_t)sound.pcm.size() / 2;
    return decoded;
}

// Every decoder of the sound, closed (its buffers are stopped).
static void close_decoders(Sound& sound) {
    for (int b = 0; b < sound.buffer_count; b++) {
        if (sound.buffers[b].decoder) decoders.close_sound(sound.buffers[b].decoder);
        sound.buffers[b].decoder = nullptr;
    }
}

int load_sound(const char* path, int buffers, int flag) {
    if (!path || sound_count == MAX_SOUNDS) return -1;
    Sound* sound = new (std::nothrow) Sound{};
    if (!sound) return -1;
    sound->buffer_count = buffers < 1 ? 1 : buffers > MAX_SOUND_BUFFERS ? MAX_SOUND_BUFFERS : buffers;
    bool ready = false;
    LateSoundState late = LATE_NOT;
    try {
        late = late_sound_state(path, sound->ogg);
        if (late == LATE_WAITING)
            sound->waiting = 1;
        else
            ready = (late == LATE_ARRIVED || stream_read_file(path, sound->ogg)) && prepare_sound(*sound, path);
    } catch (const std::bad_alloc&) {
        ready = false;   // no memory for the sound: it is absent, the game goes on
    }
    if (!ready && !sound->waiting) {
        close_decoders(*sound);
        delete sound;
        return -1;
    }
    copy_stem(path, sound->stem);
    sound->gain = 1.0f;
    lock_mixer();
    int handle = sound_count;
    sound_table[handle] = sound;
    sound_count++;
    unlock_mixer();
    if (late == LATE_WAITING) late_sound_waits(path, handle);
    return handle;
}

// Plays of one frame, for the state trace; a frame never starts more than a few.
constexpr int MAX_SOUNDS_LOGGED = 64;
static char sounds_started[MAX_SOUNDS_LOGGED][SOUND_STEM_SIZE];
static int sounds_started_total = 0;

int sounds_started_count() { return sounds_started_total; }
const char* sounds_started_name(int i) { return i >= 0 && i < sounds_started_total ? sounds_started[i] : ""; }
void sounds_started_clear() { sounds_started_total = 0; }

// The buffer is stopped, so the mixer leaves it alone while its decoder rewinds.
static bool rewind_stream(Sound& sound, Playback& buffer) {
    buffer.chunk_length = buffer.chunk_position = 0;
    if (buffer.decoder) return decoders.seek_sound(buffer.decoder, 0);
    SoundFormat format;
    buffer.decoder = open_decoder(sound.ogg, format);
    return buffer.decoder != nullptr;
}

void (*sound_call_hook)(const SoundCall& call) = nullptr;
void (*sound_play_hook)(const char* stem, int type) = nullptr;

static void start_play(Sound* sound, int type);

void play_sound(int handle, int type, int flag) {
    Sound* sound = sound_of(handle);
    if (!sound) return;
    if (sounds_started_total < MAX_SOUNDS_LOGGED) strcpy(sounds_started[sounds_started_total++], sound->stem);
    if (sound_call_hook) sound_call_hook(SoundCall{SOUND_CALL_PLAY, handle, type});
    else start_play(sound, type);
}

static void start_play(Sound* sound, int type) {
    if (sound_play_hook) sound_play_hook(sound->stem, type);
    // buffers are used in turn: a play beyond the last one cuts the oldest
    Playback& buffer = sound->buffers[sound->next_buffer];
    sound->next_buffer = (sound->next_buffer + 1) % sound->buffer_count;
    lock_mixer();
    buffer.playing = 0;
    unlock_mixer();
    buffer.looping = type == 3;
    if (sound->waiting) {
        // silent until its bytes come; the play keeps its start to join in time
        lock_mixer();
        buffer.waiting_since = mixer_clock();
        buffer.playing = 1;
        unlock_mixer();
        return;
    }
    if (sound->streamed && !rewind_stream(*sound, buffer)) return;
    if (!prime_playback(*sound, buffer)) return;
    lock_mixer();
    buffer.playing = 1;
    unlock_mixer();
}

void stop_sound(int handle) {
    if (sound_call_hook) return sound_call_hook(SoundCall{SOUND_CALL_STOP, handle, 0});
    Sound* sound = sound_of(handle);
    if (!sound) return;
    lock_mixer();
    for (int b = 0; b < sound->buffer_count; b++) sound->buffers[b].playing = 0;
    unlock_mixer();
}

// a position outside the sound loops the whole of it
static int64_t loop_frame(const Sound& sound, int ms) {
    int64_t frame = (int64_t)ms * sound.rate / 1000;
    return frame < 0 || frame >= sound.length ? 0 : frame;
}

void set_sound_loop_position(int ms, int handle) {
    if (sound_call_hook) return sound_call_hook(SoundCall{SOUND_CALL_LOOP_POSITION, handle, ms});
    Sound* sound = sound_of(handle);
    if (!sound) return;
    if (sound->waiting) {
        sound->loop_ms = ms;   // its rate and length come with its bytes
        return;
    }
    lock_mixer();
    sound->loop_start = loop_frame(*sound, ms);
    unlock_mixer();
}

// 255 is full volume; below, the gain is sqrt(v / 255), an attenuation of
// 1000 * log10(v / 255) hundredths of a decibel; 0 and below are silent.
static float gain_of(int volume) {
    if (volume <= 0) return 0.0f;
    if (volume >= 255) return 1.0f;
    return std::sqrt(volume / 255.0f);
}

void set_sound_volume(int volume, int handle) {
    if (sound_call_hook) return sound_call_hook(SoundCall{SOUND_CALL_VOLUME, handle, volume});
    Sound* sound = sound_of(handle);
    if (!sound) return;
    float gain = gain_of(volume);
    lock_mixer();
    sound->gain = gain;
    unlock_mixer();
}

void perform_sound_call(const SoundCall& call) {
    // the hook is out of the way while a held call is performed
    void (*hook)(const SoundCall&) = sound_call_hook;
    sound_call_hook = nullptr;
    switch (call.kind) {
    case SOUND_CALL_PLAY:
        if (Sound* sound = sound_of(call.handle)) start_play(sound, call.value);
        break;
    case SOUND_CALL_STOP: stop_sound(call.handle); break;
    case SOUND_CALL_LOOP_POSITION: set_sound_loop_position(call.value, call.handle); break;
    case SOUND_CALL_VOLUME: set_sound_volume(call.value, call.handle); break;
    }
    sound_call_hook = hook;
}

// A play of a waiting sound, started `elapsed` output frames ago, goes on
// where the mixer would have it now: the source frame and the fraction
// between it and the next that so many steps of its resampling reach, round
// the loop as often as a looping play would have gone.
static void join_play(Sound& sound, Playback& buffer, uint64_t elapsed) {
    uint64_t step = ((uint64_t)sound.rate << 32) / MIXER_RATE;
    unsigned __int128 travelled = (unsigned __int128)elapsed * step;
    uint64_t fraction = (uint64_t)(travelled & 0xFFFFFFFFu);
    int64_t position = (int64_t)std::min<unsigned __int128>(travelled >> 32, INT64_MAX);
    if (sound.length == 0) {
        position = fraction = 0;   // a file that tells no length: from its start
    } else if (position >= sound.length) {
        if (!buffer.looping) return;   // the play is over
        position = sound.loop_start + (position - sound.length) % (sound.length - sound.loop_start);
    }
    if (sound.streamed && (!rewind_stream(sound, buffer) || (position > 0 && !decoders.seek_sound(buffer.decoder, position))))
        return;
    if (!prime_playback(sound, buffer, position)) return;
    buffer.fraction = fraction;
    lock_mixer();
    buffer.playing = 1;
    unlock_mixer();
}

void fill_waiting_sound(int handle, std::vector<uint8_t> bytes, const char* path) {
    Sound* sound = sound_of(handle);
    if (!sound || !sound->waiting) return;
    // its plays are taken off while it is made ready: the mixer leaves it out still
    bool played[MAX_SOUND_BUFFERS] = {};
    lock_mixer();
    uint64_t now = mixer_clock();
    for (int b = 0; b < sound->buffer_count; b++) {
        played[b] = sound->buffers[b].playing;
        sound->buffers[b].playing = 0;
    }
    unlock_mixer();
    sound->ogg = std::move(bytes);
    bool ready = false;
    try {
        ready = prepare_sound(*sound, path);
    } catch (const std::bad_alloc&) {
        ready = false;
    }
    if (!ready) {
        // no playable sound: it stays silent, as a file that cannot be read
        close_decoders(*sound);
        std::vector<uint8_t>().swap(sound->ogg);
        return;
    }
    sound->loop_start = loop_frame(*sound, sound->loop_ms);
    for (int b = 0; b < sound->buffer_count; b++)
        if (played[b]) join_play(*sound, sound->buffers[b], now - sound->buffers[b].waiting_since);
    lock_mixer();
    sound->waiting = 0;
    unlock_mixer();
}

void sound_release_all() {
    lock_mixer();
    int count = sound_count;
    sound_count = 0;
    unlock_mixer();
    for (int s = 0; s < count; s++) {
        Sound* sound = sound_table[s];
        close_decoders(*sound);
        delete sound;
        sound_table[s] = nullptr;
    }
    late_sounds_forget();
}
