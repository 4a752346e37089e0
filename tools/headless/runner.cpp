#include "tools/headless/headless.h"
#include "tools/headless/trace.h"
#include "shell/frame_loop.h"
#include "platform/data_paths.h"
#include "platform/run_files.h"
#include "platform/safe_file.h"
#include <cstdlib>
#include <unistd.h>

static const char* USAGE =
    "usage: velmora-headless [--dir DIR] [--keys FILE | --lockstep] [--frames N] [--trace FILE]\n"
    "                        [--shot N:FILE.png]... [--audio-out FILE.wav] [--close-at N]\n"
    "                        [--record FILE | --replay FILE]\n";

static bool parse_count(const char* text, int& value) {
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0 || v > 1000000000) return false;
    value = (int)v;
    return true;
}

bool parse_headless_arguments(int argc, char** argv, std::string& error) {
    headless = HeadlessConfig{};
    std::string dir, keys, trace, replay;
    bool have_keys = false, have_trace = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            error = "help";
            return false;
        }
        if (arg == "--lockstep") {
            headless.lockstep = true;
            continue;
        }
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
            int& target = arg == "--frames" ? headless.frames : headless.close_at;
            if (!parse_count(value, target)) {
                error = arg + " needs a whole number, not '" + value + "'";
                return false;
            }
        } else {   // --shot N:FILE
            std::string shot = value;
            size_t colon = shot.find(':');
            int frame = 0;
            if (colon == std::string::npos || colon + 1 == shot.size() ||
                !parse_count(shot.substr(0, colon).c_str(), frame) || frame < 1) {
                error = "--shot needs N:FILE.png, not '" + shot + "'";
                return false;
            }
            headless.shots.push_back({frame, shot.substr(colon + 1)});
        }
    }
    if (have_keys && headless.lockstep) {
        error = "--keys and --lockstep exclude each other";
        return false;
    }
    if (headless.replaying && (have_keys || headless.lockstep || !headless.record.empty())) {
        error = "--replay excludes --keys, --lockstep and --record";
        return false;
    }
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
        index_key_script(std::move(lines), headless.script);
        add_run_file(RUN_INPUT, "--keys", keys);
    }
    if (!dir.empty() && !check_dir_option(dir, error)) return false;
    if (have_trace && trace != "-") add_run_file(RUN_OUTPUT, "--trace", trace);
    for (auto& shot : headless.shots) add_run_file(RUN_OUTPUT, "--shot", shot.second);
    if (!headless.audio_out.empty()) add_run_file(RUN_OUTPUT, "--audio-out", headless.audio_out);
    if (!headless.record.empty()) add_run_file(RUN_OUTPUT, "--record", headless.record);
    char here[4096];
    std::string start = getcwd(here, sizeof here) ? here : ".";
    auto absolute = [&](std::string& path) {
        if (!path.empty() && path[0] != '/') path = start + "/" + path;
    };
    for (auto& shot : headless.shots) absolute(shot.second);
    absolute(headless.audio_out);
    if (trace != "-") absolute(trace);
    absolute(headless.record);
    headless.trace_path = trace;
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        error = "cannot enter --dir '" + dir + "'";
        return false;
    }
    return true;
}

bool open_headless_outputs(std::string& error) {
    // no output may land on a file the game keeps, on an input or on another output
    add_kept_files();
    if (!check_run_files(error)) return false;
    if (!headless.trace_path.empty()) {
        bool to_stdout = headless.trace_path == "-";
        headless.trace = to_stdout ? stdout : fopen(headless.trace_path.c_str(), "w");
        if (!headless.trace) {
            error = "cannot write trace '" + headless.trace_path + "'";
            return false;
        }
        if (to_stdout) headless.trace_path = "standard output";
    }
    if (!headless.replaying && !headless.record.empty() &&
        !start_recording(headless.record, "velmora-headless", error)) {
        if (headless.trace && headless.trace != stdout) fclose(headless.trace);
        headless.trace = nullptr;
        return false;
    }
    return true;
}

void output_failed(const std::string& path, const std::string& reason) {
    // the first failure is the one worth naming; the run ends at the next frame
    if (headless.exit_status != 0) return;
    fprintf(stderr, "velmora-headless: %s: %s\n", path.c_str(), reason.c_str());
    headless.exit_status = 1;
}

static void write_trace() {
    if (headless.exit_status != 0) return;
    std::string line = trace_line();
    line += '\n';
    bool written = fwrite(line.data(), 1, line.size(), headless.trace) == line.size();
    // flushed every frame: a lockstep driver reads it before answering
    if (fflush(headless.trace) != 0 || !written) output_failed(headless.trace_path, "cannot write the trace");
}

int run_headless() {
    after_frame_hook = headless.trace ? write_trace : nullptr;
    if (headless.replaying) {
        print_replay_warnings(headless.replay, "velmora-headless");
        start_replay(headless.replay);
    }
    int result = game_main();
    if (!finish_recording()) result = -1;
    after_frame_hook = nullptr;
    if (headless.trace && headless.trace != stdout && fclose(headless.trace) != 0)
        output_failed(headless.trace_path, "cannot write the trace");
    headless.trace = nullptr;
    if (headless.exit_status != 0) return headless.exit_status;
    return result == 0 ? 0 : 1;
}

const char* headless_usage() { return USAGE; }
