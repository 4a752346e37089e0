// SPDX-License-Identifier: GPL-3.0-or-later
// The hash two machines compare before playing together: the same pictures,
// sounds and music on both, byte for byte, whether they come from data.dat
// or the data folder (the same way loads find them).
#include "platform/platform.h"
#include "archive/stream.h"
#include <cstdint>
#include <cstring>
#include <vector>

// 64-bit FNV-1a, fed piece by piece.
static void hash_bytes(uint64_t& h, const unsigned char* bytes, size_t size) {
    for (size_t i = 0; i < size; i++) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
}

bool hash_data_files(const char* const* paths, int count, unsigned long long& result) {
    uint64_t h = 14695981039346656037ull;
    int found = 0;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; i++) {
        hash_bytes(h, (const unsigned char*)paths[i], strlen(paths[i]) + 1);
        // a file missing on both machines is the same set; its absence counts too
        bool read = stream_read_file(paths[i], bytes);
        unsigned char mark = read ? 1 : 0;
        hash_bytes(h, &mark, 1);
        if (!read) continue;
        hash_bytes(h, bytes.data(), bytes.size());
        found++;
    }
    result = h;
    return found > 0;
}
