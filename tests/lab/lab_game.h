// SPDX-License-Identifier: GPL-3.0-or-later
// Whole games in the lab: what the lab's tests and benchmarks read of a host.
#pragma once
#include "net/online_support.h"
#include <string>

// The code the host printed for players anywhere; "" when none came within a minute.
inline std::string code_of(const Machine& host) {
    const std::string lead = "players anywhere join with: velmora --join ";
    if (!wait_for_log(host, lead, 60)) return "";
    std::string log = read_file(host.log);
    size_t at = log.find(lead) + lead.size();
    return log.substr(at, log.find_first_of(" \n", at) - at);
}
