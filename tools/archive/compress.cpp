// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/archive/compress.h"
#include "archive/archive_format.h"
#include "archive/decompress.h"
#include <cstring>

namespace {

constexpr int MOST_HASH_BITS = 17;     // fewer for small inputs, whose table would be mostly empty
constexpr int MAX_CHAIN = 96;          // candidates looked at per position
constexpr size_t GOOD_ENOUGH = 1024;   // a match this long ends the search at once

struct MatchFinder {
    const uint8_t* input;
    size_t size;
    int hash_bits;
    std::vector<int64_t> head;   // last position of each hash
    std::vector<int64_t> prev;   // the position before it with the same hash
};

uint32_t hash_at(const MatchFinder& m, size_t i) {
    uint32_t v;
    memcpy(&v, m.input + i, 4);
    return (v * 2654435761u) >> (32 - m.hash_bits);
}

int hash_bits_for(size_t size) {
    int bits = 8;
    while (bits < MOST_HASH_BITS && ((size_t)1 << bits) < size) bits++;
    return bits;
}

void insert(MatchFinder& m, size_t i) {
    if (i + MIN_MATCH > m.size) return;
    uint32_t h = hash_at(m, i);
    m.prev[i] = m.head[h];
    m.head[h] = (int64_t)i;
}

// The longest match for position i among earlier positions (the nearest on a
// tie), at least MIN_MATCH long, or length 0.
size_t longest_match(const MatchFinder& m, size_t i, size_t& back) {
    if (i + MIN_MATCH > m.size) return 0;
    size_t limit = std::min<size_t>(MAX_MATCH, m.size - i);
    size_t best = 0;
    int64_t candidate = m.head[hash_at(m, i)];
    for (int chain = 0; candidate >= 0 && chain < MAX_CHAIN; chain++, candidate = m.prev[candidate]) {
        size_t distance = i - (size_t)candidate;
        if (distance > MAX_DISTANCE) break;
        const uint8_t* a = m.input + candidate;
        const uint8_t* b = m.input + i;
        if (a[best] != b[best]) continue;   // cannot beat the best so far
        size_t length = 0;
        while (length < limit && a[length] == b[length]) length++;
        if (length > best) {
            best = length;
            back = distance;
            if (best >= GOOD_ENOUGH || best == limit) break;
        }
    }
    return best >= MIN_MATCH ? best : 0;
}

size_t distance_bytes(size_t back) {
    size_t d = back - 1;
    return d < 0x100 ? 1 : d < 0x10000 ? 2 : 3;
}

size_t reference_cost(size_t length, size_t back) {
    return 2 + (length - MIN_MATCH > 31 ? 1 : 0) + distance_bytes(back);
}

size_t literal_cost(const uint8_t* p, size_t length, uint8_t escape) {
    size_t cost = length;
    for (size_t i = 0; i < length; i++) cost += p[i] == escape;
    return cost;
}

void put_literal(std::vector<uint8_t>& out, uint8_t b, uint8_t escape) {
    out.push_back(b);
    if (b == escape) out.push_back(escape);
}

void put_reference(std::vector<uint8_t>& out, size_t length, size_t back, uint8_t escape) {
    size_t stored = length - MIN_MATCH;
    size_t d = back - 1;
    size_t d_bytes = distance_bytes(back);
    unsigned e = (unsigned)((stored & 31) << 3 | (stored > 31 ? 4 : 0) | (d_bytes - 1));
    out.push_back(escape);
    // codes skip the escape byte's own value, which would read as a literal escape
    out.push_back((uint8_t)(e < escape ? e : e + 1));
    if (stored > 31) out.push_back((uint8_t)(stored >> 5));
    for (size_t i = 0; i < d_bytes; i++) out.push_back((uint8_t)(d >> (8 * i)));
}

}  // namespace

uint8_t least_frequent_byte(const uint8_t* input, size_t size) {
    size_t counts[256] = {};
    for (size_t i = 0; i < size; i++) counts[input[i]]++;
    int best = 0;
    for (int b = 1; b < 256; b++)
        if (counts[b] < counts[best]) best = b;
    return (uint8_t)best;
}

bool compress_block(const uint8_t* input, size_t size, std::vector<uint8_t>& block) {
    if (size > 0xFFFFFFFFu - BLOCK_HEADER_SIZE) return false;
    uint8_t escape = least_frequent_byte(input, size);
    block.assign(BLOCK_HEADER_SIZE, 0);
    block.reserve(BLOCK_HEADER_SIZE + size + size / 8);

    int hash_bits = hash_bits_for(size);
    MatchFinder m{input, size, hash_bits, std::vector<int64_t>((size_t)1 << hash_bits, -1),
                  std::vector<int64_t>(size, -1)};
    size_t i = 0;
    size_t back = 0, length = longest_match(m, 0, back);
    while (i < size) {
        bool worth = length && reference_cost(length, back) < literal_cost(input + i, length, escape);
        insert(m, i);
        // one step of lazy matching: a longer match one byte on wins over this one
        size_t next_back = 0, next_length = i + 1 < size ? longest_match(m, i + 1, next_back) : 0;
        if (!worth || next_length > length + 1) {
            put_literal(block, input[i], escape);
            i++;
            length = next_length;
            back = next_back;
            continue;
        }
        put_reference(block, length, back, escape);
        for (size_t k = 1; k < length; k++) insert(m, i + k);
        i += length;
        back = 0;
        length = i < size ? longest_match(m, i, back) : 0;
    }
    if (block.size() > 0xFFFFFFFFu) return false;
    write_le32(block.data(), (uint32_t)size);
    write_le32(block.data() + 4, (uint32_t)block.size());
    block[8] = escape;
    return true;
}
