// SPDX-License-Identifier: GPL-3.0-or-later
// Recording keys as they are read, and feeding them back in a replay. The frame
// loop hands every frame's keys to keys_read_hook; pass k of the loop reads the
// keys of frame k, so both directions simply count the passes.
#include "shell/replay.h"
#include "shell/frame_loop.h"
#include "shell/game_state.h"
#include "platform/platform.h"
#include "shell/input.h"
#include "shell/shell_state.h"
#include "platform/file_system.h"
#include "platform/safe_file.h"
#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>

constexpr const char* DATA_FILES[2] = {"config.dat", "save.dat"};
constexpr size_t LARGEST_DATA_COPY = 4096;   // the game reads far less of either file
constexpr size_t LARGEST_START_STATE = 1 << 20;   // a shared state is far smaller

static int passes = 0;

// ---- the record file's lines

static std::string hex_of(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

static bool bytes_of_hex(const std::string& text, std::string& bytes, size_t most = LARGEST_DATA_COPY) {
    if (text.size() % 2 != 0 || text.size() > 2 * most) return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int value = 0;
        for (int k = 0; k < 2; k++) {
            char c = text[i + k];
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return false;
            value = value * 16 + digit;
        }
        bytes += (char)value;
    }
    return true;
}

static std::string data_file_line(const char* name, const DataFileCopy& copy) {
    return std::string("# ") + name + " " + (copy.present ? hex_of(copy.bytes) : "absent") + "\n";
}

// "# config.dat HEX" or "# config.dat absent"; an empty file is "# config.dat " with nothing after.
static bool parse_data_file_line(const std::string& value, DataFileCopy& copy) {
    copy.present = value != "absent";
    if (!copy.present) {
        copy.bytes.clear();
        return true;
    }
    return bytes_of_hex(value, copy.bytes);
}

static bool parse_end_frame(const std::string& value, int& frame) {
    if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos) return false;
    frame = atoi(value.c_str());
    return true;
}

// The first word of `value` as a whole number in [low, high]; `rest` gets what follows.
static bool leading_number(const std::string& value, int low, int high, int& number, std::string& rest) {
    size_t space = value.find(' ');
    std::string word = value.substr(0, space);
    rest = space == std::string::npos ? "" : value.substr(space + 1);
    if (!parse_end_frame(word, number)) return false;
    return number >= low && number <= high;
}

// "# start F HEX", "# join F SLOT NAME", "# depart F SLOT", "# keys SLOT F KEY..."
static bool parse_online_line(const std::string& word, const std::string& value, ReplayFile& replay) {
    std::string rest, more;
    int a = 0, b = 0;
    if (word == "start") {
        return leading_number(value, 1, SCRIPT_LAST_FRAME, replay.start_frame, rest) &&
               bytes_of_hex(rest, replay.start_state, LARGEST_START_STATE);
    }
    if (word == "join" || word == "depart") {
        if (!leading_number(value, 1, SCRIPT_LAST_FRAME, a, rest) || !leading_number(rest, 1, ONLINE_SLOTS - 1, b, more))
            return false;
        replay.events.push_back(OnlineEvent{word == "join" ? EVENT_JOIN : EVENT_DEPARTURE, a, b});
        return true;
    }
    // keys
    if (!leading_number(value, 0, ONLINE_SLOTS - 1, a, rest)) return false;
    KeyScriptLine entry;
    bool has_keys = false;
    std::string error;
    if (!parse_key_script_line(rest, 0, has_keys, entry, error) || !has_keys) return false;
    replay.slot_keys[a].push_back(entry);
    replay.online_last_frame = std::max(replay.online_last_frame, entry.last);
    return true;
}

// The first line of every record: a file that does not start with it is no record.
constexpr const char* RECORD_HEADER = "# Velmora record";
constexpr const char* RECORD_FIRST_LINE = "# Velmora record: the keys down in each frame; replay with --replay\n";

