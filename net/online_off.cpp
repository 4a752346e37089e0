// SPDX-License-Identifier: GPL-3.0-or-later
// Online play for a build without it (VELMORA_ONLINE=OFF): the rest of net/
// and ENet are left out, and this file answers for them. Nothing here ever
// hooks the frame loop; the command lines refuse --host, --join and --watch
// before they get this far.
#include "net/lan.h"
#include "net/net.h"

void (*confirmed_frame_hook)(int frame) = nullptr;
bool (*local_keys_hook)(int frame, unsigned char* keys) = nullptr;
int net_test_flip_frame = 0, net_test_flip_part = FLIP_SAVE_DATA;
void (*net_stage_hook)(int stage) = nullptr;
NetOptions scene_net_options;
bool port_mapping_kept = false;
bool port_mapping_option_off = false;
bool lan_query_networks = false;
std::vector<uint32_t> lan_query_addresses;

void read_port_mapping_setting() {}
bool toggle_port_mapping_setting() { return false; }

bool online_play_built(std::string& why) {
    why = "this build has no online play";
    return false;
}

// The options are taken as they stand: the refusal above is what the player sees.
bool parse_net_address(const std::string& text, std::string& address, int& port, std::string&) {
    address = text;
    port = DEFAULT_PORT;
    return true;
}

bool parse_join_code(const std::string& text, std::string& code) {
    code = text;
    return true;
}

bool parse_join_target(const std::string& text, NetOptions& options, std::string&) {
    options.address = text;
    return true;
}
bool parse_coordinator_option(const std::string&, NetOptions&, std::string&) { return true; }
bool settle_coordinator(NetOptions&, std::string&) { return true; }

std::string clean_player_name(const std::string& text) { return text; }
std::string login_name() { return "player"; }

bool net_start(const NetOptions&, std::string& error) { return online_play_built(error); }
void net_stop() {}
int net_exit_status() { return 0; }

NetView net_view() {
    NetView v{};
    v.join_address = v.join_code = v.waiting_for = v.message_name = v.address = v.paused_by = v.reach = "";
    v.message = -1;
    return v;
}
void net_tick_message() {}
const char* net_slot_name(int) { return ""; }
