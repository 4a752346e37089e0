// velmora-headless: the game without a window, for tests, bots and pictures.
#include "tools/headless/headless.h"
#include <cstdio>



int main(int argc, char** argv) {
    std::string error;
    if (!parse_headless_arguments(argc, argv, error)) {
        if (error == "help") {
            fputs(headless_usage(), stdout);
            return 0;
        }
        fprintf(stderr, "velmora-headless: %s\n", error.c_str());
        return 2;
    }
    return run_headless();
}
