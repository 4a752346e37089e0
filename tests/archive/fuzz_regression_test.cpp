// SPDX-License-Identifier: GPL-3.0-or-later
// Every input that ever crashed a fuzzer, replayed (under the sanitizers in CI):
// corpus/archive-* through the archive reader, corpus/block-* through the
// decompressor and the compressor's round trip.
#include "archive_fixture.h"
#include "tools/fuzz/fuzz_inputs.h"
#include <filesystem>

TEST(FuzzRegressions, EveryCrashingInputIsHandled) {
    std::string corpus = std::string(VELMORA_SOURCE_DIR) + "/tests/archive/corpus";
    std::string folder = scratch_dir("fuzz-regressions");
    int replayed = 0;
    for (const auto& e : std::filesystem::directory_iterator(corpus)) {
        std::string name = e.path().filename().string();
        std::string bytes = read_file(e.path().string());
        SCOPED_TRACE(name);
        if (name.rfind("archive-", 0) == 0) fuzz_archive_input((const uint8_t*)bytes.data(), bytes.size(), folder);
        else if (name.rfind("block-", 0) == 0) fuzz_block_input((const uint8_t*)bytes.data(), bytes.size());
        else ADD_FAILURE() << "corpus files are named archive-* or block-*";
        replayed++;
    }
    EXPECT_GT(replayed, 0);
    reset_archive_layer();
}
