// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/headless/headless.h"
#include "tools/headless/trace.h"
#include "shell/assists.h"
#include "shell/input.h"
#include "shell/frame_loop.h"
#include "shell/shell_state.h"
#include "net/lan.h"
#include "platform/data_paths.h"
#include "platform/file_system.h"
#include "platform/run_files.h"
#include "platform/safe_file.h"
#include <cstdlib>
#include <cstring>

// Printed to standard output by main for --help or -h, through headless_usage.
static const char* USAGE =
    "usage: velmora-headless [--dir DIR] [--keys FILE | --lockstep] [--frames N] [--trace FILE]\n"
    "                        [--shot N:FILE.png]... [--shots-only] [--audio-out FILE.wav] [--close-at N]\n"
    "                        [--assists]\n"
    "                        [--record FILE | --replay FILE]\n"
    "                        [--host [PORT] | --join CODE|ADDRESS[:PORT] | --watch CODE|ADDRESS[:PORT]]\n"
    "                        [--code CODE] [--coordinator NAME[:PORT]|none] [--no-relay]\n"
    "                        [--port-mapping] [--name NAME] [--unpaced] [--shown-trace FILE]\n"
    "                        [--wait-for GUESTS] [--lan-query ADDRESS]... [--help] [--version]\n"
    "  --dir DIR               the folder with data, config.dat and save.dat (default: found as the game\n"
    "                          finds it, else the folder it was started from)\n"
    "  --keys FILE             a key script: lines 'F KEY...' or 'F1-F2 KEY...', keys ESC Z X C UP DOWN\n"
    "                          LEFT RIGHT LCTRL RCTRL LSHIFT RSHIFT LALT RALT F4 TAB O ENTER BACKSPACE\n"
    "                          or 0xNN; a line of one frame may also type a text in double quotes into\n"
    "                          an open field: 400 \"K7QZ2M\"\n"
    "  --lockstep              read the keys of each frame (and a quoted text) as one line of standard input\n"
    "  --frames N              stop after frame N\n"
    "  --trace FILE            write the game's state, one JSON line a frame ('-': standard output)\n"
    "  --shot N:FILE.png       write the picture of frame N (may be given again)\n"
    "  --shots-only            draw only the frames --shot asks for (not online): a long run is faster,\n"
    "                          its pictures, trace and sound the same\n"
    "  --audio-out FILE.wav    write the mixed sound, 48000 Hz stereo\n"
    "  --close-at N            the window counts as closed after frame N\n"
    "  --assists               draw with the assists on (piece counts, whose turn, refusals); TAB flips them\n"
    "  --record FILE           write this run's keys to FILE as a record\n"
    "  --replay FILE           play the record FILE back\n"
    "  --host [PORT]           open an online free battle on UDP PORT (default 7849; 0: any free port)\n"
    "  --join CODE             join the online game of that code (LLLLLL-PPPPPP-PPPPPP) through the coordinator\n"
    "  --join ADDRESS[:PORT]   join the online game at ADDRESS, with the host's --code\n"
    "  --watch CODE|ADDRESS[:PORT]  watch an online game without a seat, found as --join finds it\n"
    "  --code CODE             the join code the host printed (for --host: use this code instead)\n"
    "  --coordinator NAME[:PORT]|none  the coordinator that finds games by code (UDP port 7850 by default)\n"
    "  --no-relay              play only where the routers let the machines reach each other\n"
    "  --port-mapping          a host asks its router (NAT-PMP, UPnP) to open its port (off in the runner)\n"
    "  --name NAME             the name the other players see (default: your login name)\n"
    "  --unpaced               online, run as fast as the slowest machine allows, not 60 frames a second\n"
    "                          (also games started from the online scene)\n"
    "  --shown-trace FILE      online, write each frame as this machine first showed it\n"
    "  --wait-for GUESTS       host: hold the set-up's first frame until GUESTS guests have joined\n"
    "                          (also a game hosted from the online scene)\n"
    "  --lan-query ADDRESS     the online scene's list of games on the network queries ADDRESS (an IPv4\n"
    "                          broadcast address such as 127.255.255.255; may be given again); without\n"
    "                          it the runner sends no query\n"
    "  --help, --version       print this text, or the version, licence and credits, and end\n";

