// SPDX-License-Identifier: GPL-3.0-or-later
// One pass of the loop in an online game: the keyboard, the network, the
// frames to run again, the frames to confirm, then a new frame (or a wait),
// and what the screen shows about the other machines.
#include "net/crossing.h"
#include "net/join_code.h"
#include "net/lan.h"
#include "net/name_folding.h"
#include "net/net_internal.h"
#include "net/online_view.h"
#include "net/transport.h"
#include "shell/assets.h"
#include "shell/frame_loop.h"
#include "shell/input.h"
#include "shell/replay.h"
#include "shell/shell_state.h"
#include "platform/platform.h"
#include "platform/safe_file.h"
#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <pwd.h>
#include <unistd.h>

void (*confirmed_frame_hook)(int frame) = nullptr;
void (*net_stage_hook)(int stage) = nullptr;
NetOptions scene_net_options;
bool (*local_keys_hook)(int frame, unsigned char* keys) = nullptr;
int net_test_flip_frame = 0, net_test_flip_part = FLIP_SAVE_DATA;

constexpr int MESSAGE_FRAMES = 360;      // six seconds a line stays on the screen
constexpr int STATS_SETTLE_FRAMES = 120; // the first frames of a machine's shared game (its joining) are not counted
constexpr int WATCHER_CATCH_UP = 8;      // a watcher, which waits for nobody, more
constexpr int GUEST_CATCH_UP = 8;        // a guest far behind the host (one just let in) runs up to this many a pass
constexpr int WATCHER_LAG = 60;          // unpaced, the host runs at most this far ahead of its watchers

static uint64_t data_hash;
static bool frames_started;
static int passes;
static bool give_up_asked;       // Esc in the scene while joining
static NetEnd last_end{-1, "", false};  // why the last game from the scene ended, for the scene
static unsigned char taps_in_waits[256];   // keys down during passes that ran no frame

uint64_t data_set_hash_value() { return data_hash; }

// ---- options

bool online_play_built(std::string&) { return true; }

bool parse_net_address(const std::string& text, std::string& address, int& port, std::string& error) {
    size_t colon = text.rfind(':');
    address = colon == std::string::npos ? text : text.substr(0, colon);
    port = DEFAULT_PORT;
    if (colon != std::string::npos) {
        std::string digits = text.substr(colon + 1);
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos ||
            atoi(digits.c_str()) < 1 || atoi(digits.c_str()) > 65535) {
            error = "'" + text + "' is not ADDRESS:PORT (a port is 1 to 65535)";
            return false;
        }
        port = atoi(digits.c_str());
    }
    // a name or a dotted address: letters, digits, dots and dashes
    if (address.empty() || address.size() > 253 ||
        address.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") != std::string::npos) {
        error = "'" + text + "' is not a host name or IPv4 address";
        return false;
    }
    return true;
}

bool parse_join_code(const std::string& text, std::string& code) {
    if (text.size() < 4 || text.size() > 16) return false;
    code.clear();
    for (char c : text) {
        if (!isalnum((unsigned char)c)) return false;
        code += (char)toupper((unsigned char)c);
    }
    return true;
}

bool parse_join_target(const std::string& text, NetOptions& options, std::string& error) {
    options.locator.clear();
    if (!has_game_code_form(text)) return parse_net_address(text, options.address, options.port, error);
    if (!parse_game_code(text, options.locator, options.code)) {
        error = "'" + text + "' is not a game code: its symbols are " + std::string(CODE_SYMBOLS) +
                " (a host named like a code is written with its port)";
        return false;
    }
    options.address.clear();
    return true;
}

bool parse_coordinator_option(const std::string& text, NetOptions& options, std::string& error) {
    options.coordinator_given = true;
    return parse_coordinator(text, options.coordinator, options.coordinator_port, error);
}

bool settle_coordinator(NetOptions& options, std::string& error) {
    if (!options.coordinator_given) {
        std::string ignored;
        if (!parse_coordinator(DEFAULT_COORDINATOR[0] ? DEFAULT_COORDINATOR : "none", options.coordinator,
                               options.coordinator_port, ignored))
            options.coordinator.clear();
    }
    if (!options.locator.empty() && options.coordinator.empty()) {
        error = NO_COORDINATOR_LINE;
        return false;
    }
    return true;
}

std::string clean_player_name(const std::string& text) {
    char name[NAME_BYTES + 1];
    std::string folded = fold_to_ascii(text);
    clean_name(folded.data(), folded.size(), name);
    return name[0] ? name : "player";
}

