// SPDX-License-Identifier: GPL-3.0-or-later
// Short-lived credentials for the TURN relay, in the form coturn's
// use-auth-secret checks: the user name is the moment it stops working
// ("1767225600:velmora"), the password a keyed hash of the user name under
// the secret the relay and the coordinator share.
#pragma once
#include <cstdint>
#include <string>

// base64(HMAC-SHA1(secret, user)).
std::string relay_password(const std::string& secret, const std::string& user);
// A user name lasting `life` seconds from `now` (seconds since 1970) and its password.
void make_relay_credentials(const std::string& secret, int64_t now, int life, std::string& user, std::string& password);
