// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/join_code.h"
#include <cctype>
#include <cstring>
#include <ctime>
#include <sys/random.h>

static bool random_bytes(uint8_t* bytes, size_t size) {
    size_t got = 0;
    while (got < size) {
        ssize_t n = getrandom(bytes + got, size - got, 0);
        if (n <= 0) return false;
        got += (size_t)n;
    }
    return true;
}

bool make_join_code(std::string& code) {
    uint8_t bytes[JOIN_CODE_LENGTH];
    if (!random_bytes(bytes, sizeof bytes)) return false;
    code.clear();
    for (uint8_t b : bytes) code += CODE_SYMBOLS[b % 32];   // 256 is a multiple of 32: no bias
    return true;
}

std::string written_code(const std::string& code) {
    std::string out;
    for (size_t i = 0; i < code.size(); i++) {
        if (i > 0 && i % CODE_GROUP == 0) out += '-';
        out += code[i];
    }
    return out;
}

bool canonical_code(const std::string& text, std::string& code) {
    code.clear();
    for (char c : text) {
        if (c == '-' || c == ' ') continue;
        if (!isalnum((unsigned char)c)) return false;
        code += (char)toupper((unsigned char)c);
    }
    return code.size() >= 4 && code.size() <= 16;
}

bool has_game_code_form(const std::string& text) {
    if (text.size() != 3 * CODE_GROUP + 2) return false;
    for (size_t i = 0; i < text.size(); i++) {
        bool dash = i % (CODE_GROUP + 1) == CODE_GROUP;
        if (dash ? text[i] != '-' : !isalnum((unsigned char)text[i])) return false;
    }
    return true;
}

bool parse_game_code(const std::string& text, std::string& locator, std::string& code) {
    if (!has_game_code_form(text)) return false;
    std::string symbols;
    for (char c : text)
        if (c != '-') {
            char upper = (char)toupper((unsigned char)c);
            if (!strchr(CODE_SYMBOLS, upper)) return false;
            symbols += upper;
        }
    locator = symbols.substr(0, LOCATOR_SYMBOLS);
    code = symbols.substr(LOCATOR_SYMBOLS);
    return true;
}

bool make_nonce(uint8_t* nonce) { return random_bytes(nonce, 16); }

// ---- SipHash-2-4

static uint64_t rotate(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

static void sip_round(uint64_t v[4]) {
    v[0] += v[1];
    v[1] = rotate(v[1], 13);
    v[1] ^= v[0];
    v[0] = rotate(v[0], 32);
    v[2] += v[3];
    v[3] = rotate(v[3], 16);
    v[3] ^= v[2];
    v[0] += v[3];
    v[3] = rotate(v[3], 21);
    v[3] ^= v[0];
    v[2] += v[1];
    v[1] = rotate(v[1], 17);
    v[1] ^= v[2];
    v[2] = rotate(v[2], 32);
}

static uint64_t load_le(const uint8_t* p, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; i++) v |= (uint64_t)p[i] << (8 * i);
    return v;
}

static uint64_t siphash(const uint8_t key[16], const uint8_t* data, size_t size) {
    uint64_t k0 = load_le(key, 8), k1 = load_le(key + 8, 8);
    uint64_t v[4] = {k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
                     k1 ^ 0x7465646279746573ull};
    size_t whole = size - size % 8;
    for (size_t i = 0; i < whole; i += 8) {
        uint64_t m = load_le(data + i, 8);
        v[3] ^= m;
        sip_round(v);
        sip_round(v);
        v[0] ^= m;
    }
    uint64_t last = (uint64_t)size << 56 | load_le(data + whole, (int)(size - whole));
    v[3] ^= last;
    sip_round(v);
    sip_round(v);
    v[0] ^= last;
    v[2] ^= 0xff;
    for (int i = 0; i < 4; i++) sip_round(v);
    return v[0] ^ v[1] ^ v[2] ^ v[3];
}

uint64_t code_answer(const std::string& code, const uint8_t* nonce) {
    // the key is the code itself, padded with a fixed word (codes are at most 16 bytes)
    uint8_t key[16];
    const char pad[] = "velmora join key";
    for (size_t i = 0; i < 16; i++) key[i] = i < code.size() ? (uint8_t)code[i] : (uint8_t)pad[i];
    uint8_t message[24];
    memcpy(message, nonce, 16);
    uint64_t length = code.size();
    for (int i = 0; i < 8; i++) message[16 + i] = (uint8_t)(length >> (8 * i));
    return siphash(key, message, sizeof message);
}

// ---- wrong codes by who sent them

// Every source that sent a wrong code in the last minute is kept, with its
// count. Any minute overlaps at most two of the cap's minutes, so the table
// holds every source there can be and no count is pushed out by others' tries.
struct WrongCodes {
    CodeSource source;
    int count;
    int64_t since_ms;
};
constexpr int SOURCES_KEPT = 2 * ALL_WRONG_CODES_PER_MINUTE;
constexpr int64_t MINUTE_MS = 60000;
static WrongCodes wrong_codes[SOURCES_KEPT];
static int all_wrong;                 // from everyone, since all_since_ms
static int64_t all_since_ms;

static bool same_source(CodeSource a, CodeSource b) { return a.address == b.address && a.port == b.port; }

static void forgive_old(int64_t now_ms) {
    for (WrongCodes& e : wrong_codes)
        if (e.count > 0 && now_ms - e.since_ms >= MINUTE_MS) e.count = 0;
    if (all_wrong > 0 && now_ms - all_since_ms >= MINUTE_MS) all_wrong = 0;
}

static WrongCodes* entry_of(CodeSource source) {
    for (WrongCodes& e : wrong_codes)
        if (e.count > 0 && same_source(e.source, source)) return &e;
    return nullptr;
}

bool may_try_code(CodeSource source, int64_t now_ms) {
    forgive_old(now_ms);
    if (all_wrong >= ALL_WRONG_CODES_PER_MINUTE) return false;
    WrongCodes* e = entry_of(source);
    return !e || e->count < WRONG_CODES_PER_MINUTE;
}

void count_wrong_code(CodeSource source, int64_t now_ms) {
    forgive_old(now_ms);
    if (all_wrong++ == 0) all_since_ms = now_ms;
    if (WrongCodes* e = entry_of(source)) {
        e->count++;
        return;
    }
    for (WrongCodes& e : wrong_codes)
        if (e.count == 0) {
            e = WrongCodes{source, 1, now_ms};
            return;
        }
    // never reached: the table holds every source of the last minute (SOURCES_KEPT)
}

void forget_wrong_codes() {
    for (WrongCodes& e : wrong_codes) e.count = 0;
    all_wrong = 0;
}

int64_t clock_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}
