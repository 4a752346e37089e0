// SPDX-License-Identifier: GPL-3.0-or-later
// Small folders and archives made on the spot, and the plain bytes of an
// archive for tests that break it on purpose.
#pragma once
#include "archive/archive_format.h"
#include "archive/archive_key.h"
#include "archive/stream.h"
#include "test_support.h"
#include "tools/archive/pack.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

struct FixtureFile {
    std::string path;    // with '/', under the folder
    std::string bytes;
};

// Writes the files, making their folders.
void write_tree(const std::string& folder, const std::vector<FixtureFile>& files);
// Packs `folder` into `archive`; fails the test when the packer does.
void pack_tree(const std::string& folder, const std::string& archive, const PackOptions& options = {});
// The layer as the game sets it up, with no archive left open from earlier tests.
void reset_archive_layer();
// A file read whole through the layer; `opened` false when it did not open.
std::string read_through_layer(const std::string& path, bool* opened = nullptr);

// Bytes that compress well, and bytes that do not.
std::string text_bytes(size_t size);
std::string noise_bytes(size_t size, uint32_t seed);

// An archive file's bytes unscrambled (or scrambled again: the same operation).
std::string scramble_all(std::string bytes, const ArchiveKey& key);

// Where things are in the plain bytes of an archive written by our packer.
struct PlainArchive {
    std::string bytes;
    ArchiveHeader header;
    size_t entry_at(size_t index) const;   // file offset of entry `index` of the entry table
    uint32_t field(size_t offset) const { return read_le32((const uint8_t*)bytes.data() + offset); }
    void set_field(size_t offset, uint32_t value) { write_le32((uint8_t*)bytes.data() + offset, value); }
};
PlainArchive read_plain_archive(const std::string& path, const ArchiveKey& key);
void write_plain_archive(const std::string& path, const PlainArchive& plain, const ArchiveKey& key);

// velmora-archive with `args`; its exit status, standard output and error.
struct ToolRun {
    int status;
    std::string out, err;
};
ToolRun run_archive_tool(const std::string& args);
