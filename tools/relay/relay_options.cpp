// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/relay/relay_options.h"
#include <cerrno>
#include <cmath>
#include <cstdlib>

const char RELAY_USAGE[] =
    "usage: udp-relay --listen PORT --to HOST:PORT [--delay MS] [--jitter MS] [--loss PCT]\n"
    "                 [--duplicate PCT] [--reorder PCT] [--seed N] [--drop-after-ms MS]\n"
    "       udp-relay --help\n";

namespace {

bool parse_integer(const char* text, int64_t least, int64_t most, int64_t& value) {
    char* end;
    errno = 0;
    long long v = strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < least || v > most) return false;
    value = v;
    return true;
}

bool parse_percent(const char* text, double& value) {
    char* end;
    errno = 0;
    double v = strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(v) || v < 0 || v > 100) return false;
    value = v;
    return true;
}

// HOST:PORT, or [IPv6]:PORT
bool parse_target(const char* text, std::string& host, int& port) {
    std::string t = text;
    size_t colon = t.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = t.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    int64_t p;
    if (host.empty() || !parse_integer(t.c_str() + colon + 1, 1, 65535, p)) return false;
    port = (int)p;
    return true;
}

}  // namespace

bool parse_relay_options(int argc, char** argv, RelayOptions& options, std::string& error) {
    for (int i = 1; i < argc; i++) {
        std::string name = argv[i];
        if (name == "--help") {
            options.help = true;
            return true;
        }
        if (i + 1 >= argc) {
            error = name.rfind("--", 0) == 0 ? name + " needs a value" : "unknown argument " + name;
            return false;
        }
        const char* value = argv[++i];
        int64_t n = 0;
        bool ok = true;
        if (name == "--listen") {
            ok = parse_integer(value, 0, 65535, n);
            options.listen_port = (int)n;
        } else if (name == "--to") {
            ok = parse_target(value, options.to_host, options.to_port);
        } else if (name == "--delay") {
            ok = parse_integer(value, 0, 600000, n);
            options.delay_us = n * 1000;
        } else if (name == "--jitter") {
            ok = parse_integer(value, 0, 600000, n);
            options.jitter_us = n * 1000;
        } else if (name == "--drop-after-ms") {
            ok = parse_integer(value, 0, INT32_MAX, n);
            options.drop_after_us = n * 1000;
        } else if (name == "--loss") {
            ok = parse_percent(value, options.loss_pct);
        } else if (name == "--duplicate") {
            ok = parse_percent(value, options.duplicate_pct);
        } else if (name == "--reorder") {
            ok = parse_percent(value, options.reorder_pct);
        } else if (name == "--seed") {
            char* end;
            errno = 0;
            options.seed = strtoull(value, &end, 10);
            ok = errno == 0 && end != value && *end == '\0' && value[0] != '-';
        } else {
            error = "unknown argument " + name;
            return false;
        }
        if (!ok) {
            error = "bad value for " + name + ": " + value;
            return false;
        }
    }
    if (options.listen_port < 0 || options.to_host.empty()) {
        error = "--listen PORT and --to HOST:PORT are needed";
        return false;
    }
    return true;
}