// Takes the whole string as a base-10 number from 0 to 1000000000: "12x" and "-1" are refused, and
// so is "" because end stays at text.
static bool parse_count(const char* text, int& value) {
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0 || v > 1000000000) return false;
    value = (int)v;
    return true;
}

// --host [PORT], --join and --watch ADDRESS[:PORT], --code, --name, --unpaced,
// --shown-trace, --wait-for
// Four decimal parts of 0-255 joined by dots, as inet_pton takes them, kept
// in network order (the first part in the lowest byte of memory).
static bool parse_dotted_ipv4(const std::string& text, uint32_t& address) {
    uint8_t bytes[4];
    size_t at = 0;
    for (int part = 0; part < 4; part++) {
        if (part > 0 && (at >= text.size() || text[at++] != '.')) return false;
        size_t start = at;
        unsigned value = 0;
        // The three-digit cap keeps value from growing without bound; "1234.0.0.0" then fails,
        // since '4' is not a dot.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 3)
            value = value * 10 + (unsigned)(text[at++] - '0');
        if (at == start || value > 255 || (at - start > 1 && text[start] == '0')) return false;
        bytes[part] = (uint8_t)value;
    }
    if (at != text.size()) return false;
    // Copying the bytes in their written order puts the first part at the lowest address, which is
    // network order.
    memcpy(&address, bytes, 4);
    return true;
}

// Handles the online options and moves `i` past any value it uses. Only one of --host, --join and
// --watch may be given, and online_play_built is asked first, so a build without online play
// refuses each of them.
static bool parse_online_argument(const std::string& arg, int argc, char** argv, int& i, std::string& error) {
    NetOptions& net = headless.net;
    if (arg == "--host" || arg == "--join" || arg == "--watch") {
        if (!online_play_built(error)) return false;
        if (headless.online) {
            error = "--host, --join and --watch exclude each other";
            return false;
        }
        headless.online = true;
        net.role = arg == "--host" ? NET_HOST : arg == "--join" ? NET_GUEST : NET_WATCHER;
        if (net.role == NET_HOST) {
            // the port is optional: a following whole number is it
            if (i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9') {
                std::string address;
                // parse_net_address checks the port and stores it in net.port; "0", meaning any
                // free port, is let through here and set below.
                if (!parse_net_address(std::string("localhost:") + argv[i + 1], address, net.port, error) &&
                    std::string(argv[i + 1]) != "0") {
                    error = "--host needs a port of 1 to 65535 (or 0 for any free port), not '" + std::string(argv[i + 1]) + "'";
                    return false;
                }
                if (std::string(argv[i + 1]) == "0") net.port = 0;
                i++;
            }
            return true;
        }
        // --join and --watch always need a value, which parse_join_target reads as a code or as an
        // address.
        if (i + 1 >= argc || argv[i + 1][0] == '\0') {
            error = arg + " needs a value";
            return false;
        }
        return parse_join_target(argv[++i], net, error);
    }
    if (arg == "--unpaced") {
        net.paced = false;
        return true;
    }
    if (arg == "--no-relay" || arg == "--port-mapping") {
        (arg == "--no-relay" ? net.relay : net.port_mapping) = arg == "--port-mapping";
        return true;
    }
    // Every option left takes one non-empty value.
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        error = arg + " needs a value";
        return false;
    }
    std::string value = argv[++i];
    // Each value option is matched by exactly one of the tests below; the value is checked and
    // stored for that option.
    if (arg == "--code" && !parse_join_code(value, net.code)) {
        error = "--code needs 4 to 16 letters and digits";
        return false;
    }
    if (arg == "--name") {
        if (value.empty()) {
            error = "--name needs a value";
            return false;
        }
        net.name = clean_player_name(value);
    }
    if (arg == "--shown-trace") headless.shown_trace_path = value;
    if (arg == "--coordinator" && !parse_coordinator_option(value, net, error)) return false;
    // Each --lan-query appends an address, so it may be given several times.
    if (arg == "--lan-query") {
        uint32_t ip = 0;
        if (!parse_dotted_ipv4(value, ip)) {
            error = "--lan-query needs an IPv4 address, not '" + value + "'";
            return false;
        }
        headless.lan_queries.push_back(ip);
    }
    // The value must be a whole number of guests from 1 to 3.
    if (arg == "--wait-for" && (!parse_count(value.c_str(), net.wait_for_guests) || net.wait_for_guests < 1 ||
                                net.wait_for_guests > 3)) {
        error = "--wait-for needs a number of guests from 1 to 3, not '" + value + "'";
        return false;
    }
    return true;
}

