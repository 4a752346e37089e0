// SPDX-License-Identifier: GPL-3.0-or-later
// The decoders of one set: PNG pictures in and out, Ogg Vorbis sounds in. A
// build takes one set (VELMORA_DECODERS): the system's libraries (libpng,
// vorbisfile) in platform/libpng_vorbis/, or stb_image and stb_vorbis in
// platform/stb/. Both give the same pixels, the same sound lengths and the
// same samples to within one step of 16 bits, and refuse the same broken
// files; the game calls them only through `decoders`.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One decoder over an Ogg Vorbis file held in memory (the bytes must outlive it).
struct SoundStream;

struct SoundFormat {
    int channels;
    long rate;       // frames a second
    int64_t frames;  // the length the file declares; -1 when it tells none
};

// What read_sound gives besides a count of frames.
constexpr long SOUND_END = 0;
constexpr long SOUND_HOLE = -1;     // a gap in the stream; reading on may get past it
constexpr long SOUND_BROKEN = -2;   // nothing more can be read

struct DecoderSet {
    const char* name;
    // PNG bytes to 0xAARRGGBB pixels, any colour type, bit depth or
    // interlacing; false for a broken or short file.
    bool (*decode_png)(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int& width, int& height);
    // 0x00RRGGBB pixels to the bytes of an opaque RGB PNG, the same bytes for
    // the same pixels every time.
    bool (*encode_png)(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& bytes);
    // nullptr when the bytes are no Ogg Vorbis file.
    SoundStream* (*open_sound)(const uint8_t* data, size_t size, SoundFormat& format);
    // Up to `most` frames from the play position, as one plane per channel
    // (`planes` points into the stream, valid until the next call); the
    // number of frames, or SOUND_END, SOUND_HOLE, SOUND_BROKEN.
    long (*read_sound)(SoundStream* stream, float*** planes, int& channels, int most);
    // Moves the play position to frame `frame`, exactly; false when it cannot.
    bool (*seek_sound)(SoundStream* stream, int64_t frame);
    void (*close_sound)(SoundStream* stream);
};

extern const DecoderSet system_decoders;   // platform/libpng_vorbis/
extern const DecoderSet stb_decoders;      // platform/stb/
// The set this build was made with.
extern const DecoderSet& decoders;
