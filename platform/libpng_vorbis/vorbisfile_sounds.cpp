// SPDX-License-Identifier: GPL-3.0-or-later
// Ogg Vorbis files in memory through vorbisfile.
#include "platform/libpng_vorbis/libpng_vorbis.h"
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>
#include <cstdio>
#include <cstring>
#include <new>

struct SoundStream {
    const uint8_t* data;
    size_t size;
    size_t position;
    OggVorbis_File file;
};

static size_t memory_read(void* out, size_t size, size_t count, void* source) {
    SoundStream& s = *(SoundStream*)source;
    if (size == 0) return 0;
    size_t available = (s.size - s.position) / size;
    if (count > available) count = available;
    memcpy(out, s.data + s.position, count * size);
    s.position += count * size;
    return count;
}

static int memory_seek(void* source, ogg_int64_t offset, int origin) {
    SoundStream& s = *(SoundStream*)source;
    ogg_int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? (ogg_int64_t)s.position : (ogg_int64_t)s.size;
    ogg_int64_t target = base + offset;
    if (target < 0 || target > (ogg_int64_t)s.size) return -1;
    s.position = (size_t)target;
    return 0;
}

static long memory_tell(void* source) { return (long)((SoundStream*)source)->position; }

SoundStream* vorbisfile_open(const uint8_t* data, size_t size, SoundFormat& format) {
    SoundStream* s = new (std::nothrow) SoundStream{data, size, 0, {}};
    if (!s) return nullptr;
    ov_callbacks callbacks{memory_read, memory_seek, nullptr, memory_tell};
    if (ov_open_callbacks(s, &s->file, nullptr, 0, callbacks) != 0) {
        delete s;
        return nullptr;
    }
    vorbis_info* info = ov_info(&s->file, -1);
    if (!info) {
        vorbisfile_close(s);
        return nullptr;
    }
    ogg_int64_t total = ov_pcm_total(&s->file, -1);
    format = SoundFormat{info->channels, info->rate, total >= 0 ? (int64_t)total : -1};
    return s;
}

long vorbisfile_read(SoundStream* s, float*** planes, int& channels, int most) {
    int link;
    long frames = ov_read_float(&s->file, planes, most, &link);
    if (frames == OV_HOLE) return SOUND_HOLE;
    if (frames < 0) return SOUND_BROKEN;
    // a chained file may change its channels from one link to the next
    channels = ov_info(&s->file, -1)->channels;
    return frames;
}

bool vorbisfile_seek(SoundStream* s, int64_t frame) { return ov_pcm_seek(&s->file, frame) == 0; }

void vorbisfile_close(SoundStream* s) {
    ov_clear(&s->file);
    delete s;
}
