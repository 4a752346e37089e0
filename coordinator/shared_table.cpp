// SPDX-License-Identifier: GPL-3.0-or-later
#include "coordinator/shared_table.h"
#include "coordinator/options.h"
#include "coordinator/secret_file.h"
#include <cinttypes>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <hiredis/hiredis.h>
#include <poll.h>

namespace {

constexpr int LISTING_SECONDS = 60;          // a listing its coordinator stops renewing runs out after this
constexpr int REDIS_TIMEOUT_MS = 300;        // no Redis call waits longer
constexpr int64_t RECONNECT_GAP_MS = 3000;
const char KEY_PREFIX[] = "velmora:game:";
const char CHANNEL_PREFIX[] = "velmora:coordinator:";

// Sets the listing when nobody else holds it, and renews it when it is ours.
const char KEEP_SCRIPT[] =
    "local v = redis.call('GET', KEYS[1]) "
    "if v == false or v == ARGV[1] then redis.call('SET', KEYS[1], ARGV[1], 'EX', ARGV[2]) return 1 end "
    "return 0";
const char RELEASE_SCRIPT[] =
    "if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end return 0";

bool shared;
std::string host, password;
int port;
uint64_t own_id;
std::string own_text;                 // our id as written in listings
redisContext* commands;               // GET, SET, PUBLISH
redisContext* messages;               // subscribed to our channel
int64_t last_try_ms = -RECONNECT_GAP_MS;
bool down_reported;

std::string id_text(uint64_t id) {
    char text[17];
    snprintf(text, sizeof text, "%016" PRIx64, id);
    return text;
}

void drop_connections() {
    if (commands) redisFree(commands);
    if (messages) redisFree(messages);
    commands = messages = nullptr;
}

void lost(const char* what) {
    if (!down_reported)
        fprintf(stderr, "velmora-coordinator: Redis at %s:%d is out of reach (%s): no new games or joins until it is back\n",
                host.c_str(), port, what);
    down_reported = true;
    drop_connections();
}

redisContext* connect_one(std::string& error) {
    timeval limit{0, REDIS_TIMEOUT_MS * 1000};
    redisContext* c = redisConnectWithTimeout(host.c_str(), port, limit);
    if (!c || c->err) {
        error = c ? c->errstr : "no memory";
        if (c) redisFree(c);
        return nullptr;
    }
    redisSetTimeout(c, limit);
    redisEnableKeepAlive(c);
    if (!password.empty()) {
        redisReply* r = (redisReply*)redisCommand(c, "AUTH %b", password.data(), password.size());
        bool ok = r && r->type == REDIS_REPLY_STATUS;
        if (r) freeReplyObject(r);
        if (!ok) {
            error = "Redis refused the password";
            redisFree(c);
            return nullptr;
        }
    }
    return c;
}

bool connect_both(std::string& error) {
    drop_connections();
    commands = connect_one(error);
    if (commands) messages = connect_one(error);
    if (!messages) {
        drop_connections();
        return false;
    }
    std::string channel = CHANNEL_PREFIX + own_text;
    redisReply* r = (redisReply*)redisCommand(messages, "SUBSCRIBE %s", channel.c_str());
    bool ok = r && r->type == REDIS_REPLY_ARRAY;
    std::string said = r && r->type == REDIS_REPLY_ERROR ? std::string(": ") + r->str : "";
    if (r) freeReplyObject(r);
    if (!ok) {
        error = "cannot subscribe to " + channel + said;
        drop_connections();
        return false;
    }
    if (down_reported) fprintf(stderr, "velmora-coordinator: Redis at %s:%d is back\n", host.c_str(), port);
    down_reported = false;
    return true;
}

std::string key_of(const char* locator) { return std::string(KEY_PREFIX) + locator; }

// A command's reply, or null with the connection dropped.
redisReply* ask(const char* format, ...) {
    if (!commands) return nullptr;
    va_list args;
    va_start(args, format);
    redisReply* r = (redisReply*)redisvCommand(commands, format, args);
    va_end(args);
    if (!r || r->type == REDIS_REPLY_ERROR) {
        lost(r ? r->str : commands->errstr);
        if (r) freeReplyObject(r);
        return nullptr;
    }
    return r;
}

}  // namespace

