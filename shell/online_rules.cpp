// SPDX-License-Identifier: GPL-3.0-or-later
// An online game's frame: the host's events, the one key state built from
// the machines' keys, the scene steps, then whose keys the next frame takes.
#include "shell/online_rules.h"
#include "shell/fade.h"
#include "shell/frame_loop.h"
#include "shell/input.h"
#include "shell/scenes.h"
#include "shell/shell_state.h"
#include "match/rules/computer.h"
#include "match/rules/match_model.h"
#include "match/view/effects.h"
#include "menus/save_file.h"
#include <cstring>

OnlineState online_state;
int online_time_up_slot = NO_SLOT;

uint16_t game_keys_of(const unsigned char* key_table) {
    uint16_t keys = 0;
    for (int bit = 0; bit < GAME_KEY_BITS; bit++)
        if (key_table[GAME_KEY_CODES[bit]]) keys |= (uint16_t)(1u << bit);
    return keys;
}

void key_table_of(uint16_t keys, unsigned char* key_table) {
    memset(key_table, 0, 256);
    for (int bit = 0; bit < GAME_KEY_BITS; bit++)
        if (keys & (1u << bit)) key_table[GAME_KEY_CODES[bit]] = 1;
}

void start_online_state() {
    memset(&online_state, 0, sizeof online_state);
    online_state.active = 1;
    online_state.member[HOST_SLOT] = 1;
    for (int& owner : online_state.seat_owner) owner = NO_SLOT;
    online_state.seat_owner[0] = HOST_SLOT;
    online_state.control_slot = HOST_SLOT;
    online_state.blocked_slot = HOST_SLOT;
    online_state.esc_slot = NO_SLOT;
    online_state.pause_owner = NO_SLOT;
    online_state.left_slot = NO_SLOT;
}

static bool is_member(int slot) { return slot >= 0 && slot < ONLINE_SLOTS && online_state.member[slot]; }
static int member_or_host(int slot) { return is_member(slot) ? slot : HOST_SLOT; }

// The set-up is open to changes of its seats until it fades out into a match.
static bool in_open_setup() { return scene == SCENE_FREE_BATTLE && !(fading_out && menu_index > 0); }

void arrange_online_seats() {
    int n = seats_in_play();
    SeatRecord chairs[4];
    int owners[4];
    int k = 0;
    // seated machines keep their order (the order they joined), the rest follow
    for (int pass = 0; pass < 2; pass++)
        for (int s = 0; s < 4; s++) {
            bool owned = is_member(online_state.seat_owner[s]);
            if (owned != (pass == 0)) continue;
            chairs[k] = seats[s];
            owners[k] = owned ? online_state.seat_owner[s] : NO_SLOT;
            k++;
        }
    int humans = 0;
    while (humans < 4 && owners[humans] != NO_SLOT) humans++;
    // machines that joined during a match take the first chairs left
    for (int slot = 0; slot < ONLINE_SLOTS && humans < 4; slot++) {
        if (!is_member(slot)) continue;
        bool seated = false;
        for (int s = 0; s < humans; s++) seated = seated || owners[s] == slot;
        if (!seated) owners[humans++] = slot;
    }
    if (n < humans) n = humans;
    if (n < 2) n = 2;
    for (int s = 0; s < 4; s++) {
        seats[s] = chairs[s];
        seats[s].is_cpu = s < humans ? 0 : 1;
        online_state.seat_owner[s] = owners[s];
    }
    human_count = humans;
    cpu_count = n - humans;
    // the cursor stays on its row as far as the rows still reach
    if (menu_index > 5 + n) menu_index = 5 + n;
}

// A machine's seats go to the computer: at once in a match, by a new
// arrangement in the set-up.
static void hand_seats_to_computer(int slot) {
    for (int s = 0; s < 4; s++)
        if (online_state.seat_owner[s] == slot) {
            online_state.seat_owner[s] = NO_SLOT;
            seats[s].is_cpu = 1;
            // a turn under way goes on from where its player left it
            bool in_turn = (scene == SCENE_MATCH || scene == SCENE_PAUSE) && match_phase == 2;
            if (in_turn && s == turn_seat) computer_takes_over_turn();
        }
    if (in_open_setup()) arrange_online_seats();
}

static void apply_event(const OnlineEvent& event) {
    int slot = event.slot;
    if (slot <= HOST_SLOT || slot >= ONLINE_SLOTS) return;   // the host never joins or departs
    if (event.kind == EVENT_JOIN && !online_state.member[slot]) {
        online_state.member[slot] = 1;
        online_state.last_keys[slot] = 0;
        if (in_open_setup()) arrange_online_seats();
    } else if (event.kind == EVENT_DEPARTURE && online_state.member[slot]) {
        online_state.member[slot] = 0;
        hand_seats_to_computer(slot);
    }
}