// A comment line of the record's head: "# word value".
static bool parse_record_comment(const std::string& line, ReplayFile& replay, std::string& error) {
    size_t space = line.find(' ', 2);
    std::string word = line.substr(2, space == std::string::npos ? std::string::npos : space - 2);
    std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
    bool ok = true;
    if (word == "version") replay.version = value;
    else if (word == "online") replay.online = true;
    else if (word == "start" || word == "join" || word == "depart" || word == "keys")
        ok = replay.online && parse_online_line(word, value, replay);
    else if (word == DATA_FILES[0]) ok = parse_data_file_line(value, replay.config);
    else if (word == DATA_FILES[1]) ok = parse_data_file_line(value, replay.save);
    else if (word == "end") {
        ok = parse_end_frame(value, replay.last_frame);
        if (ok && replay.last_frame > SCRIPT_LAST_FRAME) {
            error = "frame " + std::to_string(replay.last_frame) + " lies past " + std::to_string(SCRIPT_LAST_FRAME) +
                    ", the last a record may name (a day at 60 frames a second)";
            return false;
        }
        replay.closed = ok;
    }
    if (!ok) error = "bad " + quoted_from_file(word) + " line";
    return ok;
}

bool parse_replay(const std::string& text, ReplayFile& replay, std::string& error) {
    replay = ReplayFile{};
    if (text.compare(0, strlen(RECORD_HEADER), RECORD_HEADER) != 0 || text.find('\n') == std::string::npos) {
        error = std::string("not a Velmora record (it does not begin with the line '") + RECORD_HEADER + "...')";
        return false;
    }
    size_t at = 0;
    int keys_last_frame = 0;
    replay.keys.reserve((size_t)std::count(text.begin(), text.end(), '\n'));
    // what follows the last newline is a line the recording never finished
    for (int number = 1;; number++) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (replay.closed) {
            // nothing after the closing line is part of the run
            if (line.find_first_not_of(" \t\r") != std::string::npos) replay.lines_after_end++;
            continue;
        }
        std::string where = "line " + std::to_string(number) + ": ";
        if (line.rfind("# ", 0) == 0 && !parse_record_comment(line, replay, error)) {
            error = where + error;
            return false;
        }
        KeyScriptLine entry;
        bool has_keys;
        if (!parse_key_script_line(line, number, has_keys, entry, error)) return false;
        if (!has_keys) continue;
        keys_last_frame = std::max(keys_last_frame, entry.last);
        replay.keys.push_back(std::move(entry));
    }
    if (!replay.closed) replay.last_frame = std::max(keys_last_frame, replay.online_last_frame);
    return true;
}

bool load_replay(const std::string& path, ReplayFile& replay, std::string& error) {
    std::string text, reason;
    if (!read_script_file(path, "replay", text, error)) return false;
    if (!parse_replay(text, replay, reason)) {
        error = path + ": " + reason;
        return false;
    }
    return true;
}

std::string replay_version_warning(const ReplayFile& replay) {
    if (replay.version == VELMORA_VERSION) return "";
    std::string recorded = replay.version.empty() ? "an unknown version" : "version " + quoted_from_file(replay.version);
    return "this replay was recorded by " + recorded + " of the game, this is version " VELMORA_VERSION
           "; its frames may differ";
}

std::string replay_end_warning(const ReplayFile& replay) {
    if (replay.lines_after_end == 0) return "";
    return "what follows the closing line '# end " + std::to_string(replay.last_frame) +
           "' is not part of the run and is left out (" + std::to_string(replay.lines_after_end) +
           (replay.lines_after_end == 1 ? " line)" : " lines)");
}

void print_replay_warnings(const ReplayFile& replay, const char* program) {
    for (const std::string& warning : {replay_version_warning(replay), replay_end_warning(replay)})
        if (!warning.empty()) fprintf(stderr, "%s: %s\n", program, warning.c_str());
}

std::string path_from_here(const std::string& path) { return absolute_path(path); }

// ---- replay

static KeyScriptIndex replay_index;   // the keys down in each frame, walked once
static int replay_last_frame = 0;

static bool replay_frame_keys(unsigned char* keys) {
    passes++;
    if (passes > replay_last_frame) return false;   // the run ended here
    // the keyboard only ends the replay
    bool alt_f4 = (keys[KEY_LALT] || keys[KEY_RALT]) && keys[KEY_F4];
    keys_for_indexed_frame(replay_index, passes, keys);
    if (alt_f4) keys[KEY_LALT] = keys[KEY_F4] = 1;
    return true;
}

// The version whose records first took Esc as back in the menus and as resume
// in the pause; Enter and Space reach a record already folded into Z.
constexpr int KEY_RULE_VERSION[3] = {1, 1, 0};

