// SPDX-License-Identifier: GPL-3.0-or-later
// The frames of the shared game on this machine: every machine's keys as
// known, the frames run ahead on predicted keys, running them again when a
// key turns out otherwise, and confirming them once every key is known.
#include "net/net_internal.h"
#include "shell/frame_loop.h"
#include "shell/game_state.h"
#include "shell/replay.h"
#include "shell/shell_state.h"
#include "match/rules/match_model.h"
#include "platform/platform.h"
#include "platform/sound_log.h"
#include <algorithm>
#include <cstddef>
#include <cstring>

NetCore net;

SlotTrack& slot_track(int slot) { return net.slots[slot]; }

bool slot_plays(int slot, int frame) {
    const SlotTrack& t = net.slots[slot];
    for (int i = 0; i < t.span_count; i++)
        if (frame >= t.spans[i].from && frame <= t.spans[i].until) return true;
    return false;
}

bool slot_plays_after(int slot, int frame) {
    const SlotTrack& t = net.slots[slot];
    for (int i = 0; i < t.span_count; i++)
        if (t.spans[i].until > frame) return true;
    return false;
}

bool key_known(int slot, int frame) {
    return !slot_plays(slot, frame) || net.slots[slot].frame_at[frame % INPUT_RING] == frame;
}

// The keys a frame runs with: the machine's own for that frame when known,
// else the last it was heard to hold (the prediction); none outside its spans.
static uint16_t keys_for(int slot, int frame) {
    if (!slot_plays(slot, frame)) return 0;
    const SlotTrack& t = net.slots[slot];
    for (int f = frame; f > 0 && f > frame - INPUT_RING / 2; f--)
        if (t.frame_at[f % INPUT_RING] == f) return t.keys[f % INPUT_RING];
    return 0;
}

static void advance_contiguous(int slot) {
    SlotTrack& t = net.slots[slot];
    int limit = std::max(net.current, net.confirmed) + MAX_AHEAD;
    while (t.contiguous < limit && key_known(slot, t.contiguous + 1)) t.contiguous++;
}

void store_key(int slot, int frame, uint16_t keys, uint32_t event_seq) {
    SlotTrack& t = net.slots[slot];
    int i = frame % INPUT_RING;
    if (frame <= 0 || t.frame_at[i] == frame) return;   // a copy already here: the first one counts
    t.frame_at[i] = frame;
    t.keys[i] = keys;
    t.event_seq[i] = event_seq;
    advance_contiguous(slot);
}

void open_span(int slot, int from) {
    SlotTrack& t = net.slots[slot];
    // spans that ended before the confirmed frame no longer matter
    int kept = 0;
    for (int i = 0; i < t.span_count; i++)
        if (t.spans[i].until >= net.confirmed) t.spans[kept++] = t.spans[i];
    t.span_count = kept;
    if (t.span_count == MAX_SPANS) return;   // the host never opens so many; keep the ones there
    t.spans[t.span_count++] = Span{from, MAX_FRAME};
    t.contiguous = std::min(t.contiguous, from - 1);
    advance_contiguous(slot);
}

void close_span(int slot, int until) {
    SlotTrack& t = net.slots[slot];
    for (int i = 0; i < t.span_count; i++)
        if (t.spans[i].until == MAX_FRAME) t.spans[i].until = until < t.spans[i].from - 1 ? t.spans[i].from - 1 : until;
    advance_contiguous(slot);
}

static void mark_rerun(int frame) {
    if (frame <= net.current && (net.rerun_from == 0 || frame < net.rerun_from)) net.rerun_from = frame;
}

void add_event(const NetEvent& event) {
    net.events.push_back(event);
    net.events_received = event.seq;
    if (event.kind == EVENT_JOIN) open_span(event.slot, event.frame);
    else close_span(event.slot, event.frame - 1);
    clean_name(event.name, strnlen(event.name, NAME_BYTES), net.slots[event.slot].name);
    mark_rerun(event.frame);
}

bool frame_complete(int frame) { return frame <= net.current && frame_keys_known(frame); }

bool frame_keys_known(int frame) {
    for (int s = 0; s < NET_SLOTS; s++)
        if (!key_known(s, frame)) return false;
    // the host's events up to this frame must all be here
    return net.slots[HOST_SLOT].event_seq[frame % INPUT_RING] <= net.events_received;
}

int slot_holding_up(int frame) {
    for (int s = 0; s < NET_SLOTS; s++)
        if (!key_known(s, frame)) return s;
    return HOST_SLOT;
}

// ---- running a frame

