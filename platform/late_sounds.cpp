// SPDX-License-Identifier: GPL-3.0-or-later
// The sounds that follow: their names, their bytes once they have come, and
// the handles that wait for them.
#include "platform/late_sounds.h"
#include "platform/sound_bank.h"
#include <new>
#include <string>

namespace {

struct LateSound {
    std::string name;              // the path folded: '/' between folders, a..z raised
    bool arrived = false;
    std::vector<uint8_t> bytes;    // once arrived, kept for any later load of the same file
    std::vector<int> waiting;      // handles loaded before the bytes came
};

std::vector<LateSound> late_sounds;

std::string folded(const char* path) {
    std::string name = path ? path : "";
    for (char& c : name) {
        if (c == '\\') c = '/';
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    }
    return name;
}

LateSound* late_sound_of(const char* path) {
    if (late_sounds.empty()) return nullptr;
    std::string name = folded(path);
    for (LateSound& late : late_sounds)
        if (late.name == name) return &late;
    return nullptr;
}

}  // namespace

void sound_bytes_follow(const char* path) {
    if (!path || !path[0] || late_sound_of(path)) return;
    LateSound late;
    late.name = folded(path);
    late_sounds.push_back(std::move(late));
}

bool sound_bytes_arrived(const char* path, std::vector<uint8_t> bytes) {
    LateSound* late = late_sound_of(path);
    if (!late || late->arrived) return false;
    late->arrived = true;
    late->bytes = std::move(bytes);
    std::vector<int> waiting;
    waiting.swap(late->waiting);
    for (int handle : waiting) {
        try {
            fill_waiting_sound(handle, late->bytes, path);
        } catch (const std::bad_alloc&) {
            // no memory for a copy: that sound stays silent, the game goes on
        }
    }
    return true;
}

LateSoundState late_sound_state(const char* path, std::vector<uint8_t>& bytes) {
    LateSound* late = late_sound_of(path);
    if (!late) return LATE_NOT;
    if (!late->arrived) return LATE_WAITING;
    bytes = late->bytes;
    return LATE_ARRIVED;
}

void late_sound_waits(const char* path, int handle) {
    if (LateSound* late = late_sound_of(path)) late->waiting.push_back(handle);
}

void late_sounds_forget() { late_sounds.clear(); }
