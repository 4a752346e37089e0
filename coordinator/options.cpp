// SPDX-License-Identifier: GPL-3.0-or-later
#include "coordinator/options.h"
#include <cerrno>
#include <cstdlib>

const char COORDINATOR_USAGE[] =
    "usage: velmora-coordinator [--port PORT] [--bind ADDRESS] [--max-games N] [--max-peers N]\n"
    "                           [--redis HOST[:PORT]] [--redis-password-file FILE]\n"
    "                           [--relay HOST[:PORT]] [--relay-secret-file FILE] [--relay-credential-life SECONDS]\n"
    "                           [--verbose] [--help] [--version]\n"
    "\n"
    "Hands out the codes Velmora's players join each other's games with, tells host and guest\n"
    "where to find each other, and issues short-lived credentials for a TURN relay (coturn with\n"
    "use-auth-secret) where they cannot. UDP port 7850 by default.\n"
    "\n"
    "  --port PORT                     UDP port to listen on (default 7850)\n"
    "  --bind ADDRESS                  listen on this IPv4 address only (default: every address)\n"
    "  --max-games N                   games held at once (default 100000)\n"
    "  --max-peers N                   machines connected at once, at most 4095 (default 4095)\n"
    "  --redis HOST[:PORT]             share the table of games with the other coordinators that use this\n"
    "                                  Redis server (default: a table in memory, for this coordinator alone)\n"
    "  --redis-password-file FILE      Redis's password, from a file only root may read\n"
    "  --relay HOST[:PORT]             the TURN relay players are sent to (port 3478 by default)\n"
    "  --relay-secret-file FILE        the relay's shared secret, from a file only root may read (default\n"
    "                                  $CREDENTIALS_DIRECTORY/relay-secret, else /etc/velmora-coordinator/relay-secret)\n"
    "  --relay-credential-life SECONDS how long a relay credential lasts, 5 to 86400 (default 86400)\n"
    "  --verbose                       one line for every game listed and every join, with addresses\n"
    "  --help, --version               this text; the version\n";

namespace {

// Accepts only a whole base-10 number from least to most: empty text, trailing characters ("80x")
// or a value out of range or beyond long (errno set) give false and leave value untouched.
bool parse_integer(const char* text, long least, long most, int& value) {
    char* end;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < least || v > most) return false;
    value = (int)v;
    return true;
}

// HOST or HOST:PORT
bool parse_place(const char* text, std::string& host, int& port) {
    std::string t = text;
    // Splits at the last colon: "host:3479" gives host "host" and port 3479; with no colon the
    // whole text is the host and the port keeps its default; ":80" fails on the empty host and
    // "host:" on the empty port.
    size_t colon = t.rfind(':');
    host = t.substr(0, colon);
    if (host.empty()) return false;
    return colon == std::string::npos || parse_integer(t.c_str() + colon + 1, 1, 65535, port);
}

}  // namespace

bool parse_coordinator_options(int argc, char** argv, CoordinatorOptions& o, std::string& error) {
    for (int i = 1; i < argc; i++) {
        std::string name = argv[i];
        // These three take no value and may be given more than once.
        if (name == "--help" || name == "--version" || name == "--verbose") {
            (name == "--help" ? o.help : name == "--version" ? o.version : o.verbose) = true;
            continue;
        }
        // A bare word or a single-dash option such as "-v" is refused.
        if (name.rfind("--", 0) != 0) {
            error = "unknown argument " + name;
            return false;
        }
        // Every other option consumes the next argument, which must exist and be non-empty; ++i
        // below skips it so it is not read as an option.
        if (i + 1 >= argc || !argv[i + 1][0]) {
            error = name + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        bool ok = true;
        // --port accepts 0, unlike the ports in --redis and --relay, which must be 1 to 65535.
        if (name == "--port") ok = parse_integer(value, 0, 65535, o.port);
        else if (name == "--bind") o.bind = value;
        else if (name == "--max-games") ok = parse_integer(value, 1, 10000000, o.max_games);
        else if (name == "--max-peers") ok = parse_integer(value, 2, 4095, o.max_peers);
        else if (name == "--redis") ok = parse_place(value, o.redis_host, o.redis_port);
        else if (name == "--redis-password-file") o.redis_password_file = value;
        else if (name == "--relay") ok = parse_place(value, o.relay_host, o.relay_port);
        else if (name == "--relay-secret-file") o.relay_secret_file = value;
        else if (name == "--relay-credential-life") ok = parse_integer(value, 5, 86400, o.credential_life);
        else {
            error = "unknown argument " + name;
            return false;
        }
        if (!ok) {
            error = "bad value for " + name + ": " + value;
            return false;
        }
    }
    // Fills the default path even when no relay is given; main reads the file only when a relay
    // host is set. The Redis password file gets no default.
    if (o.relay_secret_file.empty()) {
        const char* credentials = getenv("CREDENTIALS_DIRECTORY");
        o.relay_secret_file = credentials && *credentials ? std::string(credentials) + "/relay-secret"
                                                          : "/etc/velmora-coordinator/relay-secret";
    }
    return true;
}
