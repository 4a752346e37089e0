// SPDX-License-Identifier: GPL-3.0-or-later
// The test relay (tools/relay/udp-relay) between a test's machines on
// loopback: started in front of a server port, it says where to send.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

struct RelayRun {
    pid_t pid = -1;           // -1: it did not start (see `log`)
    int port = 0;             // the machines send to 127.0.0.1:port
    int output = -1;          // its standard output, for the lines after "ready"
    std::string unread;       // output read past the last whole line
    std::string log;          // the file its standard error goes to
};

struct RelayCounts {
    bool reported = false;    // false: it did not end cleanly with its line of counts
    long forwarded = 0, dropped = 0, duplicated = 0, reordered = 0;
};

// Where the built relay is.
std::string relay_program();

// Empty when this process can bind a UDP socket on 127.0.0.1; otherwise why not.
std::string loopback_udp_unusable();

// Starts the relay in front of 127.0.0.1:`to_port` with `options` (like
// {"--delay", "50", "--loss", "2"}) and waits at most 30 s for its ready line.
RelayRun start_relay(int to_port, const std::vector<std::string>& options);

// The relay's next line of output ("blackout on", "silent"); "" when none
// comes within `seconds`.
std::string next_relay_line(RelayRun& relay, double seconds);

// Cuts the relay off, or brings it back, and waits until it says so: its
// line ("blackout on", "blackout off"), or "" when none came.
std::string toggle_relay_blackout(RelayRun& relay);

// Ends the relay with `signal_number` and reads its counts.
RelayCounts stop_relay(RelayRun& relay, int signal_number = 15);