bool table_open(const CoordinatorOptions& options, uint64_t id, std::string& error) {
    shared = !options.redis_host.empty();
    own_id = id;
    own_text = id_text(id);
    if (!shared) return true;
    host = options.redis_host;
    port = options.redis_port;
    if (!options.redis_password_file.empty() && !read_secret_file(options.redis_password_file, password, error))
        return false;
    std::string why;
    if (!connect_both(why)) {
        error = "cannot reach Redis at " + host + ":" + std::to_string(port) + " (" + why + ")";
        return false;
    }
    return true;
}

void table_close() {
    drop_connections();
    explicit_bzero(password.data(), password.size());
    password.clear();
}

bool table_shared() { return shared; }

int table_claim(const char* locator) {
    if (!shared) return TABLE_YES;
    redisReply* r = ask("SET %s %s NX EX %d", key_of(locator).c_str(), own_text.c_str(), LISTING_SECONDS);
    if (!r) return TABLE_DOWN;
    int answer = r->type == REDIS_REPLY_STATUS ? TABLE_YES : TABLE_NO;
    freeReplyObject(r);
    return answer;
}

int table_find(const char* locator, uint64_t& coordinator) {
    if (!shared) return TABLE_NO;
    redisReply* r = ask("GET %s", key_of(locator).c_str());
    if (!r) return TABLE_DOWN;
    int answer = TABLE_NO;
    if (r->type == REDIS_REPLY_STRING && r->len == 16) {
        char text[17];
        memcpy(text, r->str, 16);
        text[16] = 0;
        char* end;
        coordinator = strtoull(text, &end, 16);
        if (*end == 0) answer = TABLE_YES;
    }
    freeReplyObject(r);
    return answer;
}

void table_release(const char* locator) {
    if (!shared) return;
    if (redisReply* r = ask("EVAL %s 1 %s %s", RELEASE_SCRIPT, key_of(locator).c_str(), own_text.c_str()))
        freeReplyObject(r);
}

void table_keep(const std::vector<std::string>& locators) {
    if (!shared || !commands) return;
    // one round trip for all of them
    for (const std::string& l : locators)
        redisAppendCommand(commands, "EVAL %s 1 %s %s %d", KEEP_SCRIPT, key_of(l.c_str()).c_str(), own_text.c_str(),
                           LISTING_SECONDS);
    for (size_t i = 0; i < locators.size() && commands; i++) {
        void* reply = nullptr;
        if (redisGetReply(commands, &reply) != REDIS_OK) return lost(commands->errstr);
        freeReplyObject(reply);
    }
}

void table_send(uint64_t coordinator, const std::string& message) {
    if (!shared) return;
    std::string channel = CHANNEL_PREFIX + id_text(coordinator);
    if (redisReply* r = ask("PUBLISH %s %b", channel.c_str(), message.data(), message.size())) freeReplyObject(r);
}

bool table_receive(std::string& message) {
    if (!messages) return false;
    for (;;) {
        void* raw = nullptr;
        if (redisGetReplyFromReader(messages, &raw) != REDIS_OK) {
            lost("a garbled message");
            return false;
        }
        if (!raw) {
            // nothing whole is buffered: read what the socket holds, without waiting
            pollfd p{messages->fd, POLLIN, 0};
            if (poll(&p, 1, 0) != 1) return false;
            if (redisBufferRead(messages) != REDIS_OK) {
                lost(messages->errstr);
                return false;
            }
            if (redisGetReplyFromReader(messages, &raw) != REDIS_OK || !raw) return false;
        }
        redisReply* r = (redisReply*)raw;
        // ["message", channel, payload]; anything else (a subscribe's confirmation) is passed over
        bool is_message = r->type == REDIS_REPLY_ARRAY && r->elements == 3 && r->element[0]->type == REDIS_REPLY_STRING &&
                          strcmp(r->element[0]->str, "message") == 0 && r->element[2]->type == REDIS_REPLY_STRING;
        if (is_message) message.assign(r->element[2]->str, r->element[2]->len);
        freeReplyObject(r);
        if (is_message) return true;
    }
}

int table_wait_descriptor() { return messages ? messages->fd : -1; }

void table_tick(int64_t now_ms) {
    if (!shared || (commands && messages) || now_ms - last_try_ms < RECONNECT_GAP_MS) return;
    last_try_ms = now_ms;
    std::string why;
    connect_both(why);
}
