// SPDX-License-Identifier: GPL-3.0-or-later
// The player's choice whether a hosted game asks the router to open its port.
#include "net/net.h"
#include "platform/safe_file.h"

bool port_mapping_kept = false;
bool port_mapping_option_off = false;

constexpr const char* ROUTER_FILE = "router.dat";

void read_port_mapping_setting() {
    if (!port_mapping_kept) return;
    scene_net_options.port_mapping = !port_mapping_option_off && read_switch_file(ROUTER_FILE, true);
}

bool toggle_port_mapping_setting() {
    if (port_mapping_option_off) return false;
    scene_net_options.port_mapping = !scene_net_options.port_mapping;
    if (port_mapping_kept) store_switch_file(ROUTER_FILE, scene_net_options.port_mapping);
    return true;
}
