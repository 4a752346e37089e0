// SPDX-License-Identifier: GPL-3.0-or-later
// The relay's command line.
#pragma once
#include <cstdint>
#include <string>

struct RelayOptions {
    int listen_port = -1;
    std::string to_host;
    int to_port = 0;
    int64_t delay_us = 0;
    int64_t jitter_us = 0;
    double loss_pct = 0;
    double duplicate_pct = 0;
    double reorder_pct = 0;
    uint64_t seed = 1;
    int64_t drop_after_us = -1;   // -1: never silent
    bool help = false;            // --help: print the usage, relay nothing
};

extern const char RELAY_USAGE[];

// Reads the command line into `options`; false with `error` set when it is wrong.
bool parse_relay_options(int argc, char** argv, RelayOptions& options, std::string& error);