std::string login_name() {
    if (const char* user = getenv("USER"); user && *user) return clean_player_name(user);
    if (passwd* entry = getpwuid(getuid()); entry && entry->pw_name) return clean_player_name(entry->pw_name);
    return "player";
}

// The addresses the players can reach this machine at: its IPv4 addresses
// other than loopback (loopback when there is nothing else).
static std::string reachable_addresses(int port) {
    std::string list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) == 0) {
        for (ifaddrs* a = all; a; a = a->ifa_next) {
            if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
            char text[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &((sockaddr_in*)a->ifa_addr)->sin_addr, text, sizeof text);
            if (strncmp(text, "127.", 4) == 0) continue;
            list += (list.empty() ? "" : " ") + std::string(text) + ":" + std::to_string(port);
        }
        freeifaddrs(all);
    }
    return list.empty() ? "127.0.0.1:" + std::to_string(port) : list;
}

std::vector<Endpoint> own_endpoints(int port) {
    std::vector<Endpoint> list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return list;
    for (ifaddrs* a = all; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        uint32_t address = ntohl(((sockaddr_in*)a->ifa_addr)->sin_addr.s_addr);
        if ((address >> 24) != 127) list.push_back(Endpoint{address, (uint16_t)port});
    }
    freeifaddrs(all);
    return list;
}

// ---- messages and the end

void show_message(int phrase, const char* name) {
    net.message = phrase;
    net.message_frames = MESSAGE_FRAMES;
    snprintf(net.message_name, sizeof net.message_name, "%s", name ? name : "");
}

void write_record_beside_save(const char* why) {
    if (net.record.empty()) return;
    char file[32];
    for (int number = 1; number <= 9999; number++) {
        snprintf(file, sizeof file, "velmora-online-%04d.rec", number);
        std::string path = path_in_small_file_folder(file);
        if (access(path.c_str(), F_OK) == 0) continue;
        std::string text = net.record + record_end_line(net.confirmed);
        FILE* out = fopen(path.c_str(), "wx");
        bool ok = out && fwrite(text.data(), 1, text.size(), out) == text.size();
        if (out && fclose(out) != 0) ok = false;
        if (ok) fprintf(stderr, "velmora: %s: the record of the online game is in %s\n", why, path.c_str());
        else fprintf(stderr, "velmora: the record of the online game cannot be written to %s\n", path.c_str());
        return;
    }
}

// A record named with --record is written beside its place until the game
// has started (its window is open), so a run that never starts leaves an old
// record as it was, as offline.
static std::string record_target, record_temporary;

static void put_record_in_place() {
    if (record_temporary.empty()) return;
    std::string why;
    if (!put_file_in_place(record_temporary, record_target, &why))
        fprintf(stderr, "velmora: the record stays in %s: it cannot take the place of %s (%s)\n",
                record_temporary.c_str(), record_target.c_str(), why.c_str());
    record_temporary.clear();
}

static void close_record() {
    if (net.record_file) fclose(net.record_file);
    net.record_file = nullptr;
    // a game that never started leaves no record
    if (!record_temporary.empty()) remove(record_temporary.c_str());
    record_temporary.clear();
    if (game_started_hook == put_record_in_place) game_started_hook = nullptr;
}

void note_end_line(const char* line) {
    if (!net.finished) last_end.line = line;
}

void end_online_game(int phrase, const char* name, bool keep_record, int status) {
    if (net.finished) return;
    last_end.phrase = phrase;
    if (keep_record) write_record_beside_save(phrase == PHRASE_DESYNC ? "desync" : "the host is gone");
    if (phrase >= 0) show_message(phrase, name);
    net.exit_status = status;
    net.finished = true;
}

// How the shared game ran here, told in one line at the end: the time it ran,
// the share of it spent waiting for other machines' keys and the longest
// wait for each machine (a host holding its set-up for --wait-for counts neither).
static struct {
    int settle_frames;
    int64_t last_pass_ms, ran_ms, waited_ms, wait_ms;
    int waiting_slot;
    int64_t longest_ms[NET_SLOTS];
    long frames;
} stats;

