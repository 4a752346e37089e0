// SPDX-License-Identifier: GPL-3.0-or-later
// Records of a run's keys and their replay. A record is a key script (the one
// velmora-headless --keys reads) headed by comment lines with the game's version
// and the data files as the run found them, and closed by "# end N", the run's
// last frame. Both programs share this.
#pragma once
#include <string>
#include <vector>
#include "tools/headless/key_script.h"
#include "shell/online_rules.h"

struct DataFileCopy {
    bool present = false;     // false: the file did not exist
    std::string bytes;
};

struct ReplayFile {
    std::string version;      // empty when the record names none
    DataFileCopy config, save;
    std::vector<KeyScriptLine> keys;
    int last_frame = 0;       // the closing line's frame, or the last complete key line's
    bool closed = false;      // it had its closing line
    int lines_after_end = 0;  // lines with something on them after the closing line, all left out
    // a record of an online game ("# online"): each machine's keys and the
    // host's events; a machine that joined also the shared state it started from
    bool online = false;
    std::vector<KeyScriptLine> slot_keys[ONLINE_SLOTS];
    std::vector<OnlineEvent> events;
    int start_frame = 0;      // 0: the game ran from frame 1 (the host's record)
    std::string start_state;
    int online_last_frame = 0; // the last frame a machine's keys name
};

// Reads a record's text; a last line without its newline is dropped (a record
// cut short), and nothing after the closing line is part of the run. False
// with a reason when the text does not begin with the record's first line or
// a complete line before the closing line is bad.
bool parse_replay(const std::string& text, ReplayFile& replay, std::string& error);
// Reads the file named `path` (a regular file within the bounds of a key
// script) and parses it; also the reason it cannot be read.
bool load_replay(const std::string& path, ReplayFile& replay, std::string& error);
// The warning a replay from another version earns; empty when none is due.
std::string replay_version_warning(const ReplayFile& replay);
// The note a replay with lines after its closing line earns; empty when none is due.
std::string replay_end_warning(const ReplayFile& replay);
// Both warnings, a line each on standard error under `program`'s name.
void print_replay_warnings(const ReplayFile& replay, const char* program);

// A record of `version` plays with the old key rule (Esc only pauses).
bool made_with_old_key_rule(const std::string& version);

// Starts playing `replay` back: the keys come from it alone (but for Alt+F4),
// the data files from its copies, nothing reaches the disk, and the run ends
// after its last frame. Call before the game starts; the keys are taken over.
void start_replay(ReplayFile& replay);

// Starts playing back the record of an online game (replay.online): every
// machine's keys and the host's events go through the online game's own rules.
// False with a reason when its starting state does not fit this game.
bool start_online_replay(ReplayFile& replay, std::string& error);

// Starts recording into `path` from the data files of the working folder:
// the record is written beside it under a temporary name and takes the place
// of `path` once the game has started (a device such as /dev/null is written
// straight). False with a one-line reason when it cannot be written; later
// failures are told once on standard error under `program`'s name.
bool start_recording(const std::string& path, const char* program, std::string& error);
// Writes the closing line once the run has ended, or drops the record of a
// game that never started; false when any write of the record failed.
bool finish_recording();

// Keys of this run are being recorded, or come from a record: the run must
// stay one that the record replays (no online game starts in it).
bool run_is_recorded_or_replayed();

// The absolute form of `path`, taken against the current folder (before --dir is entered).
std::string path_from_here(const std::string& path);

// ---- records of online games, written by net/ as frames are confirmed
// The head: the version, the data files as this machine found them, "# online".
std::string online_record_head();
// "# start FRAME HEX": the shared state after FRAME that a joining machine started from.
std::string online_record_start(int frame, const unsigned char* state, size_t size);
// One confirmed frame: its events, every playing machine's keys ("# keys SLOT
// FRAME KEY...") and the key state the frame took, as a key script line.
std::string online_record_frame(int frame, const OnlineEvent* events, int event_count, const uint16_t* slot_keys,
                                const bool* slot_plays, const unsigned char* key_table);
std::string record_end_line(int frame);
