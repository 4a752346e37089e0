// SPDX-License-Identifier: GPL-3.0-or-later
// No felt delay: on its own turn a player's key acts on the very frame it
// goes down on that player's own screen, as offline, though the host is
// 100 ms away. Paced at 60 frames a second (the one online test that is),
// through the relay; it looks at the frames the guest showed.
#include <gtest/gtest.h>
#include "online_support.h"
#include <algorithm>

TEST(Latency, OnItsOwnTurnAPlayersKeyActsOnTheFrameItGoesDown) {
    std::string why = loopback_udp_unusable();
    if (!why.empty()) GTEST_SKIP() << why;
    int port = free_udp_port();
    RelayRun relay = start_relay(port, {"--delay", "50", "--seed", "3"});
    ASSERT_GT(relay.pid, 0) << read_file(relay.log);
    const std::string code = "ASTRA9";
    Machine guest = make_machine("latency", "guest"), host = make_machine("latency", "host");
    // the guest walks its cursor right every 7 frames (and takes its seat in the set-up)
    std::string guest_keys = "340 Z\n350 Z\n" + periodic_keys({{"RIGHT", 7}}, 700, 1300);
    start_machine(guest, {"--join", "127.0.0.1:" + std::to_string(relay.port), "--code", code, "--frames", "1300",
                          "--keys", keys_file(guest, guest_keys), "--shown-trace", guest.shown_trace});
    ASSERT_TRUE(wait_for_log(guest, "loaded;")) << read_file(guest.log);
    // the host goes through the set-up, starts the match and hurries its own first turn
    std::string host_keys = "270 DOWN\n280 DOWN\n290 DOWN\n300 DOWN\n310 DOWN\n320 Z\n330 Z\n400 Z\n410 Z\n" +
                            periodic_keys({{"LCTRL", 30}}, 700, 1300);
    start_machine(host, {"--host", std::to_string(port), "--code", code, "--frames", "1300", "--keys",
                         keys_file(host, host_keys)});
    EXPECT_EQ(wait_machine(host), 0) << read_file(host.log);
    EXPECT_EQ(wait_machine(guest), 0) << read_file(guest.log);
    stop_relay(relay);

    // frames as the guest showed them, each first time (before the host's keys were known)
    std::vector<std::string> shown = lines_of(guest.shown_trace);
    ASSERT_GT(shown.size(), 900u);
    int presses = 0;
    for (size_t i = 1; i < shown.size(); i++) {
        const std::string &before = shown[i - 1], &now = shown[i];
        int frame = trace_int(now, "frame");
        ASSERT_EQ(trace_int(before, "frame"), frame - 1);
        // the guest's placement turn: seat 1, a human seat, choosing a cell
        bool own_turn = trace_int(before, "scene") == 10 && trace_int(before, "match_phase") == 2 &&
                        trace_int(before, "current_seat") == 1 && trace_int(before, "skill_active") == 0 &&
                        trace_seat(before, 1, "is_cpu") == 0 && trace_int(now, "match_phase") == 2;
        if (!own_turn || frame % 7 != 0) continue;
        presses++;
        EXPECT_EQ(trace_int(now, "cursor_col"), (trace_int(before, "cursor_col") + 1) % 8) << "frame " << frame;
        std::vector<std::string> sounds = trace_sounds(now);
        EXPECT_NE(std::find(sounds.begin(), sounds.end(), "select"), sounds.end()) << "frame " << frame;
    }
    EXPECT_GT(presses, 20) << "the guest's turn came too late to see its keys";
    // and the confirmed frames agree with the host's
    EXPECT_TRUE(same_frames(lines_of(host.trace), lines_of(guest.trace)));
}
