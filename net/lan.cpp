// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/lan.h"
#include "net/datagrams.h"
#include "net/join_code.h"
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool lan_query_networks = false;
std::vector<uint32_t> lan_query_addresses;

constexpr int QUERY_EVERY_MS = 2000;
constexpr int FORGET_AFTER_MS = 7000;   // three queries unanswered
constexpr size_t MOST_GAMES = 32;       // more than any screen lists

// ---- the datagrams: magic, kind, version, nonce, then the answer's fields

constexpr size_t KIND_AT = sizeof DATAGRAM_MAGIC, VERSION_AT = KIND_AT + 1, NONCE_AT = VERSION_AT + 1;
constexpr size_t PORT_AT = NONCE_AT + 4, SEATS_AT = PORT_AT + 2, NAME_AT = SEATS_AT + 1;
constexpr size_t GAME_VERSION_AT = NAME_AT + NAME_BYTES;
static_assert(GAME_VERSION_AT + VERSION_BYTES == LAN_DATAGRAM_BYTES);

static void write_head(uint8_t kind, uint32_t nonce, uint8_t* out) {
    memset(out, 0, LAN_DATAGRAM_BYTES);
    memcpy(out, DATAGRAM_MAGIC, sizeof DATAGRAM_MAGIC);
    out[KIND_AT] = kind;
    out[VERSION_AT] = LAN_PROTOCOL_VERSION;
    for (int i = 0; i < 4; i++) out[NONCE_AT + i] = (uint8_t)(nonce >> (8 * i));
}

static bool read_head(const uint8_t* bytes, size_t size, uint8_t kind, uint32_t& nonce) {
    if (size != LAN_DATAGRAM_BYTES || datagram_kind(bytes, size) != kind || bytes[VERSION_AT] != LAN_PROTOCOL_VERSION)
        return false;
    nonce = 0;
    for (int i = 0; i < 4; i++) nonce |= (uint32_t)bytes[NONCE_AT + i] << (8 * i);
    return true;
}

void write_lan_query(uint32_t nonce, uint8_t* out) { write_head(DATAGRAM_LAN_QUERY, nonce, out); }

bool read_lan_query(const uint8_t* bytes, size_t size, uint32_t& nonce) {
    return read_head(bytes, size, DATAGRAM_LAN_QUERY, nonce);
}

static void put_text(uint8_t* at, size_t room, const char* text) {
    size_t length = strnlen(text, room);
    memcpy(at, text, length);
}

// Printable ASCII, at least one character, then only zeros to the end of its room.
static bool get_text(const uint8_t* at, size_t room, char* text) {
    size_t length = 0;
    while (length < room && at[length] != 0) {
        if (at[length] < 0x20 || at[length] > 0x7E) return false;
        length++;
    }
    for (size_t i = length; i < room; i++)
        if (at[i] != 0) return false;
    memcpy(text, at, length);
    text[length] = '\0';
    return length > 0;
}

void write_lan_answer(uint32_t nonce, const LanAnswer& answer, uint8_t* out) {
    write_head(DATAGRAM_LAN_ANSWER, nonce, out);
    out[PORT_AT] = (uint8_t)(answer.port & 0xFF);
    out[PORT_AT + 1] = (uint8_t)(answer.port >> 8);
    out[SEATS_AT] = (uint8_t)answer.seats_free;
    put_text(out + NAME_AT, NAME_BYTES, answer.name);
    put_text(out + GAME_VERSION_AT, VERSION_BYTES, answer.version);
}

bool read_lan_answer(const uint8_t* bytes, size_t size, uint32_t& nonce, LanAnswer& answer) {
    if (!read_head(bytes, size, DATAGRAM_LAN_ANSWER, nonce)) return false;
    LanAnswer a{};
    a.port = bytes[PORT_AT] | bytes[PORT_AT + 1] << 8;
    a.seats_free = bytes[SEATS_AT];
    if (a.port < 1 || a.seats_free > NET_SLOTS - 1) return false;
    if (!get_text(bytes + NAME_AT, NAME_BYTES, a.name) || !get_text(bytes + GAME_VERSION_AT, VERSION_BYTES, a.version))
        return false;
    answer = a;
    return true;
}

// ---- sockets