// The online options fit together: a guest and a watcher need the code, a
// replay is never online, and the options of a game started from the command
// line want a role (--unpaced, --wait-for, --coordinator and --no-relay also
// serve games started from the online scene).
static bool check_online_arguments(bool have_keys, std::string& error) {
    // Without a role, only the options that also serve games started from the online scene are
    // allowed, and the coordinator is still settled for them.
    NetOptions& net = headless.net;
    if (!headless.online) {
        if (!net.code.empty() || !net.name.empty() || !headless.shown_trace_path.empty()) {
            error = "--code, --name and --shown-trace need --host, --join or --watch";
            return false;
        }
        return settle_coordinator(net, error);
    }
    if (headless.replaying) {
        error = "--replay excludes --host, --join and --watch";
        return false;
    }
    if (net.role != NET_HOST && net.code.empty()) {
        error = "--join and --watch need the host's --code (or a game code)";
        return false;
    }
    if (!settle_coordinator(net, error)) return false;
    if (net.wait_for_guests > 0 && net.role != NET_HOST) {
        error = "--wait-for is for --host";
        return false;
    }
    if (net.role == NET_WATCHER && (have_keys || headless.lockstep)) {
        error = "--watch takes no keys (--keys, --lockstep)";
        return false;
    }
    net.lockstep = headless.lockstep;
    // --frames 0, the default, means no frame limit, which the net options write as -1.
    net.stop_after_frame = headless.frames > 0 ? headless.frames : -1;
    net.end_run_with_game = true;
    return true;
}