static void count_pass(int run, int waiting_slot, bool held) {
    int64_t now = clock_ms();
    int64_t span = stats.last_pass_ms > 0 ? now - stats.last_pass_ms : 0;
    stats.last_pass_ms = now;
    if (stats.settle_frames < STATS_SETTLE_FRAMES) {
        stats.settle_frames += run;
        return;
    }
    if (held) return;
    stats.ran_ms += span;
    stats.frames += run;
    if (waiting_slot != NO_SLOT) {
        if (waiting_slot != stats.waiting_slot) stats.wait_ms = 0;
        stats.waiting_slot = waiting_slot;
        stats.waited_ms += span;
        stats.wait_ms += span;
        stats.longest_ms[waiting_slot] = std::max(stats.longest_ms[waiting_slot], stats.wait_ms);
    } else if (run > 0) {
        stats.wait_ms = 0;
        stats.waiting_slot = NO_SLOT;
    }
}

// A wait that lasts is told once on standard output too, with where it stands.
constexpr int TELL_WAIT_MS = 500;
static struct {
    int slot;
    int64_t since_ms;
    bool told;
} long_wait = {NO_SLOT, 0, false};

static void tell_long_wait(int waiting_slot) {
    if (waiting_slot != long_wait.slot) long_wait = {waiting_slot, clock_ms(), false};
    if (waiting_slot == NO_SLOT || long_wait.told || clock_ms() - long_wait.since_ms < TELL_WAIT_MS) return;
    long_wait.told = true;
    printf("velmora: waiting for %s (frame %d; %d frames run ahead of it)\n", net_slot_name(waiting_slot),
           net.confirmed + 1, net.current - net.confirmed);
    fflush(stdout);
}

static void tell_stats() {
    if (stats.ran_ms <= 0) return;
    std::string longest;
    for (int s = 0; s < NET_SLOTS; s++)
        if (s != net.own_slot && net_slot_name(s)[0])
            longest += std::string(longest.empty() ? "" : ", ") + net_slot_name(s) + " " + std::to_string(stats.longest_ms[s]) + " ms";
    printf("velmora: online: %ld frames in %.1f s (%.1f frames/s); waited for other machines %.1f %% of the time; "
           "longest waits: %s\n",
           stats.frames, stats.ran_ms / 1000.0, stats.frames * 1000.0 / stats.ran_ms, stats.waited_ms * 100.0 / stats.ran_ms,
           longest.empty() ? "none" : longest.c_str());
    fflush(stdout);
}

// ---- the pass

static bool alt_f4(const unsigned char* keys) { return (keys[0x38] || keys[0xB8]) && keys[0x3E]; }

static void present(bool new_frame) {
    if (new_frame) keep_screen();
    else restore_screen();
    draw_online_view();
    if (new_frame) flip_screen();
    else if (!show_waiting_screen()) session_wait(2);   // off-screen: wait for a packet rather than spin
}

// The window after a refusal: the reason until Z, X or Esc goes down.
static unsigned char keys_before[256];
static bool reason_pass() {
    unsigned char keyboard[256];
    if (read_key_states(keyboard) == -1 || alt_f4(keyboard)) return false;
    bool go_on = false;
    for (int key : {0x2C, 0x2D, 0x01}) go_on = go_on || (keyboard[key] && !keys_before[key]);
    memcpy(keys_before, keyboard, sizeof keys_before);
    if (go_on) {
        net.message = -1;
        net.message_frames = 0;
        frame_pass_hook = nullptr;
        // the key that went on is held, not pressed, for the Title
        for (int k = 0; k < 256; k++) key_hold[k] = keyboard[k] ? 2 : 0;
        return true;
    }
    net.message_frames = MESSAGE_FRAMES;
    restore_screen();
    draw_online_view();
    if (!show_waiting_screen()) flip_screen();
    return true;
}

// Leaving the online game: the window plays on offline (a guest on its own
// save data, from its Title); the runner ends its run.
static bool after_the_end() {
    tell_stats();
    stats = {};
    stats.waiting_slot = NO_SLOT;
    long_wait = {NO_SLOT, 0, false};
    stop_frames();
    bool still_shared = net.in_game && net.options.role != NET_HOST;
    net.in_game = false;
    frame_pass_hook = nullptr;
    if (net.record_file && record_temporary.empty()) fputs(record_end_line(net.confirmed).c_str(), net.record_file);
    close_record();
    session_stop();
    lan_answers_close();
    if (net.options.end_run_with_game) return false;
    // from the scene, back to it: the reason is the scene's to show
    if (net.options.from_scene) {
        last_end.shared = net.ever_in_game;
        if (net.ever_in_game) leave_online_state(SCENE_ONLINE);
        net.message = -1;
        net.message_frames = 0;
        if (net_stage_hook) net_stage_hook(NET_STAGE_ENDED);
        return true;
    }
    // refused, or no host: the reason stays on the screen until the player
    // has read it, then the game plays on offline from its Title
    if (!net.ever_in_game) {
        frame_pass_hook = reason_pass;
        return true;
    }
    if (still_shared) leave_online_state(SCENE_TITLE);
    else if (online_game()) leave_online_state(SCENE_TITLE);
    return true;
}

