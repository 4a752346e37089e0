// SPDX-License-Identifier: GPL-3.0-or-later
// The coordinator's command line. Secrets never come from it: the relay's
// shared secret and Redis's password are read from files only root can read.
#pragma once
#include <cstdint>
#include <string>

struct CoordinatorOptions {
    int port = 7850;
    std::string bind;                 // empty: every address
    std::string redis_host;           // empty: the table lives in memory, for this coordinator alone
    int redis_port = 6379;
    std::string redis_password_file;  // empty: Redis asks for none
    std::string relay_host;           // empty: no relay is offered
    int relay_port = 3478;
    std::string relay_secret_file;    // default: $CREDENTIALS_DIRECTORY/relay-secret, else /etc/velmora-coordinator/relay-secret
    int credential_life = 86400;      // seconds a relay credential lasts: a relayed game cannot go on past it
    int max_games = 100000;
    int max_peers = 4095;
    bool verbose = false;
    bool help = false, version = false;
};

extern const char COORDINATOR_USAGE[];

// Reads the command line into `options`; false with `error` set when it is wrong.
bool parse_coordinator_options(int argc, char** argv, CoordinatorOptions& options, std::string& error);
