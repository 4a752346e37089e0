// SPDX-License-Identifier: GPL-3.0-or-later
// What one coordinator can do: codes handed out and guests sent to games a
// second by its rules (what a second's worth of ENet traffic asks of them,
// without the network), and the memory a listed game takes.
//   build/tools/bench/velmora-bench --benchmark_filter=Coordinator
#include "coordinator/games.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <malloc.h>
#include <vector>

namespace {

constexpr int PEERS = 4095;
std::vector<uint8_t> answer;   // the last packet the rules sent
long joined;                   // guests sent to a game (not refused)
void keep(int, const std::vector<uint8_t>& bytes) {
    answer = bytes;
    joined += !bytes.empty() && bytes[0] == CO_JOINED;
}
// The rules' clock, moved on by the benchmark so no limit of a minute is reached.
int64_t bench_now;
int64_t bench_clock() { return bench_now; }

std::vector<uint8_t> packet(const CoordinatorPacket& p) {
    std::vector<uint8_t> bytes;
    write_coordinator_packet(p, bytes);
    return bytes;
}

CoordinatorPacket host_packet() {
    CoordinatorPacket p;
    p.kind = CO_HOST;
    snprintf(p.game_version, sizeof p.game_version, "1.0.0");
    p.candidate_count = 2;
    p.candidates[0] = Candidate{CANDIDATE_LAN, Endpoint{0xC0A80102, 7849}, 0};
    p.candidates[1] = Candidate{CANDIDATE_MAPPED, Endpoint{0xCB00710A, 7849}, 0};
    return p;
}

void start(int max_games) {
    games_send = keep;
    games_clock_ms = bench_clock;
    games_drop = nullptr;
    CoordinatorSetup setup;
    setup.id = 1;
    setup.max_games = max_games;
    setup.max_peers = PEERS;
    games_start(setup);
}

// Each host from an address of its own, so no limit of one address applies.
Endpoint address_of(int peer) { return Endpoint{0xCB000000u + (uint32_t)peer * 7, 7849}; }

void BM_CoordinatorListsGames(benchmark::State& state) {
    std::vector<uint8_t> host = packet(host_packet());
    int peer = PEERS;
    for (auto _ : state) {
        if (peer == PEERS) {
            state.PauseTiming();
            games_stop();
            start(PEERS);
            peer = 0;
            state.ResumeTiming();
        }
        games_peer_connected(peer, address_of(peer));
        games_received(peer, host.data(), host.size());
        peer++;
    }
    state.SetItemsProcessed(state.iterations());
    games_stop();
}
BENCHMARK(BM_CoordinatorListsGames);

void BM_CoordinatorSendsGuestsToGames(benchmark::State& state) {
    start(PEERS);
    std::vector<std::vector<uint8_t>> joins;
    std::vector<uint8_t> host = packet(host_packet());
    constexpr int HOSTS = 2000;
    for (int peer = 0; peer < HOSTS; peer++) {
        games_peer_connected(peer, address_of(peer));
        games_received(peer, host.data(), host.size());
        CoordinatorPacket hosted;
        read_coordinator_packet(answer.data(), answer.size(), hosted);
        CoordinatorPacket join;
        join.kind = CO_JOIN;
        memcpy(join.locator, hosted.locator, sizeof join.locator);
        snprintf(join.game_version, sizeof join.game_version, "1.0.0");
        joins.push_back(packet(join));
    }
    int guest = HOSTS, game = 0;
    joined = 0;
    for (auto _ : state) {
        // each game sees a guest every 6 s, each guest's address joins every 6 s: under every limit
        bench_now += 3;
        // a guest comes, is sent to a game and goes (a game takes 30 guests a minute)
        games_peer_connected(guest, Endpoint{0xC6000000u + (uint32_t)guest, 40000});
        games_received(guest, joins[(size_t)game].data(), joins[(size_t)game].size());
        games_peer_gone(guest);
        game = (game + 1) % HOSTS;
        if (++guest == PEERS) guest = HOSTS;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["sent_share"] = (double)joined / (double)state.iterations();
    games_stop();
}
BENCHMARK(BM_CoordinatorSendsGuestsToGames);

// The heap one listed game holds (its table entry, its host's standing, its
// address's counts), over 4,000 games.
void BM_CoordinatorMemoryPerGame(benchmark::State& state) {
    std::vector<uint8_t> host = packet(host_packet());
    double per_game = 0;
    for (auto _ : state) {
        start(PEERS);
        size_t before = mallinfo2().uordblks;
        for (int peer = 0; peer < PEERS - 95; peer++) {
            games_peer_connected(peer, address_of(peer));
            games_received(peer, host.data(), host.size());
        }
        size_t after = mallinfo2().uordblks;
        per_game = (double)(after - before) / (PEERS - 95);
        games_stop();
    }
    state.counters["bytes_per_game"] = per_game;
}
BENCHMARK(BM_CoordinatorMemoryPerGame)->Iterations(3);

}  // namespace