// Before the shared state comes, a joiner from the online scene keeps its
// scene going, with its own keys (and may give up).
static bool scene_pass(const unsigned char* keyboard) {
    unsigned char keys[256];
    bool run_ends = false;   // the key script or the lockstep driver ran out, or Alt+F4
    if (!local_keys_hook) memcpy(keys, keyboard, sizeof keys);
    else run_ends = !local_keys_hook(frame_count + 1, keys) || alt_f4(keys);
    if (!run_ends) {
        memcpy(key_state, keys, sizeof keys);
        step_frame();
        if (after_frame_hook) after_frame_hook();
        if (frame_overlay_hook) frame_overlay_hook();
        flip_screen();
        if (!give_up_asked) return true;
    }
    session_say_goodbye(GOODBYE_LEAVING);
    net.finished = true;
    last_end = NetEnd{-1, "", false};
    after_the_end();
    return !run_ends;
}

// Frames a guest or watcher runs before it has the shared state: its own Loading.
static bool local_pass() {
    if (scene == SCENE_LOADING) {
        memset(key_state, 0, sizeof key_state);
        step_frame();
        present(true);
    } else {
        present(false);
    }
    return true;
}

// How many new frames this pass runs: 0 waits. `held`: the host holds its
// set-up for guests still to come.
static int frames_to_run(bool& held) {
    held = false;
    int next = net.current + 1;
    if (!may_run_new_frame()) return 0;
    if (net.options.stop_after_frame > 0 && next > net.options.stop_after_frame) return 0;
    if (net.options.role == NET_WATCHER) {
        // a watcher runs only confirmed frames, catching up when far behind
        int ready = 0;
        while (ready < WATCHER_CATCH_UP && frame_keys_known(next + ready)) ready++;
        return net.options.paced && ready > 1 && net.current + 30 > session_host_frame_now() ? 1 : ready;
    }
    if (net.options.lockstep && net.current != net.confirmed) return 0;
    // a hosting bot's --wait-for: the shared game stays at the set-up's first
    // frame until its guests are in, so they all come in on the same frame
    // however long their way to the host takes; once, so a guest that leaves
    // later does not stop the game
    if (net.options.role == NET_HOST && scene != SCENE_LOADING && net.options.wait_for_guests > 0) {
        held = true;
        if (session_guests_joined() < net.options.wait_for_guests) return 0;
        held = false;
        net.options.wait_for_guests = 0;
    }
    if (next > net.confirmed + net.window) return 0;
    // unpaced, the host goes no faster than its slowest watcher either (paced, a
    // watcher keeps up or is put out when the keys it needs are gone)
    if (!net.options.paced && net.options.role == NET_HOST && next > session_slowest_watcher() + WATCHER_LAG) return 0;
    if (!net.options.paced || net.options.role == NET_HOST) return 1;
    // a guest keeps in step with the host: a little slower when ahead, a frame more when behind
    int ahead = net.current - session_host_frame_now();
    if (ahead > 2) return passes % 4 == 0 ? 0 : 1;
    // far behind, as a guest just let in is: catch up at once, so that its keys
    // are on their way before the others need them
    if (ahead < -3) return std::max(0, std::min({GUEST_CATCH_UP, -ahead, net.confirmed + net.window - net.current}));
    return 1;
}

static bool own_keys(int frame, const unsigned char* keyboard, uint16_t& keys) {
    keys = game_keys_of(keyboard);
    if (!local_keys_hook || net.own_slot < 0) return true;
    unsigned char script[256];
    if (!local_keys_hook(frame, script)) return false;
    keys = game_keys_of(script);
    return true;
}

