// SPDX-License-Identifier: GPL-3.0-or-later
// config.dat is replaced whole: a temporary file is written, flushed and
// renamed over the old one, so a crash never leaves a half-written file; one
// the player made read-only is kept. Settings fail silently: the game goes on
// with what it holds in memory.
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "platform/safe_file.h"

static int read_le32(const unsigned char* p) {
    return (int)((unsigned)p[0] | (unsigned)p[1] << 8 | (unsigned)p[2] << 16 | (unsigned)p[3] << 24);
}

static void write_le32(unsigned char* p, int v) {
    for (int i = 0; i < 4; i++) p[i] = (unsigned char)((unsigned)v >> (8 * i));
}

static int clamp_percent(int v) { return v < 0 ? 0 : v > 100 ? 100 : v; }

void read_settings() {
    windowed = 0;
    bgm_volume = 40;
    se_volume = 60;
    unsigned char bytes[12];
    int got = read_small_file("config.dat", bytes, sizeof bytes);
    // missing, unreadable or not a regular file: the defaults
    if (got < 0) return;
    // A short file keeps the defaults for the fields it does not reach.
    int* fields[3] = {&windowed, &bgm_volume, &se_volume};
    for (int i = 0; i < 3; i++)
        if (got >= 4 * (i + 1)) *fields[i] = read_le32(bytes + 4 * i);
    // A hand-edited file is brought into the ranges the Options screen keeps:
    // the volumes sound the same (above 100 was full, below 0 silent), and the
    // window toggle and the volume arithmetic stay sound.
    windowed = windowed != 0 ? 1 : 0;
    bgm_volume = clamp_percent(bgm_volume);
    se_volume = clamp_percent(se_volume);
}

void store_settings() {
    unsigned char bytes[12];
    write_le32(bytes, windowed);
    write_le32(bytes + 4, bgm_volume);
    write_le32(bytes + 8, se_volume);
    replace_file("config.dat", bytes, sizeof bytes);
}
