// SPDX-License-Identifier: GPL-3.0-or-later
// Online play: the room between the platform and the game. The frame loop
// hands each pass to net_pass, which runs the frames it may (its own keys at
// once, the others' predicted), goes back and runs them again when a real key
// differs from the prediction, and lets a frame reach files, music and traces
// only once every machine's keys for it are known. ENet stays inside net/.
#pragma once
#include <string>

constexpr int DEFAULT_PORT = 7849;
constexpr int PREDICTION_WINDOW = 10;   // frames a machine may run past the last confirmed one, at least
constexpr int MAX_WATCHERS = 8;

enum NetRole { NET_OFFLINE, NET_HOST, NET_GUEST, NET_WATCHER };

struct NetOptions {
    int role = NET_OFFLINE;
    std::string address;          // guest, watcher: the host's name or address
    int port = DEFAULT_PORT;
    std::string code;             // empty: the host makes one up
    // Crossing routers: the coordinator ("" none; the build's default until
    // --coordinator names one or none), and the game to find there for a
    // guest that typed a code (`locator` empty: joined by address).
    std::string coordinator;
    int coordinator_port = 0;
    bool coordinator_given = false;   // --coordinator was on the command line
    bool relay = true;                // false: --no-relay
    bool port_mapping = false;        // a host asks its router for its port (the window game's default)
    std::string locator;
    std::string name;             // empty: the login name
    bool paced = true;            // false: frames as fast as the slowest machine allows
    bool lockstep = false;        // each frame waits until the one before is confirmed
    int stop_after_frame = -1;    // the runner's --frames: end once this frame is confirmed
    std::string record_path;      // --record: the online record goes here as it is confirmed
    bool end_run_with_game = false;   // the runner: the run ends with the online game
    int wait_for_guests = 0;      // the runner's host: the set-up holds until this many guests have joined
    bool from_scene = false;      // started from the online scene: the loop comes back to it
};

// Splits "ADDRESS[:PORT]" (default port when none); false with a reason.
bool parse_net_address(const std::string& text, std::string& address, int& port, std::string& error);
// A join code as typed: 4 to 16 letters and digits, any case; false when it is not one.
bool parse_join_code(const std::string& text, std::string& code);
// What --join and --watch name: a game code (LLLLLL-PPPPPP-PPPPPP, found
// through the coordinator) or ADDRESS[:PORT]; false with a reason.
bool parse_join_target(const std::string& text, NetOptions& options, std::string& error);
// --coordinator NAME[:PORT] or none; false with a reason.
bool parse_coordinator_option(const std::string& text, NetOptions& options, std::string& error);
// Once the whole command line is read: the build's coordinator when none was
// named, and a game code only where a coordinator is; false with the one line
// that says how to name one. A game code carries its own code (no --code).
bool settle_coordinator(NetOptions& options, std::string& error);
// The coordinator, relay and port-mapping choices of `from` into `to` (the online scene's options).
inline void copy_crossing_options(const NetOptions& from, NetOptions& to) {
    to.coordinator = from.coordinator;
    to.coordinator_port = from.coordinator_port;
    to.coordinator_given = from.coordinator_given;
    to.relay = from.relay;
    to.port_mapping = from.port_mapping;
}
// A name as the others will see it: printable ASCII, at most 16 characters.
std::string clean_player_name(const std::string& text);
// The login name, for --name's default.
std::string login_name();

// False with a one-line reason when this build has no online play at all:
// both command lines refuse --host, --join and --watch with it, before
// anything is written.
bool online_play_built(std::string& why);

// Opens the port (host) or starts connecting (guest, watcher) and hooks the
// frame loop; the host prints its addresses and code. Call before game_main.
// False with a one-line reason.
bool net_start(const NetOptions& options, std::string& error);
// After game_main: says goodbye, lets the last packets go, closes (nothing
// when no online game is under way).
void net_stop();
// 0 when the online game ended normally for this machine; 1 when it was
// refused, lost the host before joining, or stopped on a desync.
int net_exit_status();

// ---- online play from inside the game: the online scene's doors

