// SPDX-License-Identifier: GPL-3.0-or-later
// What the parts of net/ share: every machine's keys as known here, the
// host's events, the frames run but not yet confirmed, and the peers.
#pragma once
#include "net/net.h"
#include "net/packets.h"
#include "coordinator/coordinator_packets.h"
#include "platform/sound_calls.h"
#include "shell/online_rules.h"
#include <cstdint>
#include <string>
#include <cstdio>
#include <vector>

constexpr int INPUT_RING = 256;          // frames of keys kept per machine
constexpr int MAX_AHEAD = 96;            // keys for frames further past the confirmed one are hostile
constexpr int MAX_PREDICTION_WINDOW = 48;  // past keys ~700 ms on their way, a machine waits instead
constexpr int WINDOW_MARGIN = 8;         // frames for the rhythm of sending, forwarding and reading keys, and a busy machine
constexpr int FRAME_RING = 64;           // frames run but not confirmed (more than the widest window)
constexpr int JOIN_LEAD = 20;            // a newcomer's seat comes this many frames after the host's now
constexpr int HASH_PERIOD = 60;          // frames between state hashes
constexpr int SILENT_MS = 5000;          // a machine not heard from this long has left
constexpr int MAX_SPANS = 4;

// The frames a slot's machine plays: from its join to its departure.
struct Span {
    int from, until;   // inclusive; until = MAX_FRAME while it stays
};

// A round trip to one machine, measured on our own input packets.
struct RoundTrip {
    uint32_t their_stamp = 0;        // the last stamp heard from it (0 none), and when
    int64_t their_stamp_ms = 0;
    int smoothed_ms = -1, spread_ms = 0;   // -1: nothing measured yet
};
// round_trip.cpp
void stamp_packet(const RoundTrip& trip, Packet& packet);     // an input packet's stamp and echo
void note_round_trip(RoundTrip& trip, const Packet& packet);  // from an input packet heard
// A round trip few are longer than (the smoothed one and twice its spread),
// `fallback_ms` before anything is measured.
int round_trip_bound(const RoundTrip& trip, int fallback_ms);
// The frames a machine may run past the last confirmed one when the slowest
// keys take `path_ms` to reach it: never fewer than PREDICTION_WINDOW.
int prediction_window_for(int path_ms);

// One machine's keys as this machine knows them.
struct SlotTrack {
    uint16_t keys[INPUT_RING];
    int frame_at[INPUT_RING];        // the frame each entry holds; 0 none
    uint32_t event_seq[INPUT_RING];  // host only: events issued up to that frame
    Span spans[MAX_SPANS];
    int span_count;
    int contiguous;                  // every frame up to here is known (or outside its spans)
    char name[NAME_BYTES + 1];
};

// A frame run but not confirmed: what it ran with and what it left.
constexpr int MAX_FRAME_PLAYS = 24;
constexpr int MAX_FRAME_HELD = 48;
struct HeldCall {
    int is_action;
    SoundCall call;
    void (*action)(int);
    int value;
};
struct FrameRecord {
    int frame;                       // 0: empty
    uint16_t used_keys[NET_SLOTS];
    int play_handles[MAX_FRAME_PLAYS], play_counts[MAX_FRAME_PLAYS], play_kinds;
    HeldCall held[MAX_FRAME_HELD];
    int held_count;
    int game_over, left_slot, member[NET_SLOTS];
    int time_up_slot;                // the machine whose turn clock ran out on it (online_time_up_slot)
    std::vector<unsigned char> state;   // after the frame; sized once
};

struct NetCore {
    NetOptions options;
    int own_slot = NO_SLOT;          // -1 for a watcher
    bool in_game = false;            // running frames of the shared game
    bool ever_in_game = false;       // it got into the shared game (a refused guest never did)
    bool match_begun = false;        // a frame of a match has been confirmed in the shared game
    bool finished = false;           // this machine's part in the online game is over
    int exit_status = 0;
    int confirmed = 0, current = 0;
    int rerun_from = 0;              // 0: nothing to run again
    int window = PREDICTION_WINDOW;  // frames it may run past the confirmed one now
    SlotTrack slots[NET_SLOTS];
    std::vector<NetEvent> events;    // by seq, frames not yet confirmed
    uint32_t events_received = 0;    // every event up to this seq is here
    FrameRecord ring[FRAME_RING];
    // hashes: own and heard, by frame
    struct HashNote { int frame; uint64_t hash; };
    HashNote own_hashes[8], heard_hashes[8];
    // the whole online game's record, for the desync and host-left files
    std::string record;
    FILE* record_file = nullptr;
    // what the screen shows
    int message = -1, message_frames = 0;
    char message_name[NAME_BYTES + 1] = {};
    std::string join_address, code;
    std::string game_code;           // the host's code through the coordinator, once listed ("" none)
    const char* waiting_for = "";
};
extern NetCore net;

// frames.cpp
SlotTrack& slot_track(int slot);
bool slot_plays(int slot, int frame);
bool key_known(int slot, int frame);
void store_key(int slot, int frame, uint16_t keys, uint32_t event_seq);
void open_span(int slot, int from);
void close_span(int slot, int until);
void add_event(const NetEvent& event);
bool frame_complete(int frame);
int slot_holding_up(int frame);      // the slot whose keys frame `frame` waits for
void run_new_frame(uint16_t own_keys, bool drawn);
void rerun_if_needed();
void confirm_frames();
void start_frames(int start_frame);  // the ring and tracks from a state after `start_frame`
void stop_frames();
void install_frame_hooks(bool on);

bool slot_plays_after(int slot, int frame);
bool frame_keys_known(int frame);
bool may_run_new_frame();

// session.cpp
bool session_start(std::string& error);
void session_pump();
void session_send_inputs();
void session_frame_confirmed(int frame, const FrameRecord& record);
void session_say_goodbye(int reason);
void session_stop();
void host_depart(int slot, const char* why);
int session_host_frame_now();
bool session_others_done(int frame);
bool session_waiting_to_join();
void session_wait(int ms);
int session_slowest_watcher();
int session_guests_joined();
// The window that covers the measured round trips (set into net.window).
void session_update_window();
// The slot the frames wait for, as far as this machine can tell.
int session_waiting_for_slot();
// How each other machine is reached, for the set-up's screen: "Ilse punched  Bo relayed" on
// the host, "host direct" on a guest ("" before anyone is in).
std::string session_reach_line();

// net.cpp
uint64_t data_set_hash_value();
void show_message(int phrase, const char* name);
void end_online_game(int phrase, const char* name, bool keep_record, int status);
// The one line that says why this machine's part ends, for the online scene.
void note_end_line(const char* line);
// What a host answers a LAN query with; false when not hosting.
struct LanAnswer;
bool hosting_lan_answer(LanAnswer& answer);
void write_record_beside_save(const char* why);
// This machine's IPv4 addresses other than loopback, with `port`.
std::vector<Endpoint> own_endpoints(int port);