bool made_with_old_key_rule(const std::string& version) {
    int parts[3], used = 0;
    // a version that is no a.b.c of ours is taken as this one's
    if (version.find_first_not_of("0123456789.") != std::string::npos ||
        sscanf(version.c_str(), "%6d.%6d.%6d%n", &parts[0], &parts[1], &parts[2], &used) != 3 ||
        used != (int)version.size())
        return false;
    for (int i = 0; i < 3; i++)
        if (parts[i] != KEY_RULE_VERSION[i]) return parts[i] < KEY_RULE_VERSION[i];
    return false;
}

void start_replay(ReplayFile& replay) {
    old_key_rule = made_with_old_key_rule(replay.version);
    keep_data_files_in_memory();
    const DataFileCopy* copies[2] = {&replay.config, &replay.save};
    for (int i = 0; i < 2; i++)
        set_file_in_memory(DATA_FILES[i], (const unsigned char*)copies[i]->bytes.data(),
                           copies[i]->present ? (int)copies[i]->bytes.size() : -1);
    index_key_script(std::move(replay.keys), replay_index);
    replay_last_frame = replay.last_frame;
    passes = 0;
    keys_read_hook = replay_frame_keys;
}

// ---- recording

// Until the game has started the record is written under a temporary name
// beside its place, so a run that never starts leaves an old record as it was.
static FILE* record_file = nullptr;
static std::string record_path;        // as the player named it, for messages
static std::string record_target;      // where it goes: the named file, through a link
static std::string record_temporary;   // "" once in place (or when written straight to a device)
static const char* record_program = "velmora";
static bool record_failed = false, record_reported = false;
static std::string record_why;

static bool write_record(const std::string& text) {
    if (!record_file || record_failed) return false;
    // flushed line by line, so a crash keeps every frame written so far
    if (fwrite(text.data(), 1, text.size(), record_file) != text.size() || fflush(record_file) != 0) {
        record_failed = true;
        record_why = strerror(errno);
        return false;
    }
    return true;
}

static void report_record_failure() {
    if (record_reported) return;
    record_reported = true;
    fprintf(stderr, "%s: %s: the record cannot be written further (%s)\n", record_program, record_path.c_str(),
            record_why.c_str());
}

static bool record_frame_keys(unsigned char* keys) {
    passes++;
    std::string line;
    for (int k = 0; k < 256; k++)
        if (keys[k]) line += " " + key_name_by_code(k);
    if (!line.empty() && !write_record(std::to_string(passes) + line + "\n")) report_record_failure();
    return true;
}

static DataFileCopy copy_of_data_file(const char* name) {
    DataFileCopy copy;
    unsigned char bytes[LARGEST_DATA_COPY];
    int got = read_small_file(name, bytes, sizeof bytes);
    copy.present = got >= 0;
    if (got > 0) copy.bytes.assign((const char*)bytes, (size_t)got);
    return copy;
}

static void put_record_in_place() {
    if (record_temporary.empty()) return;
    std::string why;
    if (!put_file_in_place(record_temporary, record_target, &why)) {
        fprintf(stderr, "%s: the record stays in %s: it cannot take the place of %s (%s)\n", record_program,
                record_temporary.c_str(), record_path.c_str(), why.c_str());
        record_path = record_temporary;
    }
    record_temporary.clear();
}

static void drop_record() {
    if (record_file) fclose(record_file);
    record_file = nullptr;
    if (!record_temporary.empty()) remove_file(record_temporary);
    record_temporary.clear();
}

bool start_recording(const std::string& path, const char* program, std::string& error) {
    record_program = program;
    record_path = path;
    record_failed = record_reported = false;
    record_temporary.clear();
    // a link the player names is written through: the record takes the place of its target
    std::string why;
    record_file = open_new_version(path, record_target, record_temporary, why);
    if (record_file) {
        write_record(RECORD_FIRST_LINE);
        write_record("# version " VELMORA_VERSION "\n");
        for (const char* name : DATA_FILES) write_record(data_file_line(name, copy_of_data_file(name)));
        why = record_why;
    }
    if (!record_file || record_failed) {
        error = "cannot write record '" + path + "' (" + why + ")";
        drop_record();
        return false;
    }
    passes = 0;
    keys_read_hook = record_frame_keys;
    game_started_hook = put_record_in_place;
    return true;
}

bool finish_recording() {
    if (!record_file) return true;
    // a game that never started leaves no record: the temporary file goes
    if (!record_temporary.empty()) {
        drop_record();
    } else {
        if (!write_record("# end " + std::to_string(frame_count) + "\n")) report_record_failure();
        if (fclose(record_file) != 0 && !record_failed) {
            record_failed = true;
            record_why = strerror(errno);
            report_record_failure();
        }
        record_file = nullptr;
    }
    keys_read_hook = nullptr;
    game_started_hook = nullptr;
    return !record_failed;
}

