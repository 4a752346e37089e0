// SPDX-License-Identifier: GPL-3.0-or-later
// Which coordinator holds which game. One coordinator alone keeps that in its
// own memory; several serving one name share it in Redis, where each listed
// code names the coordinator its host is connected to, and Redis's
// publish/subscribe carries the messages between coordinators. Every Redis
// call has a short timeout: a slow or lost Redis refuses new games and joins
// with a line, and is tried again, but never stops the coordinator.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CoordinatorOptions;

enum TableAnswer { TABLE_DOWN = -1, TABLE_NO = 0, TABLE_YES = 1 };

// Connects to Redis when the options name one; false with a reason.
bool table_open(const CoordinatorOptions& options, uint64_t own_id, std::string& error);
void table_close();
bool table_shared();
// Lists `locator` as this coordinator's; NO when another holds it.
int table_claim(const char* locator);
// The coordinator holding `locator`.
int table_find(const char* locator, uint64_t& coordinator);
void table_release(const char* locator);
// Keeps the listings of the games still hosted here from running out.
void table_keep(const std::vector<std::string>& locators);
// A message for another coordinator.
void table_send(uint64_t coordinator, const std::string& message);
// The next message for this coordinator, if one is waiting.
bool table_receive(std::string& message);
// A descriptor that becomes readable when messages arrive (-1: none).
int table_wait_descriptor();
// Tries to get a lost Redis back (at most every few seconds).
void table_tick(int64_t now_ms);
