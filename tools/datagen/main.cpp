// SPDX-License-Identifier: GPL-3.0-or-later
// velmora-datagen TEXT_DIR OUT_DIR: writes the whole data folder.
// velmora-datagen --icons OUT_DIR: the desktop icons for installing.
#include "tools/datagen/datagen.h"
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--icons") return generate_desktop_icons(argv[2]) ? 0 : 1;
    if (argc != 3) {
        fprintf(stderr, "usage: velmora-datagen TEXT_DIR OUT_DIR | --icons OUT_DIR\n");
        return 2;
    }
    if (!generate_pictures(argv[1], argv[2])) return 1;
    if (!generate_sounds(argv[2])) return 1;
    return 0;
}
