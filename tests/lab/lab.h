// SPDX-License-Identifier: GPL-3.0-or-later
// The namespace lab: home networks behind NAT routers, and a "public"
// network holding the relay, Redis and the coordinators, all in network
// namespaces of this run (nothing leaves the machine). Every home is one
// host, 192.168.1.2, behind a router, 192.168.1.1, that masquerades to its
// public address and lets nothing in that the home did not ask for:
//
//   HOME_CONE       the router keeps a host's port for every destination (Linux's masquerade)
//   HOME_SYMMETRIC  a new random port for every destination (masquerade fully-random)
//   HOME_CGNAT      a cone router behind the carrier's own cone NAT (100.64.N.0/24 between)
//
// Routers keep an empty nat chain `mapped` for a test's port-mapping
// responder to put its DNAT rules in.
//
// Home N's public address is 198.51.100.(10+N); the public services are at
// 198.51.100.1. Namespace names carry the test process's id; they are
// removed when the lab is torn down, and by a janitor process when the test
// dies first (killed at a timeout included). Needs root.
#pragma once
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

enum HomeKind { HOME_CONE, HOME_SYMMETRIC, HOME_CGNAT };

constexpr const char* LAB_SERVICES = "198.51.100.1";
constexpr const char* LAB_HOST = "192.168.1.2";
constexpr int LAB_RELAY_PORT = 3478;

struct LabHome {
    int kind;
    std::string host, router, carrier;   // namespace names (carrier: CGNAT only)
    std::string public_address;          // where the home's traffic comes from, as the public side sees it
};

struct Lab {
    std::string prefix;                  // of every namespace of this lab
    std::string dir;                     // scratch folder: logs, configuration
    std::string pub;                     // the public network's namespace
    std::vector<LabHome> homes;
    std::string relay_secret;            // once the relay runs
    std::vector<pid_t> services;
    pid_t janitor = -1;
    int janitor_pipe = -1;
};

// "" when this machine can hold the lab; otherwise why not, for a skip.
std::string lab_unavailable();
// Builds the public network and one home of each kind asked for; false with
// the reason in `error`.
bool lab_build(Lab& lab, const std::string& test, const std::vector<int>& homes, std::string& error);
// Ends every process in the lab's namespaces and removes them.
void lab_teardown(Lab& lab);

// A program inside namespace `ns`, both output streams to `log`; it dies with the test.
pid_t lab_start(const std::string& ns, const std::vector<std::string>& argv, const std::string& dir, const std::string& log);

// The relay (coturn, use-auth-secret, a secret of the lab's own in a file
// only root reads) on LAB_SERVICES:LAB_RELAY_PORT; false when it does not answer within 30 s.
bool lab_start_relay(Lab& lab, std::string& error);
// Redis on LAB_SERVICES:6379.
bool lab_start_redis(Lab& lab, std::string& error);
// A coordinator on LAB_SERVICES:`port` with `args`; its log is coordinator-PORT.log.
bool lab_start_coordinator(Lab& lab, int port, const std::vector<std::string>& args, std::string& error);

// A function run in a child process inside namespace `ns`, talking to the
// test by lines: what it writes to `out`, the test reads; what the test
// writes, it reads from `in`.
struct LabChild {
    pid_t pid = -1;
    int to_child = -1, from_child = -1;
    std::string unread;
};
LabChild lab_spawn(const std::string& ns, const std::function<void(FILE* in, FILE* out)>& body);
// The child's next line; "" when none comes within `seconds` (or it ended).
std::string lab_read_line(LabChild& child, double seconds);
void lab_write_line(LabChild& child, const std::string& line);
// Waits for the child to end (killing it after `seconds`); true when it ended by itself with status 0.
bool lab_finish(LabChild& child, double seconds);