static bool net_pass() {
    passes++;
    unsigned char keyboard[256];
    if (read_player_keys(keyboard) == -1 || alt_f4(keyboard)) {
        session_say_goodbye(GOODBYE_LEAVING);
        net.finished = true;
        after_the_end();
        return false;
    }
    session_pump();
    lan_answers_poll();
    if (!net.finished && !net.in_game) return net.options.from_scene ? scene_pass(keyboard) : local_pass();
    if (!net.finished && !frames_started) {
        if (net.options.from_scene && net_stage_hook) net_stage_hook(NET_STAGE_SHARED);
        start_frames(frame_count);
        frames_started = true;
    }
    if (!net.finished) {
        rerun_if_needed();
        confirm_frames();
    }
    int stop = net.options.stop_after_frame;
    if (!net.finished && stop > 0 && net.confirmed >= stop && session_others_done(stop)) {
        session_say_goodbye(GOODBYE_LEAVING);
        net.finished = true;
    }
    if (net.finished) return after_the_end();

    session_update_window();
    bool held = false;
    int run = frames_to_run(held);
    // a key tapped while the frames waited counts on the next frame run
    unsigned char with_taps[256];
    for (int k = 0; k < 256; k++) with_taps[k] = keyboard[k] | taps_in_waits[k];
    if (run == 0) memcpy(taps_in_waits, with_taps, sizeof taps_in_waits);
    else memset(taps_in_waits, 0, sizeof taps_in_waits);
    for (int k = 0; k < run && !net.finished; k++) {
        uint16_t keys = 0;
        if (!own_keys(net.current + 1, k == 0 ? with_taps : keyboard, keys)) {
            session_say_goodbye(GOODBYE_LEAVING);
            net.finished = true;
            break;
        }
        run_new_frame(keys, k == run - 1);
        confirm_frames();
    }
    session_send_inputs();
    int waiting_slot = NO_SLOT;
    if (run == 0 && !net.finished && net.current >= net.confirmed + net.window) waiting_slot = session_waiting_for_slot();
    net.waiting_for = waiting_slot == NO_SLOT ? "" : net_slot_name(waiting_slot);
    count_pass(run, waiting_slot, held);
    tell_long_wait(waiting_slot);
    if (net.finished) return after_the_end();
    present(run > 0);
    return true;
}

// ---- start and stop

bool net_start(const NetOptions& options, std::string& error) {
    net = NetCore{};   // nothing of an earlier game carries over
    net.options = options;
    if (!options.locator.empty() && options.coordinator.empty()) {
        error = NO_COORDINATOR_LINE;
        return false;
    }
    if (net.options.name.empty()) net.options.name = login_name();
    net.options.name = clean_player_name(net.options.name);
    if (options.role == NET_HOST && options.code.empty()) {
        if (!make_join_code(net.code)) {
            error = "no randomness for a join code";
            return false;
        }
    } else {
        net.code = options.code;
    }
    unsigned long long hash = 0;
    // an installed game has data.dat alone: read it as the game will
    switch_on_data_archive();
    std::vector<const char*> paths = data_set_paths();
    if (!hash_data_files(paths.data(), (int)paths.size(), hash)) {
        error = "no data set to play online with (data.dat or data/)";
        return false;
    }
    data_hash = hash;
    if (!options.record_path.empty()) {
        std::string why;
        net.record_file = open_new_version(options.record_path, record_target, record_temporary, why);
        if (!net.record_file) {
            error = "cannot write record '" + options.record_path + "' (" + why + ")";
            return false;
        }
        game_started_hook = put_record_in_place;
    }
    if (!session_start(error)) {
        close_record();
        return false;
    }
    std::string why;
    if (options.role == NET_HOST && !lan_answers_open(why))
        printf("velmora: games on this network will not see this one: UDP port %d (%s)\n", LAN_PORT, why.c_str());
    for (int s = 0; s < NET_SLOTS; s++) memset(&net.slots[s], 0, sizeof net.slots[s]);
    if (options.role == NET_HOST) {
        net.own_slot = HOST_SLOT;
        net.slots[HOST_SLOT].spans[0] = Span{1, MAX_FRAME};
        net.slots[HOST_SLOT].span_count = 1;
        snprintf(net.slots[HOST_SLOT].name, sizeof net.slots[HOST_SLOT].name, "%s", net.options.name.c_str());
        net.in_game = true;
        net.ever_in_game = true;
        start_online_state();
        if (options.from_scene) open_online_setup();
        net.record = online_record_head();
        if (net.record_file) fputs(net.record.c_str(), net.record_file);
        net.join_address = reachable_addresses(net.options.port);
        // the players need these two: the only place the code is ever written
        printf("velmora: hosting on UDP port %d; players join with: velmora --join %s --code %s\n", net.options.port,
               net.join_address.substr(0, net.join_address.find(' ')).c_str(), net.code.c_str());
        if (net.join_address.find(' ') != std::string::npos)
            printf("velmora: this machine's addresses: %s\n", net.join_address.c_str());
        fflush(stdout);
    } else if (!options.locator.empty()) {
        net.join_address = options.locator + "-" + written_code(options.code);
    } else {
        net.join_address = options.address + ":" + std::to_string(options.port);
    }
    frames_started = false;
    passes = 0;
    memset(keys_before, 0xff, sizeof keys_before);   // a key already down does not count
    stats = {};
    stats.waiting_slot = NO_SLOT;
    memset(taps_in_waits, 0, sizeof taps_in_waits);
    frame_pass_hook = net_pass;
    frame_overlay_hook = draw_online_view;
    return true;
}

