// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/assists.h"
#include "platform/safe_file.h"

bool assists_on = false;
bool assists_kept = false;

constexpr const char* ASSISTS_FILE = "assists.dat";

// a new player needs them: anything but a stored "off" is on
void read_assists() { assists_on = read_switch_file(ASSISTS_FILE, true); }

void store_assists() { store_switch_file(ASSISTS_FILE, assists_on); }

void toggle_assists() {
    assists_on = !assists_on;
    if (assists_kept) store_assists();
}
