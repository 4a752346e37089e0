// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of an online game that are part of the game itself, so every
// machine runs them alike on the shared state: whose keys a frame takes, who
// sits where, what joining and leaving do to the set-up, and where the game
// goes instead of the Title. The network (net/) only brings each machine's
// keys and the host's decisions; this file turns them into frames.
#pragma once
#include <cstdint>

constexpr int ONLINE_SLOTS = 4;      // machines with a seat: the host is slot 0
constexpr int HOST_SLOT = 0;
constexpr int NO_SLOT = -1;
// A guest's pause holds everyone; after this many frames the host's Z
// resumes the match for all, whatever the pause shows.
constexpr int HOST_RESUMES_AFTER = 300;

// The keys the game reads, one bit each: what a machine sends for a frame.
// Alt and F4 never travel: they act on one's own machine only.
enum GameKeyBit {
    GAME_KEY_ESC, GAME_KEY_Z, GAME_KEY_X, GAME_KEY_C, GAME_KEY_UP, GAME_KEY_DOWN, GAME_KEY_LEFT,
    GAME_KEY_RIGHT, GAME_KEY_LCTRL, GAME_KEY_RCTRL, GAME_KEY_LSHIFT, GAME_KEY_RSHIFT, GAME_KEY_BITS
};
constexpr int GAME_KEY_CODES[GAME_KEY_BITS] = {0x01, 0x2C, 0x2D, 0x2E, 0xC8, 0xD0, 0xCB, 0xCD, 0x1D, 0x9D, 0x2A, 0x36};
constexpr uint16_t ALL_GAME_KEYS = (1u << GAME_KEY_BITS) - 1;

// The 256-byte keyboard state as the bits of the game's keys, and back.
uint16_t game_keys_of(const unsigned char* key_table);
void key_table_of(uint16_t keys, unsigned char* key_table);

// The shared part of an online game, saved and restored with the rest.
struct OnlineState {
    int active;                    // 1 while the game is an online game
    int game_over;                 // the host ended it on this frame
    int member[ONLINE_SLOTS];      // the machine of the slot takes part
    int seat_owner[4];             // the slot that plays each seat, NO_SLOT for the computer
    int control_slot;              // whose keys the next frame takes
    int blocked_slot;              // the slot `blocked_keys` belongs to
    int blocked_keys;              // keys it held when control came to it: up until released
    int last_keys[ONLINE_SLOTS];   // each machine's keys on the last frame
    int esc_slot;                  // the machine whose Esc went down this frame, NO_SLOT none
    int pause_owner;               // the machine that paused the match drives the pause menu
    int pause_frames;              // frames the match has been paused
    int left_slot;                 // a guest that left through the pause this frame, NO_SLOT none
};
extern OnlineState online_state;

inline bool online_game() { return online_state.active != 0; }

// What the host decided for one frame besides the keys.
enum OnlineEventKind { EVENT_JOIN = 1, EVENT_DEPARTURE = 2 };
struct OnlineEvent {
    int kind;
    int frame;    // applied at the start of this frame
    int slot;
};

// One frame's input: every machine's keys and the host's events for it.
constexpr int MAX_FRAME_EVENTS = 8;
struct FrameInput {
    uint16_t keys[ONLINE_SLOTS];
    int event_count;
    OnlineEvent events[MAX_FRAME_EVENTS];
};

// The first state of an online game on the host (and of a replay of its record).
void start_online_state();
// Runs one frame of the online game: its events, the key state built from
// the machines' keys, the scene steps, then the control for the next frame.
void step_online_frame(const FrameInput& input);
// The host's game when it starts from the online scene, after Loading and
// the Title: the set-up's defaults, and the set-up itself at once.
void open_online_setup();

// Set by every step_online_frame: the slot whose seat's turn clock ran out on
// that frame (its stone or skill cell is chosen on the next), NO_SLOT when
// none did or the seat is the computer's.
extern int online_time_up_slot;

// Ends the online game in this machine's state (not the others'): its own
// save data back, and `next_scene` (the Title, or the online scene the game
// was started from).
void leave_online_state(int next_scene);

// The set-up's seats put in order: every seated machine's seat first, in the
// order they joined, then the computer seats; machines without a seat are
// seated while there is room. Called whenever the set-up's seats change.
void arrange_online_seats();
// The slot that plays seat `s`, NO_SLOT for the computer.
inline int seat_owner_of(int s) { return s >= 0 && s < 4 ? online_state.seat_owner[s] : NO_SLOT; }
// Called by the pause when its owner chooses the Title, and by the set-up when
// the host leaves it: the host's choice ends the game for all, a guest's
// takes that guest out of it (its seats go to the computer).
void online_pause_leave();
void online_host_ends_game();
// The Esc of this frame came from the machine whose keys the frame takes: only
// that machine's Esc goes back in a menu or resumes its pause, since anybody's
// Esc pauses a match.
bool esc_from_controlling_machine();
