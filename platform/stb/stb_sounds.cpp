// SPDX-License-Identifier: GPL-3.0-or-later
// Ogg Vorbis files in memory through stb_vorbis.
#include "platform/stb/stb.h"
#include <climits>
#include <new>
#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_PUSHDATA_API
#define STB_VORBIS_NO_STDIO
#include <stb_vorbis.h>

// stb_vorbis fills planes the caller gives it: each stream keeps room for
// this many frames of every channel.
constexpr int PLANE_FRAMES = 4096;

struct SoundStream {
    stb_vorbis* file;
    int channels;
    std::vector<float> samples;   // channels * PLANE_FRAMES
    std::vector<float*> planes;
};

SoundStream* stb_open_sound(const uint8_t* data, size_t size, SoundFormat& format) {
    if (size > INT_MAX) return nullptr;
    int error = 0;
    stb_vorbis* file = stb_vorbis_open_memory(data, (int)size, &error, nullptr);
    if (!file) return nullptr;
    stb_vorbis_info info = stb_vorbis_get_info(file);
    SoundStream* s = new (std::nothrow) SoundStream{file, info.channels, {}, {}};
    if (!s) {
        stb_vorbis_close(file);
        return nullptr;
    }
    try {
        s->samples.resize((size_t)info.channels * PLANE_FRAMES);
        for (int c = 0; c < info.channels; c++) s->planes.push_back(s->samples.data() + (size_t)c * PLANE_FRAMES);
    } catch (const std::bad_alloc&) {
        stb_close_sound(s);
        return nullptr;
    }
    // the length comes from the last page; 0 when no page tells it
    unsigned int frames = stb_vorbis_stream_length_in_samples(file);
    stb_vorbis_get_error(file);   // a length it could not find is no error of the stream
    format = SoundFormat{info.channels, (long)info.sample_rate, frames > 0 ? (int64_t)frames : -1};
    return s;
}

long stb_read_sound(SoundStream* s, float*** planes, int& channels, int most) {
    if (most > PLANE_FRAMES) most = PLANE_FRAMES;
    int frames = stb_vorbis_get_samples_float(s->file, s->channels, s->planes.data(), most);
    *planes = s->planes.data();
    channels = s->channels;
    if (frames > 0) return frames;
    // the end of the stream, or a stream it cannot read on
    int error = stb_vorbis_get_error(s->file);
    return error == VORBIS__no_error ? SOUND_END : SOUND_BROKEN;
}

bool stb_seek_sound(SoundStream* s, int64_t frame) {
    if (frame < 0 || frame > UINT_MAX) return false;
    return stb_vorbis_seek(s->file, (unsigned int)frame) != 0;
}

void stb_close_sound(SoundStream* s) {
    if (s->file) stb_vorbis_close(s->file);
    delete s;
}
