// SPDX-License-Identifier: GPL-3.0-or-later
// Round trips measured on the game's own input packets, and the prediction
// window they call for. Each machine stamps every input packet with its clock
// and echoes the last stamp it heard from the receiver, with how long it held
// it; the receiver's clock minus both is one round trip, whatever the two
// clocks read. The window covers the slowest way a key takes to arrive, so a
// machine far away never makes the others wait while its keys are on the way.
#include "net/net_internal.h"
#include "net/join_code.h"
#include <algorithm>
#include <cstdlib>

constexpr int LONGEST_TRIP_MS = 10000;   // a sample above this is a stale echo, not a trip

void stamp_packet(const RoundTrip& trip, Packet& packet) {
    int64_t now = clock_ms();
    packet.stamp = (uint32_t)now ? (uint32_t)now : 1;
    packet.echo = trip.their_stamp;
    packet.echo_hold = trip.their_stamp == 0 ? 0 : (int)std::min<int64_t>(65535, now - trip.their_stamp_ms);
}

void note_round_trip(RoundTrip& trip, const Packet& packet) {
    int64_t now = clock_ms();
    trip.their_stamp = packet.stamp;
    trip.their_stamp_ms = now;
    if (packet.echo == 0) return;
    int sample = (int)(int32_t)((uint32_t)now - packet.echo - (uint32_t)packet.echo_hold);
    if (sample < 0 || sample > LONGEST_TRIP_MS) return;
    if (trip.smoothed_ms < 0) {
        trip.smoothed_ms = sample;
        trip.spread_ms = sample / 2;
        return;
    }
    // the usual smoothing: an eighth of each new sample, a quarter of its spread
    trip.spread_ms += (std::abs(trip.smoothed_ms - sample) - trip.spread_ms) / 4;
    trip.smoothed_ms += (sample - trip.smoothed_ms) / 8;
}

int round_trip_bound(const RoundTrip& trip, int fallback_ms) {
    return trip.smoothed_ms < 0 ? fallback_ms : trip.smoothed_ms + 2 * trip.spread_ms;
}

int prediction_window_for(int path_ms) {
    int frames = (std::max(0, path_ms) * 60 + 999) / 1000 + WINDOW_MARGIN;
    return std::clamp(frames, PREDICTION_WINDOW, MAX_PREDICTION_WINDOW);
}
