// velmora-datagen TEXT_DIR OUT_DIR: writes the whole data folder.
#include "tools/datagen/datagen.h"
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: velmora-datagen TEXT_DIR OUT_DIR\n");
        return 2;
    }
    if (!generate_pictures(argv[1], argv[2])) return 1;
    if (!generate_sounds(argv[2])) return 1;
    return 0;
}
