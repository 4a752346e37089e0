// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/frame_place.h"
#include "platform/platform.h"
#include "platform/png_decode.h"
#include "platform/safe_file.h"
#include <cstdio>
#include <string>

FramePlace frame_place(int w, int h, bool sharp) {
    FramePlace r;
    int times = w / SCREEN_WIDTH < h / SCREEN_HEIGHT ? w / SCREEN_WIDTH : h / SCREEN_HEIGHT;
    if (sharp && times >= 1) {
        r.w = SCREEN_WIDTH * times;
        r.h = SCREEN_HEIGHT * times;
    } else if (w * SCREEN_HEIGHT <= h * SCREEN_WIDTH) {
        r.w = w;
        r.h = w * SCREEN_HEIGHT / SCREEN_WIDTH;
    } else {
        r.h = h;
        r.w = h * SCREEN_WIDTH / SCREEN_HEIGHT;
    }
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    r.whole_multiple = r.w % SCREEN_WIDTH == 0 && r.h % SCREEN_HEIGHT == 0;
    return r;
}

void write_screen_shot(const uint32_t* pixels, int frame) {
    char file[32];
    for (int number = 1; number <= 9999; number++) {
        snprintf(file, sizeof file, "velmora-%04d.png", number);
        std::string path = path_in_small_file_folder(file);   // beside save.dat
        const char* name = path.c_str();
        int written = write_new_png(name, pixels, SCREEN_WIDTH, SCREEN_HEIGHT);
        if (written == PNG_NAME_TAKEN) continue;
        if (written == PNG_WRITTEN)
            printf("velmora: frame %d written to %s\n", frame, name);
        else
            fprintf(stderr, "velmora: cannot write the screen shot %s\n", name);
        fflush(stdout);
        return;
    }
    fprintf(stderr, "velmora: no free screen shot name is left (velmora-0001.png to velmora-9999.png)\n");
}