static int open_udp_socket(int port, bool shared, std::string& why) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        why = strerror(errno);
        return -1;
    }
    int on = 1;
    // every host on the machine listens on the one discovery port
    if (shared) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons((uint16_t)port);
    if (bind(fd, (sockaddr*)&address, sizeof address) != 0) {
        why = strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

static void send_from(void* socket, uint32_t ip, uint16_t port, const uint8_t* bytes, size_t size) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = ip;
    to.sin_port = htons(port);
    sendto((int)(intptr_t)socket, bytes, size, 0, (sockaddr*)&to, sizeof to);
}

// Every datagram waiting on `fd`, through the one place that tells them apart.
static void read_datagrams(int fd) {
    uint8_t bytes[512];
    for (int i = 0; i < 256; i++) {   // a flood waits for the next pass
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t got = recvfrom(fd, bytes, sizeof bytes, 0, (sockaddr*)&from, &length);
        if (got < 0) return;
        take_datagram(bytes, (size_t)got, from.sin_addr.s_addr, ntohs(from.sin_port),
                      DatagramReply{send_from, (void*)(intptr_t)fd});
    }
}

// ---- a host

static int answer_socket = -1;

bool lan_answers_open(std::string& why) {
    lan_answers_close();
    answer_socket = open_udp_socket(LAN_PORT, true, why);
    return answer_socket >= 0;
}

void lan_answers_poll() {
    if (answer_socket >= 0) read_datagrams(answer_socket);
}

void lan_answers_close() {
    if (answer_socket >= 0) close(answer_socket);
    answer_socket = -1;
}

// ---- a player

static int search_socket = -1;
static uint32_t search_nonce;
static std::vector<uint32_t> search_targets;
static int64_t last_query_ms;
static std::vector<LanGame> games;

static void send_queries() {
    uint8_t query[LAN_DATAGRAM_BYTES];
    write_lan_query(search_nonce, query);
    for (uint32_t ip : search_targets) send_from((void*)(intptr_t)search_socket, ip, LAN_PORT, query, sizeof query);
    last_query_ms = clock_ms();
}

bool lan_search_start(const std::vector<uint32_t>& addresses, std::string& error) {
    lan_search_stop();
    uint8_t random[16];
    if (!make_nonce(random)) {
        error = "no randomness for a query";
        return false;
    }
    memcpy(&search_nonce, random, sizeof search_nonce);
    search_socket = open_udp_socket(0, false, error);
    if (search_socket < 0) {
        error = "cannot open a UDP socket to look for games (" + error + ")";
        return false;
    }
    search_targets = addresses;
    send_queries();
    return true;
}

void lan_search_poll() {
    if (search_socket < 0) return;
    if (clock_ms() - last_query_ms >= QUERY_EVERY_MS) send_queries();
    read_datagrams(search_socket);
    int64_t now = clock_ms();
    for (size_t i = 0; i < games.size();) {
        if (now - games[i].heard_ms > FORGET_AFTER_MS) games.erase(games.begin() + (long)i);
        else i++;
    }
}

void lan_search_stop() {
    if (search_socket >= 0) close(search_socket);
    search_socket = -1;
    search_targets.clear();
    games.clear();
}

bool lan_searching() { return search_socket >= 0; }

const std::vector<LanGame>& lan_games() { return games; }

void lan_search_heard(uint32_t nonce, uint32_t ip, const LanAnswer& answer) {
    // only answers to this search, from where a game can be
    if (search_socket < 0 || nonce != search_nonce || ip == 0 || ip == INADDR_BROADCAST) return;
    for (LanGame& game : games)
        if (game.ip == ip && game.answer.port == answer.port) {
            game.answer = answer;
            game.heard_ms = clock_ms();
            return;
        }
    if (games.size() < MOST_GAMES) games.push_back(LanGame{answer, ip, clock_ms()});
}

std::vector<uint32_t> lan_broadcast_addresses() {
    std::vector<uint32_t> list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) == 0) {
        for (ifaddrs* a = all; a; a = a->ifa_next) {
            if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP)) continue;
            if (!(a->ifa_flags & IFF_BROADCAST) || !a->ifa_broadaddr) continue;
            uint32_t ip = ((sockaddr_in*)a->ifa_broadaddr)->sin_addr.s_addr;
            bool known = false;
            for (uint32_t seen : list) known = known || seen == ip;
            if (!known && ip != 0) list.push_back(ip);
        }
        freeifaddrs(all);
    }
    // a broadcast on a network reaches this machine's own hosts too; with
    // no network there is only the machine itself
    if (list.empty()) list.push_back(inet_addr("127.255.255.255"));
    return list;
}
