// SPDX-License-Identifier: GPL-3.0-or-later
// The sounds the page downloads while the game runs (late_sounds.h): it
// names them before the game starts, then hands each file over as it comes,
// between frames: room for its bytes first, filled by the page, then its path.
#include "platform/late_sounds.h"
#include <emscripten.h>
#include <cstdint>
#include <new>
#include <vector>

static std::vector<uint8_t> arriving;

extern "C" EMSCRIPTEN_KEEPALIVE void web_sound_follows(const char* path) { sound_bytes_follow(path); }

// Where the page writes the `size` bytes of the next file; null without memory for them.
extern "C" EMSCRIPTEN_KEEPALIVE uint8_t* web_sound_room(int size) {
    static uint8_t none;
    if (size < 0) return nullptr;
    try {
        arriving.assign((size_t)size, 0);
    } catch (const std::bad_alloc&) {
        std::vector<uint8_t>().swap(arriving);
        return nullptr;
    }
    return size ? arriving.data() : &none;
}

// The bytes in the room are the file `path`; 0 when it was not named or came before.
extern "C" EMSCRIPTEN_KEEPALIVE int web_sound_arrived(const char* path) {
    std::vector<uint8_t> bytes;
    bytes.swap(arriving);
    return sound_bytes_arrived(path, std::move(bytes)) ? 1 : 0;
}