static FrameRecord* running;       // the frame being run, for the sound and file hooks
static bool running_first;         // its first run (not a run again)
static int plays_seen[MAX_FRAME_PLAYS];

static void hold_call(const HeldCall& call) {
    if (running->held_count < MAX_FRAME_HELD) running->held[running->held_count++] = call;
    else if (call.is_action) call.action(call.value);   // never lost: at worst early
}

// An effect is heard at once and once only: a run again plays just the plays
// its first runs did not make. Music and volumes wait for the confirmation.
static void on_sound_call(const SoundCall& call) {
    if (!running) return perform_sound_call(call);
    if (call.kind != SOUND_CALL_PLAY || call.value != 1) return hold_call(HeldCall{0, call, nullptr, 0});
    FrameRecord& r = *running;
    int k = 0;
    while (k < r.play_kinds && r.play_handles[k] != call.handle) k++;
    if (k == r.play_kinds) {
        if (k == MAX_FRAME_PLAYS) return;   // an absurd number of different sounds in one frame
        r.play_handles[k] = call.handle;
        r.play_counts[k] = 0;
        plays_seen[k] = 0;
        r.play_kinds++;
    }
    plays_seen[k]++;
    if (plays_seen[k] > r.play_counts[k]) {
        r.play_counts[k] = plays_seen[k];
        perform_sound_call(call);
    }
}

static void on_deferred(void (*action)(int), int value) {
    if (!running) return action(value);
    hold_call(HeldCall{1, SoundCall{}, action, value});
}

void install_frame_hooks(bool on) {
    sound_call_hook = on ? on_sound_call : nullptr;
    defer_hook = on ? on_deferred : nullptr;
}

// A fault, for the tests.
static void flip_a_bit_for_tests() {
    if (net_test_flip_part == FLIP_TURN_CLOCK) turn_clock ^= 1 << 4;
    else if (net_test_flip_part == FLIP_RANDOM) random_state.words[300] ^= 1u << 9;
    else save_data[15] ^= 1;
}

static void run_frame(int frame, bool first_run) {
    FrameRecord& r = net.ring[frame % FRAME_RING];
    FrameInput input{};
    for (int s = 0; s < NET_SLOTS; s++) input.keys[s] = keys_for(s, frame);
    for (const NetEvent& e : net.events)
        if (e.frame == frame && input.event_count < MAX_FRAME_EVENTS)
            input.events[input.event_count++] = OnlineEvent{e.kind, e.frame, e.slot};
    r.frame = frame;
    memcpy(r.used_keys, input.keys, sizeof r.used_keys);
    if (first_run) r.play_kinds = 0;
    memset(plays_seen, 0, sizeof plays_seen);
    r.held_count = 0;
    running = &r;
    running_first = first_run;
    sounds_started_clear();
    step_online_frame(input);
    if (frame == net_test_flip_frame) flip_a_bit_for_tests();
    running = nullptr;
    r.game_over = online_state.game_over;
    r.left_slot = online_state.left_slot;
    r.time_up_slot = online_time_up_slot;
    for (int s = 0; s < NET_SLOTS; s++) r.member[s] = online_state.member[s];
    if (after_frame_hook) after_frame_hook();
    save_game_state(r.state.data());
}

// A frame after which this machine's shared game may be over: nothing runs
// past it until it is confirmed (or run again otherwise).
static bool ends_shared_game(const FrameRecord& r) {
    return r.game_over || (net.own_slot > HOST_SLOT && r.left_slot == net.own_slot);
}

void run_new_frame(uint16_t own_keys, bool drawn) {
    int frame = net.current + 1;
    if (net.own_slot >= 0) store_key(net.own_slot, frame, own_keys, net.own_slot == HOST_SLOT ? net.events_received : 0);
    set_drawing_enabled(drawn ? 1 : 0);
    run_frame(frame, true);
    set_drawing_enabled(1);
    net.current = frame;
}

// When another machine's turn clock runs out, the next frame places its stone
// where its cursor stood: a cursor guessed from keys not yet known would show
// a stone on the wrong cell (and its sound) for a frame or two. So nothing
// runs past that frame until its keys are known.
static bool waits_for_time_up(const FrameRecord& r) {
    return r.time_up_slot != NO_SLOT && r.time_up_slot != net.own_slot;
}

bool may_run_new_frame() {
    const FrameRecord& last = net.ring[net.current % FRAME_RING];
    return net.current == net.confirmed || (!ends_shared_game(last) && !waits_for_time_up(last));
}

