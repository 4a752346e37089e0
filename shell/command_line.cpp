// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/command_line.h"
#include "shell/assists.h"
#include "net/lan.h"
#include "shell/frame_loop.h"
#include "shell/replay.h"
#include "platform/data_paths.h"
#include "platform/run_files.h"
#include "platform/run_options.h"
#include <cstdio>

// Printed whole by --help, and after the error line when parsing fails.
static const char* USAGE =
    "usage: velmora [--window | --fullscreen] [--sharp] [--dir DIR] [--record FILE | --replay FILE]\n"
    "               [--host [PORT] | --join CODE|ADDRESS[:PORT] | --watch CODE|ADDRESS[:PORT]] [--code CODE]\n"
    "               [--coordinator NAME[:PORT]|none] [--no-relay] [--no-port-mapping]\n"
    "               [--name NAME] [--help] [--version]\n"
    "  --window, --fullscreen  play in a window or full screen this time (Options keeps its setting)\n"
    "  --sharp                 grow the picture by whole multiples only, for crisp pixels\n"
    "  --dir DIR               the folder with data, config.dat and save.dat\n"
    "  --record FILE           write this run's keys to FILE\n"
    "  --replay FILE           show the run recorded in FILE; your own files stay untouched\n"
    "  --host [PORT]           open an online free battle on UDP PORT (default 7849); prints the join code\n"
    "  --join CODE             join the online game of that code (LLLLLL-PPPPPP-PPPPPP) through the coordinator\n"
    "  --join ADDRESS[:PORT]   join the online game at ADDRESS, with the host's --code\n"
    "  --watch CODE|ADDRESS[:PORT]  watch an online game without a seat, found as --join finds it\n"
    "  --code CODE             the join code the host printed (for --host: use this code instead)\n"
    "  --coordinator NAME[:PORT]|none  the coordinator that finds games by code (UDP port 7850 by default)\n"
    "  --no-relay              play only where the routers let the machines reach each other\n"
    "  --no-port-mapping       a host does not ask its router (NAT-PMP, UPnP) to open its port\n"
    "  --name NAME             the name the other players see (default: your login name)\n"
    "  --help, --version       print this text, or the version, licence and credits, and end\n";

const char* velmora_usage() { return USAGE; }

// When credits_file finds nothing, the text says where the file ships instead.
std::string version_text(const char* program) {
    std::string credits = credits_file();
    if (credits.empty()) credits = "CREDITS, shipped with the game (installed as PREFIX/share/doc/velmora/CREDITS)";
    return std::string(program) + " " VELMORA_VERSION "\n"
           "Copyright (C) 2026 the Velmora team\n"
           "License GPLv3+: GNU GPL version 3 or later <https://www.gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n"
           "The libraries and fonts it is built with, and their licences: " + credits + "\n";
}

