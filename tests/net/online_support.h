// SPDX-License-Identifier: GPL-3.0-or-later
// Machines of an online game for the tests: each a velmora-headless in a
// folder of its own, talking on loopback (through the test relay when a test
// wants a bad line), with traces, records and a log to look at afterwards.
#pragma once
#include <gtest/gtest.h>
#include "test_support.h"
#include "relay_support.h"
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct Machine {
    std::string label;   // "host", "guest1", "watcher" ...
    std::string dir;     // data, config.dat, save.dat and its files
    std::string trace, shown_trace, record, log;
    pid_t pid = -1;
};

// A fresh folder for one machine of test `test`, with the data set as an
// installed game has it: data.dat alone (linked, not copied).
Machine make_machine(const std::string& test, const std::string& label);
void link_data_archive(const std::string& dir);
// Starts the runner in the machine's folder with `args`; its trace, record
// and both output streams go to the machine's files.
void start_machine(Machine& m, const std::vector<std::string>& args, const std::vector<std::string>& env = {});
// The same with standard input from a pipe, for --lockstep lines: the pipe's
// writing end (a closed reader gives the writer an error, not a signal).
int start_fed_machine(Machine& m, const std::vector<std::string>& args);
// Waits for the machine to end by itself (its runs end at --frames or with
// the online game); its exit status, or -1 when it has not ended after
// `seconds` (a safety net only: nothing here waits for a set time).
int wait_machine(Machine& m, double seconds = 900);
// Waits until the machine's log holds `text`; false when the machine ended
// first or `seconds` passed.
bool wait_for_log(const Machine& m, const std::string& text, double seconds = 300);
// Waits until the machine's trace holds a line whose `field` is `value`.
bool wait_for_trace(const Machine& m, const std::string& field, int value, double seconds = 600);

// The lines of a file.
std::vector<std::string> lines_of(const std::string& path);
// A trace line without what each machine keeps for itself (its window mode
// and volumes), which the machines need not share.
std::string shared_fields(const std::string& line);
// Every line of `later` (a machine that joined, starting at some frame) is
// the line of `full` of the same frame, and `later` runs to `full`'s end
// (or stops anywhere before, when not `to_the_end`).
::testing::AssertionResult same_frames(const std::vector<std::string>& full, const std::vector<std::string>& later,
                                       bool to_the_end = true);

// A key script pressing each key on the frames that are multiples of its
// period, from `first` to `last`.
std::string periodic_keys(const std::vector<std::pair<std::string, int>>& periods, int first, int last);
// Writes `script` beside the machine's files and returns its path.
std::string keys_file(const Machine& m, const std::string& script);
