// make_fuzz_seeds DIR: small well-formed inputs for the fuzzers to start from:
// archives of every version as plain bytes (archive-*), and blocks (block-*).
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
    return 0;
}
