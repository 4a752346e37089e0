// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer: the archive reader on archives of any shape.
#include "tools/fuzz/fuzz_inputs.h"
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string folder = [] {
        char name[] = "/tmp/velmora-fuzz-XXXXXX";
        // the game looks for archives only below its working folder
        if (!mkdtemp(name) || chdir(name) != 0) abort();
        return std::string(name);
    }();
    fuzz_archive_input(data, size, folder);
    return 0;
}
