// SPDX-License-Identifier: GPL-3.0-or-later
// The join code: made up by the host, typed by its players, never sent. A
// newcomer proves it knows the code by answering the host's nonce with a
// keyed hash of it; wrong answers from one address are counted and, past a
// few a minute, refused without a look.
#pragma once
#include <cstdint>
#include <string>

constexpr int JOIN_CODE_LENGTH = 6;
constexpr int WRONG_CODES_PER_MINUTE = 5;

// A fresh code of JOIN_CODE_LENGTH letters and digits that cannot be mistaken
// for each other (no 0/O, 1/I); false when the system gives no randomness.
bool make_join_code(std::string& code);
// Fills `nonce` with 16 random bytes.
bool make_nonce(uint8_t* nonce);
// The answer to `nonce` for `code`: SipHash-2-4 keyed by the code.
uint64_t code_answer(const std::string& code, const uint8_t* nonce);

// Wrong codes by address (IPv4): true while `ip` may still try.
bool may_try_code(uint32_t ip, int64_t now_ms);
void count_wrong_code(uint32_t ip, int64_t now_ms);
// Milliseconds of a clock that only goes forward.
int64_t clock_ms();
