// SPDX-License-Identifier: GPL-3.0-or-later
// The join code: made up by the host, typed by its players, never sent. A
// newcomer proves it knows the code by answering the host's nonce with a
// keyed hash of it; wrong answers are counted by who sent them and, past a
// few a minute, refused without a look.
//
// Through a coordinator the code a guest types is LLLLLL-PPPPPP-PPPPPP: the
// first group finds the game at the coordinator, the other two are the code
// proper (60 bits), which only host and guests know. By address the code is
// those two groups alone. Codes use the 32 symbols of CODE_SYMBOLS.
#pragma once
#include "coordinator/coordinator_packets.h"
#include <cstdint>
#include <string>

constexpr int JOIN_CODE_LENGTH = PROOF_SYMBOLS;
constexpr int WRONG_CODES_PER_MINUTE = 5;        // from one address (one relay allocation)
constexpr int ALL_WRONG_CODES_PER_MINUTE = 100;  // from everyone: then nobody may try for the rest of the minute

// A fresh code of JOIN_CODE_LENGTH symbols; false when the system gives no randomness.
bool make_join_code(std::string& code);
// The code as players see and type it: groups of six joined by '-'.
std::string written_code(const std::string& code);
// A code as typed (any case, groups joined by '-' or spaces) as the host keeps
// it: 4 to 16 letters and digits, upper case; false when it is not one.
bool canonical_code(const std::string& text, std::string& code);
// "LLLLLL-PPPPPP-PPPPPP", any case: the locator and the code proper.
bool parse_game_code(const std::string& text, std::string& locator, std::string& code);
// Three groups of six letters or digits joined by '-': the form kept for codes,
// so a name of that form is never looked up as a host (write it with its
// port). True even when a symbol is outside the alphabet, so the player hears
// about the typo.
bool has_game_code_form(const std::string& text);

// Fills `nonce` with 16 random bytes.
bool make_nonce(uint8_t* nonce);
// The answer to `nonce` for `code`: SipHash-2-4 keyed by the code.
uint64_t code_answer(const std::string& code, const uint8_t* nonce);

// Who sent a wrong code: an address, or for a guest that comes through the
// relay (whose every guest comes from the relay's address), that address and
// the port of its own allocation there.
struct CodeSource {
    uint32_t address;
    uint16_t port;   // 0: the address alone
};
// True while `source` may still try a code.
bool may_try_code(CodeSource source, int64_t now_ms);
void count_wrong_code(CodeSource source, int64_t now_ms);
inline bool may_try_code(uint32_t ip, int64_t now_ms) { return may_try_code(CodeSource{ip, 0}, now_ms); }
inline void count_wrong_code(uint32_t ip, int64_t now_ms) { count_wrong_code(CodeSource{ip, 0}, now_ms); }
// Forgets every count (a new online game starts).
void forget_wrong_codes();
// Milliseconds of a clock that only goes forward.
int64_t clock_ms();
