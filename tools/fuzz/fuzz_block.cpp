// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer: the decompressor on any block, and the compressor's round trip.
#include "tools/fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_block_input(data, size);
    return 0;
}
