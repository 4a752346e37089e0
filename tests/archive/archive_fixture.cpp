// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive_fixture.h"
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

void write_tree(const std::string& folder, const std::vector<FixtureFile>& files) {
    for (const FixtureFile& f : files) {
        std::filesystem::path path = std::filesystem::path(folder) / f.path;
        std::filesystem::create_directories(path.parent_path());
        write_file(path.string(), f.bytes);
    }
}

void pack_tree(const std::string& folder, const std::string& archive, const PackOptions& options) {
    std::string error;
    ASSERT_TRUE(pack_folder(folder, archive, options, error)) << error;
}

void reset_archive_layer() {
    archive_forget_unused();
    archive_set_extension("dat");
    archive_set_enabled(1);
    archive_set_key(VELMORA_ARCHIVE_KEY);
}

std::string read_through_layer(const std::string& path, bool* opened) {
    std::vector<uint8_t> bytes;
    bool ok = stream_read_file(path.c_str(), bytes);
    if (opened) *opened = ok;
    return std::string(bytes.begin(), bytes.end());
}

std::string text_bytes(size_t size) {
    static const char* words[] = {"stone ", "gem ", "seat ", "turns ", "board ", "skill ", "charge ", "\n"};
    std::string s;
    for (uint32_t i = 0; s.size() < size; i++) s += words[(i * 7 + i / 5) % 8];
    s.resize(size);
    return s;
}

std::string noise_bytes(size_t size, uint32_t seed) {
    std::string s(size, '\0');
    for (char& c : s) {
        seed = seed * 1664525u + 1013904223u;
        c = (char)(seed >> 24);
    }
    return s;
}

std::string scramble_all(std::string bytes, const ArchiveKey& key) {
    scramble_bytes((uint8_t*)bytes.data(), bytes.size(), 0, key);
    return bytes;
}

size_t PlainArchive::entry_at(size_t index) const {
    return header.block_offset + header.entries_offset + index * entry_size_of(header.version);
}

PlainArchive read_plain_archive(const std::string& path, const ArchiveKey& key) {
    PlainArchive plain;
    plain.bytes = scramble_all(read_file(path), key);
    plain.header = parse_archive_header((const uint8_t*)plain.bytes.data());
    return plain;
}

void write_plain_archive(const std::string& path, const PlainArchive& plain, const ArchiveKey& key) {
    write_file(path, scramble_all(plain.bytes, key));
}

ToolRun run_archive_tool(const std::string& args) {
    std::string base = scratch_dir("tool-run-" + std::to_string(getpid())) + "/run";
    std::string command = "'" + std::string(VELMORA_BINARY_DIR) + "/tools/archive/velmora-archive' " + args +
                          " >'" + base + ".out' 2>'" + base + ".err' </dev/null";
    int raw = system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(base + ".out"), read_file(base + ".err")};
}