// What an online game started from the scene takes from the program: the
// runner's pacing, lockstep, --frames and --wait-for (the window game's
// defaults otherwise). The scene adds the role, address, port, code and name.
extern NetOptions scene_net_options;
// Whether a host asks its router to open its port is the player's choice,
// shown on the online scene. The window game keeps it in router.dat beside
// config.dat (a switch file: anything but a stored "off" is on);
// --no-port-mapping says no for one run, whatever the file says. The runner
// keeps nothing and asks only with --port-mapping.
extern bool port_mapping_kept;         // router.dat is read and written (the window game)
extern bool port_mapping_option_off;   // --no-port-mapping: the scene cannot switch it on
// Reads router.dat into scene_net_options.port_mapping (kept runs only).
void read_port_mapping_setting();
// The scene's switch: flips scene_net_options.port_mapping and stores it when
// kept; false (nothing changed) under --no-port-mapping.
bool toggle_port_mapping_setting();

// Starts hosting (the shared game opens in the free-battle set-up at once) or
// starts joining or watching (the scene goes on until the host lets this
// machine in); the loop goes online from its next pass and comes back to the
// scene when the online game ends, with every part of net/ as it was before.
// False with a one-line reason and nothing changed.
bool net_start_from_scene(const NetOptions& options, std::string& error);
// Esc while joining or watching, before the host has let this machine in.
void net_give_up();
// An online game (or a try to join one) is under way.
bool net_under_way();
// Why the last online game started from the scene ended or was refused,
// taken once: an online phrase (-1 none) and a line ("" none).
struct NetEnd {
    int phrase;
    std::string line;
    bool shared;   // the machine was in the shared game (which stopped the music)
};
NetEnd net_take_end();
// For the runner, about games started from the scene: NET_STAGE_STARTED as
// the loop goes online, NET_STAGE_SHARED when this machine's shared game
// begins (its frames are confirmed from then on), NET_STAGE_ENDED when the
// loop is back offline.
enum NetStage { NET_STAGE_STARTED, NET_STAGE_SHARED, NET_STAGE_ENDED };
extern void (*net_stage_hook)(int stage);

// For the off-screen runner: once for every frame of the shared game, in
// order, when it is confirmed. The runner keeps what it writes from
// after_frame_hook (called after every frame run, first or again).
extern void (*confirmed_frame_hook)(int frame);
// For the runner: the local keys of shared frame `frame` (a key script or a
// lockstep line) instead of the keyboard; false ends the run.
extern bool (*local_keys_hook)(int frame, unsigned char* keys);
// For tests: a frame on which this machine flips one bit of its own state
// (every time it runs that frame), as a fault would; 0 never. The bit is in
// the save data, the turn clock or the random generator.
enum NetTestFlipPart { FLIP_SAVE_DATA, FLIP_TURN_CLOCK, FLIP_RANDOM };
extern int net_test_flip_frame, net_test_flip_part;

// What the screen shows of the online game (net/online_view.cpp).
struct NetView {
    bool online;                  // in a shared game now
    bool joining;                 // a guest or watcher before its first shared frame
    bool watching;
    bool host;
    const char* join_address;     // the host's "ADDRESS:PORT" for its players, else ""
    const char* join_code;        // the host's code, else ""
    const char* waiting_for;      // a name when frames wait for that machine, else ""
    int message;                  // an online phrase (OnlinePhrase) to show, -1 none
    const char* message_name;     // the name in it
    const char* address;          // the host's address as joined, for a joiner
    bool from_scene;              // started from the online scene, which shows the joining itself
    const char* paused_by;        // in a paused match, the name of the machine that paused it
    bool host_may_resume;         // the host, in another machine's long pause: its Z resumes
    bool reason_shown;            // refused (or no answer): the reason waits for a key
    const char* reach;            // how the other machines are reached and their round trips ("" none)
};
NetView net_view();
// One frame of the message's time on the screen has passed.
void net_tick_message();
// The name of the machine in slot `slot`, "" when none.
const char* net_slot_name(int slot);

// The phrases the screen shows, cells of the `online` sheet.
enum OnlinePhrase {
    PHRASE_JOIN_AT, PHRASE_WITH_CODE, PHRASE_WAITING_FOR, PHRASE_HAS_JOINED, PHRASE_HAS_LEFT,
    PHRASE_HOST_LEFT, PHRASE_HOST_ENDED, PHRASE_DESYNC, PHRASE_JOINING, PHRASE_WATCHING,
    PHRASE_PAUSED_BY, PHRASE_HOST_MAY_RESUME,
    PHRASE_REFUSED_WRONG_CODE,   // then one a refusal reason, in RefuseReason's order
    PHRASE_NO_ANSWER = PHRASE_REFUSED_WRONG_CODE + 7, PHRASE_PUT_OUT, PHRASE_ON_TO_TITLE, PHRASE_COUNT
};