// The controlling machine's keys; a key it already held before control came
// to it counts only once released, one it presses as control comes counts at
// once. Esc is anybody's: a fresh press on any machine.
static void build_key_state(const uint16_t* machine_keys) {
    constexpr uint16_t ESC = 1u << GAME_KEY_ESC;
    int control = member_or_host(online_state.control_slot);
    uint16_t held = machine_keys[control];
    if (online_state.blocked_slot != control) {
        // the held counts start afresh with the new machine's keys
        online_state.blocked_slot = control;
        online_state.blocked_keys = held & online_state.last_keys[control];
        memset(key_hold, 0, sizeof key_hold);
    }
    online_state.blocked_keys &= held;
    uint16_t keys = held & ~online_state.blocked_keys & ~ESC;

    online_state.esc_slot = NO_SLOT;
    for (int i = 0; i < ONLINE_SLOTS; i++) {
        int slot = i == 0 ? control : (i <= control ? i - 1 : i);   // the controller first, then the others
        bool fresh = is_member(slot) && (machine_keys[slot] & ESC) && !(online_state.last_keys[slot] & ESC);
        if (fresh && online_state.esc_slot == NO_SLOT) online_state.esc_slot = slot;
    }
    // a pause held long by a guest: the host's fresh Z resumes for everyone
    constexpr uint16_t Z = 1u << GAME_KEY_Z;
    bool host_resumes = scene == SCENE_PAUSE && control != HOST_SLOT &&
                        online_state.pause_frames >= HOST_RESUMES_AFTER && (machine_keys[HOST_SLOT] & Z) &&
                        !(online_state.last_keys[HOST_SLOT] & Z);
    for (int slot = 0; slot < ONLINE_SLOTS; slot++) online_state.last_keys[slot] = is_member(slot) ? machine_keys[slot] : 0;
    if (online_state.esc_slot != NO_SLOT) keys |= ESC;
    if (host_resumes) {
        keys = Z;
        pause_choice = 0;               // resume
        key_hold[GAME_KEY_CODES[GAME_KEY_Z]] = 0;   // so Z counts as pressed on this frame
    }
    key_table_of(keys, key_state);
}

// Whose keys the next frame takes, from what this frame left: the owner of the
// acting seat in a match, the machine that paused in the pause, the owner of
// the seat row under the set-up's cursor; the host for everything else.
static int decide_control() {
    if (scene == SCENE_PAUSE) return member_or_host(online_state.pause_owner);
    if (scene == SCENE_MATCH && match_phase >= 1 && match_phase <= 3)
        return member_or_host(seat_owner_of(current_seat));
    if (scene == SCENE_FREE_BATTLE && !fading_out) return member_or_host(seat_owner_of(setup_row_seat()));
    return HOST_SLOT;
}

void step_online_frame(const FrameInput& input) {
    for (int i = 0; i < input.event_count && i < MAX_FRAME_EVENTS; i++)
        if (input.events[i].frame == frame_count + 1) apply_event(input.events[i]);
    online_state.left_slot = NO_SLOT;
    build_key_state(input.keys);
    int scene_before = scene, phase_before = match_phase;
    step_frame();
    online_time_up_slot = NO_SLOT;
    if (scene == SCENE_MATCH && scene_before == SCENE_MATCH && phase_before == 2 && match_phase == 3 &&
        turn_clock > CLOCK_LIMIT)
        online_time_up_slot = seat_owner_of(turn_seat);
    if (!online_game()) return;   // the host ended it on this frame
    if (scene == SCENE_PAUSE && scene_before != SCENE_PAUSE) {
        online_state.pause_owner = online_state.esc_slot;
        online_state.pause_frames = 0;
    } else if (scene == SCENE_PAUSE) {
        online_state.pause_frames++;
    }
    // the online game lives in the set-up and its matches: never the Title
    if (scene == SCENE_TITLE) {
        if (scene_before == SCENE_LOADING) reset_game_setup(false);
        scene = SCENE_FREE_BATTLE;
        fade = 0;
        menu_index = 0;
    }
    online_state.control_slot = decide_control();
}

bool esc_from_controlling_machine() {
    return online_state.esc_slot != NO_SLOT && online_state.esc_slot == member_or_host(online_state.control_slot);
}

void online_host_ends_game() {
    online_state.game_over = 1;
    online_state.active = 0;
}

void online_pause_leave() {
    int slot = online_state.pause_owner;
    if (!is_member(slot) || slot == HOST_SLOT) {
        online_host_ends_game();
        return;
    }
    // a guest leaves: its seats go to the computer and the match goes on
    online_state.member[slot] = 0;
    online_state.left_slot = slot;
    hand_seats_to_computer(slot);
    scene = SCENE_MATCH;
}

void open_online_setup() {
    reset_game_setup(false);
    scene = SCENE_FREE_BATTLE;
    scene_timer = 0;
    fade = 0;
    fading_out = 0;
    menu_index = 0;
}

void leave_online_state(int next_scene) {
    memset(&online_state, 0, sizeof online_state);
    restore_own_save();
    resume_storing_saves();
    scene = next_scene;
    fade = 0;
    fading_out = 0;
    menu_index = 0;
    scene_timer = 0;
    match_phase = 0;
    talk_step = 0;
    clear_effects();
    stop_all_music();
}