// The first frame whose keys, as now known, differ from what it ran with.
// (Every machine's keys go into the state, if only as its last keys: a
// machine that takes control is judged by what it held the frame before.)
static int first_wrong_frame() {
    for (int f = net.confirmed + 1; f <= net.current; f++) {
        const FrameRecord& r = net.ring[f % FRAME_RING];
        for (int s = 0; s < NET_SLOTS; s++)
            if (keys_for(s, f) != r.used_keys[s]) return f;
    }
    return 0;
}

void rerun_if_needed() {
    int from = first_wrong_frame();
    if (net.rerun_from > net.confirmed && (from == 0 || net.rerun_from < from)) from = net.rerun_from;
    net.rerun_from = 0;
    if (from == 0) return;
    restore_game_state(net.ring[(from - 1) % FRAME_RING].state.data());
    set_drawing_enabled(0);
    int last = net.current;
    for (int f = from; f <= last; f++) {
        run_frame(f, false);
        net.current = f;
        // frames past an end of the shared game never happened
        if (ends_shared_game(net.ring[f % FRAME_RING])) break;
    }
    set_drawing_enabled(1);
}

// ---- confirming

static void append_record(const std::string& lines) {
    net.record += lines;
    if (net.record_file && (fwrite(lines.data(), 1, lines.size(), net.record_file) != lines.size() ||
                            fflush(net.record_file) != 0)) {
        fprintf(stderr, "velmora: the record could not be written further\n");
        fclose(net.record_file);
        net.record_file = nullptr;
    }
}

static void record_frame(int frame, const FrameRecord& r) {
    OnlineEvent events[MAX_FRAME_EVENTS];
    int count = 0;
    for (const NetEvent& e : net.events)
        if (e.frame == frame && count < MAX_FRAME_EVENTS) events[count++] = OnlineEvent{e.kind, e.frame, e.slot};
    // every machine's own keys (a frame ran with predictions for the machines
    // whose keys it did not take; now all are known)
    bool plays[NET_SLOTS];
    uint16_t keys_of_slots[NET_SLOTS];
    for (int s = 0; s < NET_SLOTS; s++) {
        plays[s] = slot_plays(s, frame);
        keys_of_slots[s] = keys_for(s, frame);
    }
    const unsigned char* keys = r.state.data() + offsetof(ShellState, key_state);   // the shell's record leads the state
    append_record(online_record_frame(frame, events, count, keys_of_slots, plays, keys));
}

void confirm_frames() {
    // a frame to be run again (an event that came for it, such as a machine
    // put out while frames were being confirmed) is confirmed only once it has
    // been run again with it
    while (!net.finished && net.confirmed < net.current && frame_complete(net.confirmed + 1) &&
           (net.rerun_from == 0 || net.confirmed + 1 < net.rerun_from)) {
        int frame = ++net.confirmed;
        FrameRecord& r = net.ring[frame % FRAME_RING];
        for (int i = 0; i < r.held_count; i++) {
            const HeldCall& call = r.held[i];
            if (call.is_action) call.action(call.value);
            else perform_sound_call(call.call);
        }
        r.held_count = 0;
        if (confirmed_frame_hook) confirmed_frame_hook(frame);
        record_frame(frame, r);
        int confirmed_scene;
        memcpy(&confirmed_scene, r.state.data() + offsetof(ShellState, scene), sizeof confirmed_scene);
        if (confirmed_scene == SCENE_MATCH || confirmed_scene == SCENE_PAUSE) net.match_begun = true;
        // events of confirmed frames are done with
        net.events.erase(std::remove_if(net.events.begin(), net.events.end(),
                                        [frame](const NetEvent& e) { return e.frame <= frame; }),
                         net.events.end());
        session_frame_confirmed(frame, r);
    }
}

void start_frames(int start_frame) {
    for (FrameRecord& r : net.ring) {
        r.frame = 0;
        r.held_count = 0;
        r.state.assign(game_state_size(), 0);
    }
    net.confirmed = net.current = start_frame;
    net.rerun_from = 0;
    net.match_begun = false;
    FrameRecord& first = net.ring[start_frame % FRAME_RING];
    first.frame = start_frame;
    first.game_over = 0;
    first.left_slot = NO_SLOT;
    first.time_up_slot = NO_SLOT;
    for (int s = 0; s < NET_SLOTS; s++) first.member[s] = online_state.member[s];
    save_game_state(first.state.data());
    for (int s = 0; s < NET_SLOTS; s++) {
        net.slots[s].contiguous = start_frame;
        advance_contiguous(s);
    }
    install_frame_hooks(true);
}

void stop_frames() {
    install_frame_hooks(false);
    set_drawing_enabled(1);
}
