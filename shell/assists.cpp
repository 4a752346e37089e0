// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/assists.h"
#include "platform/safe_file.h"

bool assists_on = false;
bool assists_kept = false;

constexpr const char* ASSISTS_FILE = "assists.dat";

void read_assists() {
    unsigned char bytes[5];
    int got = read_small_file(ASSISTS_FILE, bytes, sizeof bytes);
    bool valid = got == 4 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0 && bytes[0] <= 1;
    assists_on = valid ? bytes[0] == 1 : true;
}

void store_assists() {
    unsigned char bytes[4] = {(unsigned char)(assists_on ? 1 : 0), 0, 0, 0};
    replace_file(ASSISTS_FILE, bytes, sizeof bytes);
}

void toggle_assists() {
    assists_on = !assists_on;
    if (assists_kept) store_assists();
}