void net_stop() {
    if (frame_pass_hook == net_pass) {
        if (!net.finished) session_say_goodbye(GOODBYE_LEAVING);
        net.finished = true;
        net.options.end_run_with_game = true;
        after_the_end();
    }
}

int net_exit_status() { return net.exit_status; }

// ---- from the online scene

bool net_start_from_scene(const NetOptions& chosen, std::string& error) {
    if (frame_pass_hook) {
        error = "an online game is already under way";
        return false;
    }
    NetOptions options = scene_net_options;
    options.role = chosen.role;
    options.address = chosen.address;
    options.port = chosen.port;
    options.code = chosen.code;
    options.locator = chosen.locator;
    options.name = chosen.name;
    options.record_path.clear();
    options.end_run_with_game = false;
    options.from_scene = true;
    last_end = NetEnd{-1, "", false};
    give_up_asked = false;
    if (!net_start(options, error)) {
        last_end = NetEnd{-1, "", false};
        return false;
    }
    if (net_stage_hook) net_stage_hook(NET_STAGE_STARTED);
    return true;
}

void net_give_up() {
    if (frame_pass_hook == net_pass && !net.in_game) give_up_asked = true;
}

bool net_under_way() { return frame_pass_hook == net_pass; }

NetEnd net_take_end() {
    NetEnd end = last_end;
    last_end = NetEnd{-1, "", false};
    return end;
}

bool hosting_lan_answer(LanAnswer& answer) {
    if (frame_pass_hook != net_pass || net.options.role != NET_HOST || net.finished) return false;
    snprintf(answer.name, sizeof answer.name, "%s", net.options.name.c_str());
    snprintf(answer.version, sizeof answer.version, "%s", VELMORA_VERSION);
    answer.port = net.options.port;
    answer.seats_free = std::max(0, NET_SLOTS - 1 - session_guests_joined());
    return true;
}

// ---- the screen

void net_tick_message() {
    if (net.message_frames > 0) net.message_frames--;
}

const char* net_slot_name(int slot) { return slot >= 0 && slot < NET_SLOTS ? net.slots[slot].name : ""; }

NetView net_view() {
    NetView v{};
    v.paused_by = "";
    bool active = frame_pass_hook == net_pass;
    v.online = active && net.in_game;
    v.joining = active && !net.in_game && scene != SCENE_LOADING;
    v.from_scene = active && net.options.from_scene;
    v.watching = v.online && net.options.role == NET_WATCHER;
    v.host = v.online && net.options.role == NET_HOST;
    v.join_address = v.host ? net.join_address.c_str() : "";
    // through a coordinator the code that finds the game; else the code alone
    v.join_code = !v.host ? "" : !net.game_code.empty() ? net.game_code.c_str() : net.code.c_str();
    v.waiting_for = v.online ? net.waiting_for : "";
    static std::string reach;
    reach = v.online ? session_reach_line() : "";
    v.reach = reach.c_str();
    v.message = net.message_frames > 0 ? net.message : -1;
    v.message_name = net.message_name;
    v.reason_shown = frame_pass_hook == reason_pass;
    if (v.online && scene == SCENE_PAUSE) {
        v.paused_by = net_slot_name(online_state.pause_owner >= 0 ? online_state.pause_owner : HOST_SLOT);
        v.host_may_resume = v.host && online_state.pause_owner != HOST_SLOT &&
                            online_state.pause_frames >= HOST_RESUMES_AFTER;
    }
    v.address = net.join_address.c_str();
    return v;
}