// Resets headless and the globals it touches, so each call starts fresh. It reads every argument,
// then checks how they fit together, then reads the inputs, registers the files, makes the output
// paths absolute and enters --dir last. "help" or "version" comes back through `error` with false,
// as main expects.
bool parse_headless_arguments(int argc, char** argv, std::string& error) {
    headless = HeadlessConfig{};
    assists_on = false;
    old_key_rule = false;   // a --replay of an older record sets it
    std::string dir, keys, trace, replay;
    bool have_keys = false, have_trace = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            error = arg == "--version" ? "version" : "help";
            return false;
        }
        if (arg == "--lockstep") {
            headless.lockstep = true;
            continue;
        }
        if (arg == "--shots-only") {
            headless.shots_only = true;
            continue;
        }
        if (arg == "--assists") {
            // drawn without them unless asked, so traces and pictures stay as they were
            assists_on = true;
            continue;
        }
        // The online options are handed over together with any values they take.
        if (arg == "--host" || arg == "--join" || arg == "--watch" || arg == "--code" || arg == "--name" ||
            arg == "--unpaced" || arg == "--shown-trace" || arg == "--wait-for" || arg == "--lan-query" ||
            arg == "--coordinator" || arg == "--no-relay" || arg == "--port-mapping") {
            if (!parse_online_argument(arg, argc, argv, i, error)) return false;
            continue;
        }
        // Every other option takes exactly one value; a name that is not listed is unknown.
        bool takes_value = arg == "--dir" || arg == "--keys" || arg == "--frames" || arg == "--trace" ||
                           arg == "--shot" || arg == "--audio-out" || arg == "--close-at" ||
                           arg == "--record" || arg == "--replay";
        if (!takes_value) {
            error = "unknown argument '" + arg + "'";
            return false;
        }
        // an empty value names nothing, as the window game also says
        if (i + 1 >= argc || argv[i + 1][0] == '\0') {
            error = arg + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        if (arg == "--dir") {
            dir = value;
            headless.dir_given = true;
        } else if (arg == "--keys") {
            keys = value;
            have_keys = true;
        } else if (arg == "--trace") {
            trace = value;
            have_trace = true;
        } else if (arg == "--record") {
            headless.record = value;
        } else if (arg == "--replay") {
            replay = value;
            headless.replaying = true;
        } else if (arg == "--audio-out") {
            headless.audio_out = value;
        } else if (arg == "--frames" || arg == "--close-at") {
            // `target` is the field that belongs to the option, so both share one parse and one
            // message.
            int& target = arg == "--frames" ? headless.frames : headless.close_at;
            if (!parse_count(value, target)) {
                error = arg + " needs a whole number, not '" + value + "'";
                return false;
            }
        } else {   // --shot N:FILE
            std::string shot = value;
            size_t colon = shot.find(':');
            int frame = 0;
            // The frame ends at the first colon, so the file name may hold colons: "120:out.png"
            // is frame 120 and the file out.png. A frame of 0 and an empty file name are refused.
            if (colon == std::string::npos || colon + 1 == shot.size() ||
                !parse_count(shot.substr(0, colon).c_str(), frame) || frame < 1) {
                error = "--shot needs N:FILE.png, not '" + shot + "'";
                return false;
            }
            headless.shots.push_back({frame, shot.substr(colon + 1)});
        }
    }
    // The cross-checks run only after the whole command line is read, so the order of options does
    // not matter.
    if (have_keys && headless.lockstep) {
        error = "--keys and --lockstep exclude each other";
        return false;
    }
    if (headless.replaying && (have_keys || headless.lockstep || !headless.record.empty())) {
        error = "--replay excludes --keys, --lockstep and --record";
        return false;
    }
    if (!check_online_arguments(have_keys, error)) return false;
    // Everything is checked before any output file is opened, so a bad
    // argument never empties a trace left from an earlier run.
    // Files named on the command line are taken from where the runner was started.
    clear_run_files();
    if (headless.replaying) {
        if (!load_replay(replay, headless.replay, error)) return false;
        add_run_file(RUN_INPUT, "--replay", replay);
    }
    if (have_keys) {
        // a FIFO or a device would block or never end: only a regular file is a script
        std::string text;
        if (!read_script_file(keys, "key script", text, error)) return false;
        std::vector<KeyScriptLine> lines;
        std::string reason;
        if (!parse_key_script(text, lines, reason)) {
            error = keys + ": " + reason;
            return false;
        }
        // The lines move into the index, which keeps them for the changes to point into.
        index_key_script(std::move(lines), headless.script);
        add_run_file(RUN_INPUT, "--keys", keys);
    }
    if (!dir.empty() && !check_dir_option(dir, error)) return false;
    // "-" is standard output, so it is not registered as a file.
    if (have_trace && trace != "-") add_run_file(RUN_OUTPUT, "--trace", trace);
    for (auto& shot : headless.shots) add_run_file(RUN_OUTPUT, "--shot", shot.second);
    if (!headless.audio_out.empty()) add_run_file(RUN_OUTPUT, "--audio-out", headless.audio_out);
    if (!headless.record.empty()) add_run_file(RUN_OUTPUT, "--record", headless.record);
    if (!headless.shown_trace_path.empty()) add_run_file(RUN_OUTPUT, "--shown-trace", headless.shown_trace_path);
    // Output paths are made absolute before enter_folder changes the current folder, so they stay
    // relative to where the runner was started; the inputs have already been read by then.
    auto absolute = [](std::string& path) { path = absolute_path(path); };
    for (auto& shot : headless.shots) absolute(shot.second);
    absolute(headless.audio_out);
    absolute(headless.shown_trace_path);
    if (trace != "-") absolute(trace);
    absolute(headless.record);
    headless.trace_path = trace;
    // Entered last, so every path above is resolved from the starting folder.
    if (!dir.empty() && !enter_folder(dir)) {
        error = "cannot enter --dir '" + dir + "'";
        return false;
    }
    return true;
}

