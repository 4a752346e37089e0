// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/archive_key.h"
#include <cstring>

namespace {

enum KeyOperation : uint8_t { KEEP, COMPLEMENT, SWAP_HALVES, ROTATE_LEFT, EXCLUSIVE_OR };

// What happens to each source byte, by its position: one operation or two in
// sequence, each with its amount (the rotation, or the byte exclusive-ored in).
struct KeyOperationStep {
    KeyOperation operation;
    uint8_t amount;
};
struct KeyStep {
    KeyOperationStep first, second;
};

constexpr KeyStep KEY_STEPS[KEY_LENGTH] = {
    {{COMPLEMENT, 0}, {KEEP, 0}},
    {{ROTATE_LEFT, 5}, {KEEP, 0}},
    {{EXCLUSIVE_OR, 0x6B}, {KEEP, 0}},
    {{SWAP_HALVES, 0}, {COMPLEMENT, 0}},
    {{EXCLUSIVE_OR, 0xD2}, {SWAP_HALVES, 0}},
    {{ROTATE_LEFT, 3}, {COMPLEMENT, 0}},
    {{SWAP_HALVES, 0}, {KEEP, 0}},
    {{COMPLEMENT, 0}, {EXCLUSIVE_OR, 0x39}},
    {{ROTATE_LEFT, 1}, {KEEP, 0}},
    {{EXCLUSIVE_OR, 0xA5}, {ROTATE_LEFT, 2}},
    {{COMPLEMENT, 0}, {SWAP_HALVES, 0}},
    {{EXCLUSIVE_OR, 0x4E}, {KEEP, 0}},
};

constexpr uint8_t KEY_FILLER = 0xAA;     // source bytes when no key string is set
constexpr uint8_t FALLBACK_KEY_BYTE = 0x5E;

uint8_t apply(KeyOperationStep step, uint8_t b) {
    int n = step.amount & 7;
    switch (step.operation) {
    case COMPLEMENT: return (uint8_t)~b;
    case SWAP_HALVES: return (uint8_t)((b << 4) | (b >> 4));
    case ROTATE_LEFT: return n == 0 ? b : (uint8_t)((b << n) | (b >> (8 - n)));
    case EXCLUSIVE_OR: return (uint8_t)(b ^ step.amount);
    default: return b;
    }
}

}  // namespace

ArchiveKey make_archive_key(const char* key_string) {
    ArchiveKey key;
    size_t length = key_string ? strnlen(key_string, KEY_LENGTH) : 0;
    for (int i = 0; i < KEY_LENGTH; i++) {
        uint8_t source = length ? (uint8_t)key_string[i % length] : KEY_FILLER;
        const KeyStep& step = KEY_STEPS[i];
        key[i] = apply(step.second, apply(step.first, source));
    }
    return key;
}

ArchiveKey fallback_archive_key() {
    ArchiveKey key;
    key.fill(FALLBACK_KEY_BYTE);
    return key;
}

void scramble_bytes(uint8_t* bytes, size_t count, uint64_t file_offset, const ArchiveKey& key) {
    // Two turns of the key make 24 bytes, three whole words: long runs go a word at a time.
    uint8_t pattern[2 * KEY_LENGTH];
    for (int i = 0; i < 2 * KEY_LENGTH; i++) pattern[i] = key[(file_offset + i) % KEY_LENGTH];
    uint64_t words[3];
    memcpy(words, pattern, sizeof words);
    size_t i = 0;
    for (; i + sizeof pattern <= count; i += sizeof pattern) {
        uint64_t v[3];
        memcpy(v, bytes + i, sizeof v);
        v[0] ^= words[0];
        v[1] ^= words[1];
        v[2] ^= words[2];
        memcpy(bytes + i, v, sizeof v);
    }
    for (; i < count; i++) bytes[i] ^= pattern[i % sizeof pattern];
}