// Starts from a default CommandLine on each call, so nothing carries over. Options are read left
// to right, and a value is the next argument whatever it starts with, so --dir --sharp names a
// folder "--sharp". Checks that span several options run after the loop, so their order on the
// line does not matter.
bool parse_command_line(int argc, char** argv, CommandLine& line, std::string& error) {
    line = CommandLine{};
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") line.help = true;
        else if (arg == "--version") line.version = true;
        else if (arg == "--sharp") line.sharp = true;
        else if (arg == "--window" || arg == "--fullscreen") {
            // 1 means a window, 0 full screen. A negative window_mode means neither was given, so
            // repeating the same option is accepted and only the pair is refused.
            int mode = arg == "--window" ? 1 : 0;
            if (line.window_mode >= 0 && line.window_mode != mode) {
                error = "--window and --fullscreen exclude each other";
                return false;
            }
            line.window_mode = mode;
        } else if (arg == "--host" || arg == "--join" || arg == "--watch") {
            if (line.net.role != NET_OFFLINE) {
                error = "--host, --join and --watch exclude each other";
                return false;
            }
            line.net.role = arg == "--host" ? NET_HOST : arg == "--join" ? NET_GUEST : NET_WATCHER;
            // Only --host has an optional value: the next argument is its port when it starts with
            // a digit. So --host --name x hosts without setting a port.
            bool port_follows = i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9';
            if (line.net.role == NET_HOST && !port_follows) continue;
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = arg + " needs a value";
                return false;
            }
            std::string value = argv[++i], address;
            if (line.net.role == NET_HOST && value == "0") {
                line.net.port = 0;   // any free port, told when hosting starts
                continue;
            }
            if (line.net.role == NET_HOST) {
                // The address parser checks the port with a fixed host name: --host 7000 parses
                // localhost:7000, and only the port is kept.
                if (!parse_net_address("localhost:" + value, address, line.net.port, error)) return false;
            } else if (!parse_join_target(value, line.net, error)) {
                return false;
            }
        } else if (arg == "--no-relay") {
            line.net.relay = false;
        } else if (arg == "--no-port-mapping") {
            line.port_mapping_off = true;
        } else if (arg == "--coordinator") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = arg + " needs a value";
                return false;
            }
            if (!parse_coordinator_option(argv[++i], line.net, error)) return false;
        } else if (arg == "--code" || arg == "--name") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = arg + " needs a value";
                return false;
            }
            std::string value = argv[++i];
            // The name is cleaned. The code must pass parse_join_code, and any refusal gives the
            // message below.
            if (arg == "--name") line.net.name = clean_player_name(value);
            else if (!parse_join_code(value, line.net.code)) {
                error = "--code needs 4 to 16 letters and digits";
                return false;
            }
        } else if (arg == "--dir" || arg == "--record" || arg == "--replay") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = arg + " needs a value";
                return false;
            }
            // A later --dir, --record or --replay replaces an earlier one of the same name.
            std::string& target = arg == "--dir" ? line.dir : arg == "--record" ? line.record : line.replay;
            target = argv[++i];
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    if (!line.record.empty() && !line.replay.empty()) {
        error = "--record and --replay exclude each other";
        return false;
    }
    bool online = line.net.role != NET_OFFLINE;
    if (online && !line.replay.empty()) {
        error = "--replay excludes --host, --join and --watch";
        return false;
    }
    // An offline run has no use for --code or --name, so either one without a role is an error
    // rather than being ignored.
    if (!online && (!line.net.code.empty() || !line.net.name.empty())) {
        error = "--code and --name need --host, --join or --watch";
        return false;
    }
    // Checked after the loop, so --code may come before or after --join.
    if ((line.net.role == NET_GUEST || line.net.role == NET_WATCHER) && line.net.code.empty()) {
        error = "--join and --watch need the host's --code (or a game code)";
        return false;
    }
    // (--coordinator, --no-relay and --no-port-mapping also serve games started
    // from the online scene; router.dat may yet say no to the port mapping)
    line.net.port_mapping = !line.port_mapping_off;
    // When everything else has passed, the coordinator settings decide the result last.
    return settle_coordinator(line.net, error);
}

// Set when the run plays online from the command line.
static bool online_from_command_line = false;

