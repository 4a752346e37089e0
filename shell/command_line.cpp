#include "shell/command_line.h"
#include "shell/frame_loop.h"
#include "shell/replay.h"
#include "platform/data_paths.h"
#include "platform/run_files.h"
#include "platform/run_options.h"
#include <cstdio>

static const char* USAGE =
    "usage: velmora [--window | --fullscreen] [--sharp] [--dir DIR] [--record FILE | --replay FILE]\n"
    "               [--help] [--version]\n"
    "  --window, --fullscreen  play in a window or full screen this time (Options keeps its setting)\n"
    "  --sharp                 grow the picture by whole multiples only, for crisp pixels\n"
    "  --dir DIR               the folder with data, config.dat and save.dat\n"
    "  --record FILE           write this run's keys to FILE\n"
    "  --replay FILE           show the run recorded in FILE; your own files stay untouched\n"
    "  --help, --version       print this text or the version and end\n";

const char* velmora_usage() { return USAGE; }

bool parse_command_line(int argc, char** argv, CommandLine& line, std::string& error) {
    line = CommandLine{};
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") line.help = true;
        else if (arg == "--version") line.version = true;
        else if (arg == "--sharp") line.sharp = true;
        else if (arg == "--window" || arg == "--fullscreen") {
            int mode = arg == "--window" ? 1 : 0;
            if (line.window_mode >= 0 && line.window_mode != mode) {
                error = "--window and --fullscreen exclude each other";
                return false;
            }
            line.window_mode = mode;
        } else if (arg == "--dir" || arg == "--record" || arg == "--replay") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = arg + " needs a value";
                return false;
            }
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
    return true;
}

int velmora_main(int argc, char** argv) {
    CommandLine line;
    std::string error;
    if (!parse_command_line(argc, argv, line, error)) {
        fprintf(stderr, "velmora: %s\n%s", error.c_str(), USAGE);
        return 2;
    }
    if (line.help) {
        fputs(USAGE, stdout);
        return 0;
    }
    if (line.version) {
        puts("velmora " VELMORA_VERSION);
        return 0;
    }
    // files named here are taken from where the game was started, before --dir
    clear_run_files();
    ReplayFile replay;
    if (!line.replay.empty()) {
        if (!load_replay(line.replay, replay, error)) {
            fprintf(stderr, "velmora: %s\n", error.c_str());
            return 2;
        }
        add_run_file(RUN_INPUT, "--replay", line.replay);
    }
    std::string record = path_from_here(line.record);
    if (!record.empty()) add_run_file(RUN_OUTPUT, "--record", line.record);
    if (!line.dir.empty() && !check_dir_option(line.dir, error)) {
        fprintf(stderr, "velmora: %s\n", error.c_str());
        return 2;
    }
    // the data folder and the folder of config.dat and save.dat: --dir, the
    // start folder when it holds a data set, else the installed data and the
    // player's data folder
    std::string problem;
    if (!enter_file_folders(line.dir.empty() ? nullptr : line.dir.c_str(), true, problem)) {
        fprintf(stderr, "velmora: %s\n", problem.c_str());
        return 1;
    }
    // no output may land on a file the game keeps or reads
    add_kept_files();
    if (!check_run_files(error)) {
        fprintf(stderr, "velmora: %s\n", error.c_str());
        return 2;
    }
    run_options.window_mode = line.window_mode;
    run_options.sharp = line.sharp;
    if (!line.replay.empty()) {
        print_replay_warnings(replay, "velmora");
        start_replay(replay);
    } else if (!record.empty() && !start_recording(record, "velmora", error)) {
        fprintf(stderr, "velmora: %s\n", error.c_str());
        return 2;
    }
    int result = game_main();
    if (!finish_recording()) return 1;
    return result;
}