// ---- records of online games

std::string online_record_head() {
    std::string head = "# Velmora record of an online game: each machine's keys (# keys SLOT FRAME KEY...),\n"
                       "# the host's events and, on plain lines, the key state each frame took; replay with --replay\n"
                       "# version " VELMORA_VERSION "\n";
    for (const char* name : DATA_FILES) head += data_file_line(name, copy_of_data_file(name));
    return head + "# online\n";
}

std::string online_record_start(int frame, const unsigned char* state, size_t size) {
    return "# start " + std::to_string(frame) + " " + hex_of(std::string((const char*)state, size)) + "\n";
}

static std::string key_names(const unsigned char* key_table) {
    std::string names;
    for (int k = 0; k < 256; k++)
        if (key_table[k]) names += " " + key_name_by_code(k);
    return names;
}

std::string online_record_frame(int frame, const OnlineEvent* events, int event_count, const uint16_t* slot_keys,
                                const bool* slot_plays, const unsigned char* key_table) {
    std::string lines, f = std::to_string(frame);
    for (int i = 0; i < event_count; i++)
        lines += std::string(events[i].kind == EVENT_JOIN ? "# join " : "# depart ") + f + " " +
                 std::to_string(events[i].slot) + "\n";
    unsigned char table[256];
    for (int slot = 0; slot < ONLINE_SLOTS; slot++) {
        if (!slot_plays[slot] || slot_keys[slot] == 0) continue;
        key_table_of(slot_keys[slot], table);
        lines += "# keys " + std::to_string(slot) + " " + f + key_names(table) + "\n";
    }
    std::string taken = key_names(key_table);
    if (!taken.empty()) lines += f + taken + "\n";
    return lines;
}

std::string record_end_line(int frame) { return "# end " + std::to_string(frame) + "\n"; }

// ---- replaying a record of an online game

static ReplayFile online_replay;
static KeyScriptIndex slot_indexes[ONLINE_SLOTS];
static bool replay_in_shared_game = false;

// A machine that joined ran its own Loading before it had the shared state:
// so does its replay, without keys or trace, and then takes that state.
static bool online_replay_pass() {
    unsigned char raw[256];
    if (read_player_keys(raw) == -1) return false;
    if ((raw[KEY_LALT] || raw[KEY_RALT]) && raw[KEY_F4]) return false;
    if (!replay_in_shared_game) {
        memset(key_state, 0, sizeof key_state);
        step_frame();
        flip_screen();
        if (scene != SCENE_LOADING) {
            restore_game_state((const unsigned char*)online_replay.start_state.data());
            replay_in_shared_game = true;
        }
        return true;
    }
    int frame = frame_count + 1;
    if (frame > online_replay.last_frame) return false;
    FrameInput input{};
    unsigned char table[256];
    for (int slot = 0; slot < ONLINE_SLOTS; slot++) {
        keys_for_indexed_frame(slot_indexes[slot], frame, table);
        input.keys[slot] = game_keys_of(table);
    }
    for (const OnlineEvent& event : online_replay.events)
        if (event.frame == frame && input.event_count < MAX_FRAME_EVENTS) input.events[input.event_count++] = event;
    // once the host ended the game the record holds no more of it; what follows is offline
    if (online_game()) step_online_frame(input);
    else {
        key_table_of(input.keys[HOST_SLOT], key_state);
        step_frame();
    }
    if (after_frame_hook) after_frame_hook();
    flip_screen();
    return true;
}

bool run_is_recorded_or_replayed() {
    return record_file != nullptr || keys_read_hook == replay_frame_keys || frame_pass_hook == online_replay_pass;
}

bool start_online_replay(ReplayFile& replay, std::string& error) {
    if (replay.start_frame > 0 && replay.start_state.size() != game_state_size()) {
        error = "the record's starting state does not fit this version of the game";
        return false;
    }
    for (int slot = 0; slot < ONLINE_SLOTS; slot++) index_key_script(std::move(replay.slot_keys[slot]), slot_indexes[slot]);
    online_replay = replay;
    start_replay(replay);
    keys_read_hook = nullptr;
    replay_in_shared_game = replay.start_frame == 0;
    if (replay_in_shared_game) start_online_state();
    frame_pass_hook = online_replay_pass;
    return true;
}