// Opens the trace first, then starts the recording, then opens the shown trace. A record is only
// started here for an offline run without a replay; an online run passes its record path through
// the net options in run_headless.
bool open_headless_outputs(std::string& error) {
    // no output may land on a file the game keeps, on an input or on another output
    add_kept_files();
    if (!check_run_files(error)) return false;
    if (!headless.trace_path.empty()) {
        bool to_stdout = headless.trace_path == "-";
        headless.trace = to_stdout ? stdout : open_file_to_write(headless.trace_path);
        if (!headless.trace) {
            error = "cannot write trace '" + headless.trace_path + "'";
            return false;
        }
        // Later messages name "standard output" instead of "-".
        if (to_stdout) headless.trace_path = "standard output";
    }
    if (!headless.replaying && !headless.online && !headless.record.empty() &&
        !start_recording(headless.record, "velmora-headless", error)) {
        // The trace opened above is closed again when the recording cannot start, unless it is
        // standard output.
        if (headless.trace && headless.trace != stdout) fclose(headless.trace);
        headless.trace = nullptr;
        return false;
    }
    if (!headless.shown_trace_path.empty()) {
        headless.shown_trace = open_file_to_write(headless.shown_trace_path);
        if (!headless.shown_trace) {
            error = "cannot write trace '" + headless.shown_trace_path + "'";
            return false;
        }
    }
    return true;
}

// Only the first failure is printed, and exit_status becomes 1, which run_headless and run_online
// return.
void output_failed(const std::string& path, const std::string& reason) {
    // the first failure is the one worth naming; the run ends at the next frame
    if (headless.exit_status != 0) return;
    fprintf(stderr, "velmora-headless: %s: %s\n", path.c_str(), reason.c_str());
    headless.exit_status = 1;
}

int game_frame_count() { return frame_count; }

// One trace_line a frame, each followed by a newline. It writes nothing once a failure is
// recorded, so a broken output is reported once.
void write_offline_trace() {
    if (headless.exit_status != 0) return;
    std::string line = trace_line();
    line += '\n';
    bool written = fwrite(line.data(), 1, line.size(), headless.trace) == line.size();
    // flushed every frame: a lockstep driver reads it before answering
    if (fflush(headless.trace) != 0 || !written) output_failed(headless.trace_path, "cannot write the trace");
}

// An online run goes to run_online, with the record path carried in the net options. Offline, the
// runner's pacing, lockstep, frame limit, guest wait and crossing options are copied into
// scene_net_options, and runner_net_stage is hooked so a game started from the online scene
// switches the hooks. A replay is started before game_main, either offline or online.
int run_headless() {
    if (headless.online) {
        headless.net.record_path = headless.record;
        return run_online();
    }
    after_frame_hook = headless.trace ? write_offline_trace : nullptr;
    // an online game started from the online scene plays as the runner's options say
    scene_net_options.paced = headless.net.paced;
    scene_net_options.lockstep = headless.lockstep;
    // As in check_online_arguments, --frames 0 means no limit, written as -1.
    scene_net_options.stop_after_frame = headless.frames > 0 ? headless.frames : -1;
    scene_net_options.wait_for_guests = headless.net.wait_for_guests;
    copy_crossing_options(headless.net, scene_net_options);
    lan_query_addresses = headless.lan_queries;
    net_stage_hook = runner_net_stage;
    if (headless.replaying) {
        print_replay_warnings(headless.replay, "velmora-headless");
        std::string error;
        if (!headless.replay.online) start_replay(headless.replay);
        else if (!start_online_replay(headless.replay, error)) {
            fprintf(stderr, "velmora-headless: %s\n", error.c_str());
            return 1;
        }
    }
    int result = game_main();
    // Everything is unhooked after game_main, so a later run starts without the hooks of this one.
    net_stop();
    net_stage_hook = nullptr;
    // A recording that cannot be finished makes the run end with 1, unless an output failure
    // already set exit_status.
    if (!finish_recording()) result = -1;
    after_frame_hook = nullptr;
    // Standard output is never closed; a failed close of a file counts as a failed write.
    if (headless.trace && headless.trace != stdout && fclose(headless.trace) != 0)
        output_failed(headless.trace_path, "cannot write the trace");
    headless.trace = nullptr;
    // An output failure takes precedence; otherwise any non-zero result from game_main becomes 1.
    if (headless.exit_status != 0) return headless.exit_status;
    return result == 0 ? 0 : 1;
}

const char* headless_usage() { return USAGE; }
