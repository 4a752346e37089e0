// SPDX-License-Identifier: GPL-3.0-or-later
// What the fuzzers do with one input, shared with the regression tests that
// replay every input that ever crashed them.
#pragma once
#include "archive/archive_key.h"
#include "archive/archive_table.h"
#include "archive/decompress.h"
#include "archive/stream.h"
#include "tools/archive/compress.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Reads every file an archive claims to hold, through the tool's way in (by
// the archive's name) and the game's (the folder search), seeking around.
// `folder` is a scratch folder of its own; the input is the archive's plain
// bytes, scrambled here with the built-in key as the packer would.
inline void fuzz_archive_input(const uint8_t* data, size_t size, const std::string& folder) {
    std::vector<uint8_t> bytes(data, data + size);
    scramble_bytes(bytes.data(), bytes.size(), 0, make_archive_key(VELMORA_ARCHIVE_KEY));
    std::string archive_path = folder + "/data.dat";
    FILE* f = fopen(archive_path.c_str(), "wb");
    if (!f) abort();
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);

    archive_forget_unused();
    archive_set_extension("dat");
    archive_set_enabled(1);
    archive_set_key(VELMORA_ARCHIVE_KEY);
    int archive = open_archive(archive_path);
    if (archive >= 0) {
        std::vector<ArchiveListing> files;
        list_archive(archive, files);
        if (files.size() > 64) files.resize(64);
        std::vector<std::string> paths;
        for (const ArchiveListing& listed : files) paths.push_back(listed.path);
        for (const char* p : {"IMG/TITLE.PNG", "/a/../b", "..", "./x", "a//b"}) paths.push_back(p);
        uint8_t buffer[4096];
        for (const std::string& p : paths) {
            int handle = stream_open_in_archive(archive, p.c_str());
            if (handle < 0) continue;
            while (stream_read(handle, buffer, sizeof buffer) > 0) {}
            stream_seek(handle, -7, 2);
            stream_read(handle, buffer, 100);
            stream_seek(handle, 1, 0);
            stream_read(handle, buffer, 3);
            stream_close(handle);
        }
        release_archive(archive);
    }
    std::vector<uint8_t> content;
    stream_read_file((folder + "/data/img/title.png").c_str(), content);
    archive_forget_unused();
}

// Decompresses the input as a block into a buffer of the size it states, then
// compresses the input and checks that it comes back unchanged.
inline void fuzz_block_input(const uint8_t* data, size_t size) {
    uint32_t stated;
    if (block_stated_size(data, size, stated) && stated <= (1u << 20)) {
        std::vector<uint8_t> out(stated);
        decompress_block(data, size, out.data(), out.size());
    }
    std::vector<uint8_t> block;
    if (!compress_block(data, size, block)) abort();
    std::vector<uint8_t> back(size);
    if (!decompress_block(block.data(), block.size(), back.data(), back.size())) abort();
    if (size && std::vector<uint8_t>(data, data + size) != back) abort();
}