// Exit statuses: 0 after --help or --version; 2 for a bad line, a missing online build or an
// unusable file; 1 when the folders cannot be entered or the network does not start. A false
// return means the game must not run, and status holds the exit code.
bool velmora_prepare(int argc, char** argv, int& status) {
    online_from_command_line = false;
    CommandLine line;
    std::string error;
    if (!parse_command_line(argc, argv, line, error)) {
        fprintf(stderr, "velmora: %s\n%s", error.c_str(), USAGE);
        // The comma sets status and returns false in one statement.
        return status = 2, false;
    }
    // --help wins over --version when both are given.
    if (line.help) {
        fputs(USAGE, stdout);
        return status = 0, false;
    }
    if (line.version) {
        fputs(version_text("velmora").c_str(), stdout);
        return status = 0, false;
    }
    if (line.net.role != NET_OFFLINE && !online_play_built(error)) {
        fprintf(stderr, "velmora: %s\n", error.c_str());
        return status = 2, false;
    }
    // files named here are taken from where the game was started, before --dir
    clear_run_files();
    ReplayFile replay;
    // The replay is loaded in full now, and one that cannot be read ends the run before any folder
    // is entered.
    if (!line.replay.empty()) {
        if (!load_replay(line.replay, replay, error)) {
            fprintf(stderr, "velmora: %s\n", error.c_str());
            return status = 2, false;
        }
        add_run_file(RUN_INPUT, "--replay", line.replay);
    }
    // The record path is resolved against the start folder now. Later it is passed to
    // start_recording or to net_start.
    std::string record = path_from_here(line.record);
    if (!record.empty()) add_run_file(RUN_OUTPUT, "--record", line.record);
    // An absent --dir skips this check. A bad folder gives status 2.
    if (!line.dir.empty() && !check_dir_option(line.dir, error)) {
        fprintf(stderr, "velmora: %s\n", error.c_str());
        return status = 2, false;
    }
    // the data folder and the folder of config.dat and save.dat: --dir, the
    // start folder when it holds a data set, else the installed data and the
    // player's data folder
    std::string problem;
    if (!enter_file_folders(line.dir.empty() ? nullptr : line.dir.c_str(), true, problem)) {
        fprintf(stderr, "velmora: %s\n", problem.c_str());
        return status = 1, false;
    }
    // no output may land on a file the game keeps or reads
    add_kept_files();
    // Runs after add_kept_files and after every add_run_file call, so it sees all of them.
    if (!check_run_files(error)) {
        fprintf(stderr, "velmora: %s\n", error.c_str());
        return status = 2, false;
    }
    // the assists switch is the player's own: read before a replay keeps its files in memory
    assists_kept = true;
    read_assists();
    run_options.window_mode = line.window_mode;
    run_options.sharp = line.sharp;
    copy_crossing_options(line.net, scene_net_options);
    // so is the router's port: a host asks for it unless the player said no
    port_mapping_kept = true;
    port_mapping_option_off = line.port_mapping_off;
    read_port_mapping_setting();
    // line.net takes the value now held in scene_net_options, which may differ from the one set at
    // the end of parsing.
    line.net.port_mapping = scene_net_options.port_mapping;
    if (line.net.role != NET_OFFLINE) {
        // online, the record is written as frames are confirmed
        line.net.record_path = record;
        // On failure the status is 1, not 2: the line was valid, but the network could not start.
        if (!net_start(line.net, error)) {
            fprintf(stderr, "velmora: %s\n", error.c_str());
            return status = 1, false;
        }
        online_from_command_line = true;
        // Returns before the replay and record branches and without setting lan_query_networks;
        // the record path has gone to the network instead.
        return true;
    }
    if (!line.replay.empty()) {
        print_replay_warnings(replay, "velmora");
        // An online replay can fail to start, which ends the run with status 2; an offline one
        // cannot fail here.
        if (!replay.online) start_replay(replay);
        else if (!start_online_replay(replay, error)) {
            fprintf(stderr, "velmora: %s\n", error.c_str());
            return status = 2, false;
        }
    } else if (!record.empty() && !start_recording(record, "velmora", error)) {
        fprintf(stderr, "velmora: %s\n", error.c_str());
        return status = 2, false;
    }
    // the online scene looks for games on the networks of this machine
    lan_query_networks = true;
    return true;
}

int velmora_after_game(int result) {
    // A command-line online run reports the game's own nonzero result first, and otherwise the
    // network's exit status. Its recording is not finished here.
    if (online_from_command_line) {
        net_stop();
        return result != 0 ? result : net_exit_status();
    }
    // an online game started from the online scene ends with the window too
    net_stop();
    // A recording that cannot be finished turns any result into 1.
    if (!finish_recording()) return 1;
    return result;
}

int velmora_main(int argc, char** argv) {
    int status = 0;
    // The game runs only when preparation returns true; otherwise status is the exit code.
    if (!velmora_prepare(argc, argv, status)) return status;
    return velmora_after_game(game_main());
}
