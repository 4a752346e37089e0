// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer: the online game's packet reader on packets of any shape.
#include "tools/fuzz/fuzz_packet_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_packet_input(data, size);
    return 0;
}
