// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/decompress.h"
#include "archive/archive_format.h"
#include <cstring>

bool block_stated_size(const uint8_t* block, size_t block_bytes, uint32_t& size) {
    if (block_bytes < BLOCK_HEADER_SIZE) return false;
    uint32_t whole = read_le32(block + 4);
    if (whole < BLOCK_HEADER_SIZE || whole > block_bytes) return false;
    size = read_le32(block);
    return size <= (uint64_t)(whole - BLOCK_HEADER_SIZE) * MAX_EXPANSION;
}

bool decompress_block(const uint8_t* block, size_t block_bytes, uint8_t* out, size_t out_size) {
    uint32_t stated;
    if (!block_stated_size(block, block_bytes, stated) || stated != out_size) return false;
    const uint8_t escape = block[8];
    const uint8_t* in = block + BLOCK_HEADER_SIZE;
    const uint8_t* end = block + read_le32(block + 4);
    size_t made = 0;
    while (in < end) {
        // a run of plain bytes up to the next escape is copied in one go
        const uint8_t* next_escape = (const uint8_t*)memchr(in, escape, (size_t)(end - in));
        size_t run = (size_t)((next_escape ? next_escape : end) - in);
        if (run > out_size - made) return false;
        if (run) {   // `out` may be null when nothing is stated
            memcpy(out + made, in, run);
            made += run;
            in += run;
        }
        if (in == end) break;

        in++;   // the escape
        if (in == end) return false;
        uint8_t code = *in++;
        if (code == escape) {
            if (made == out_size) return false;
            out[made++] = escape;
            continue;
        }
        unsigned e = code > escape ? code - 1u : code;
        size_t length = e >> 3;
        if (e & 4) {
            if (in == end) return false;
            length |= (size_t)*in++ << 5;
        }
        unsigned distance_bytes = (e & 3) + 1;
        if (distance_bytes == 4 || (size_t)(end - in) < distance_bytes) return false;
        size_t distance = 0;
        for (unsigned i = 0; i < distance_bytes; i++) distance |= (size_t)in[i] << (8 * i);
        in += distance_bytes;

        size_t back = distance + 1;
        length += MIN_MATCH;
        if (back > made || length > out_size - made) return false;
        uint8_t* to = out + made;
        const uint8_t* from = to - back;
        if (back >= length) {
            memcpy(to, from, length);
        } else {
            // the source overlaps what is being written: the last `back` bytes repeat
            for (size_t i = 0; i < length; i++) to[i] = from[i];
        }
        made += length;
    }
    return made == out_size;
}
