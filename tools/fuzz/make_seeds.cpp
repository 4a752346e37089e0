// SPDX-License-Identifier: GPL-3.0-or-later
// make_fuzz_seeds DIR: small well-formed inputs for the fuzzers to start from:
// archives of every version as plain bytes (archive-*), blocks (block-*) and
// one online packet of every kind (packet-*).
#include "net/packets.h"
#include "tools/archive/compress.h"
#include "tools/archive/pack.h"
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

static bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

static std::vector<uint8_t> read_bytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    int c;
    while ((c = fgetc(f)) != EOF) bytes.push_back((uint8_t)c);
    fclose(f);
    return bytes;
}

static bool write_packet_seeds(const std::string& out) {
    std::vector<uint8_t> bytes;
    const uint8_t state[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int kind = PACKET_CHALLENGE; kind <= PACKET_GOODBYE; kind++) {
        Packet p;
        p.kind = kind;
        snprintf(p.game_version, sizeof p.game_version, "1.0.0");
        snprintf(p.name, sizeof p.name, "seat");
        p.reason = 1;
        p.slot = 1;
        p.start_frame = 300;
        p.join_frame = 320;
        p.event_count = 1;
        p.events[0] = NetEvent{1, 1, 320, 1, "seat"};
        p.event = p.events[0];
        p.state = state;
        p.state_size = sizeof state;
        p.newest_frame = 330;
        p.confirmed_frame = 325;
        p.stamp = 123456;
        p.echo = 123400;
        p.echo_hold = 16;
        p.round_trips[1] = 80;
        p.block_count = 2;
        p.blocks[0] = InputBlock{0, 326, 2, {1, 2}, {1, 1}};
        p.blocks[1] = InputBlock{1, 321, 3, {4, 0, 8}, {}};
        p.frame = 300;
        p.hash = 0x0123456789abcdefull;
        write_packet(p, bytes);
        if (!write_bytes(out + "/packet-" + std::to_string(kind), bytes)) return false;
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
        return 2;
    }
    std::string out = argv[1];
    std::string sample = out + "/.sample";
    std::filesystem::create_directories(sample + "/img");
    std::string text;
    for (int i = 0; text.size() < 600; i++) text += "stone gem seat " + std::to_string(i % 7) + "\n";
    std::vector<uint8_t> text_bytes(text.begin(), text.end());
    std::vector<uint8_t> noise(200);
    uint32_t seed = 1;
    for (uint8_t& b : noise) b = (uint8_t)((seed = seed * 1664525u + 1013904223u) >> 24);
    if (!write_bytes(sample + "/img/title.png", noise) || !write_bytes(sample + "/img/words.txt", text_bytes) ||
        !write_bytes(sample + "/top.txt", {'t', 'o', 'p'}))
        return 1;

    for (int version = 0; version <= 4; version++) {
        PackOptions options;
        options.version = version;
        options.time_stamps = false;
        std::string archive = out + "/.packed.dat", error;
        if (!pack_folder(sample, archive, options, error)) {
            fprintf(stderr, "make_fuzz_seeds: %s\n", error.c_str());
            return 1;
        }
        // the fuzzer is given plain bytes and scrambles them itself
        std::vector<uint8_t> bytes = read_bytes(archive);
        scramble_bytes(bytes.data(), bytes.size(), 0, options.key);
        if (!write_bytes(out + "/archive-v" + std::to_string(version), bytes)) return 1;
        std::filesystem::remove(archive);
    }
    std::vector<uint8_t> block;
    compress_block(text_bytes.data(), text_bytes.size(), block);
    write_bytes(out + "/block-text", block);
    compress_block(noise.data(), noise.size(), block);
    write_bytes(out + "/block-noise", block);
    std::filesystem::remove_all(sample);
    return write_packet_seeds(out) ? 0 : 1;
}
