// SPDX-License-Identifier: GPL-3.0-or-later
// A fault on one machine is caught: a bit of its state flipped by the test's
// hook shows in the next state hash, and every machine stops with a line;
// the players keep a record that replays the game as it should have gone.
#include <gtest/gtest.h>
#include "online_support.h"

TEST(Desync, AFlippedBitIsCaughtByTheNextHashOnEveryMachine) {
    std::string why = loopback_udp_unusable();
    if (!why.empty()) GTEST_SKIP() << why;
    int port = free_udp_port();
    const std::string code = "NYXNYX";
    Machine guest = make_machine("desync", "guest"), watcher = make_machine("desync", "watcher");
    Machine host = make_machine("desync", "host");
    constexpr int FLIP = 1000;   // in the set-up; the hashes come every 60 frames: 1020 catches it
    start_machine(guest, {"--join", "127.0.0.1:" + std::to_string(port), "--code", code, "--unpaced", "--frames", "3000"},
                  {"VELMORA_TEST_FLIP_FRAME=" + std::to_string(FLIP)});
    start_machine(watcher, {"--watch", "127.0.0.1:" + std::to_string(port), "--code", code, "--unpaced", "--frames", "3000"});
    ASSERT_TRUE(wait_for_log(guest, "loaded;")) << read_file(guest.log);
    ASSERT_TRUE(wait_for_log(watcher, "loaded;")) << read_file(watcher.log);
    start_machine(host, {"--host", std::to_string(port), "--code", code, "--unpaced", "--frames", "3000"});

    for (Machine* m : {&host, &guest, &watcher}) {
        EXPECT_EQ(wait_machine(*m), 1) << m->label << ": " << read_file(m->log);
        std::string log = read_file(m->log);
        EXPECT_NE(log.find("desync"), std::string::npos) << m->label << ": " << log;
        std::vector<std::string> trace = lines_of(m->trace);
        ASSERT_FALSE(trace.empty()) << m->label;
        int last = trace_int(trace.back(), "frame");
        EXPECT_GE(last, FLIP) << m->label;
        EXPECT_LT(last, 1080 + 60) << m->label << " ran on past the second hash after the flip";
    }
    // the flip shows in the guest's own trace, not in the others'
    std::vector<std::string> host_trace = lines_of(host.trace), guest_trace = lines_of(guest.trace);
    EXPECT_EQ(trace_ints(guest_trace.back(), "save_data")[15], 1);
    EXPECT_EQ(trace_ints(host_trace.back(), "save_data")[15], 0);
    EXPECT_TRUE(read_file(watcher.dir + "/velmora-online-0001.rec").empty()) << "a watcher stores nothing";
    // the guest's record replays the game as it should have gone: the host's frames
    std::string kept = guest.dir + "/velmora-online-0001.rec";
    ASSERT_FALSE(read_file(kept).empty()) << read_file(guest.log);
    ASSERT_FALSE(read_file(host.dir + "/velmora-online-0001.rec").empty()) << read_file(host.log);
    std::string dir = scratch_dir("desync/replay");
    link_data_archive(dir);
    RunResult r = run_headless_game("--dir '" + dir + "' --replay '" + kept + "'");
    EXPECT_EQ(r.status, 0) << r.errors;
    // (each machine stopped at the frame it heard of the desync: compare what both have)
    int host_last = trace_int(host_trace.back(), "frame");
    while (!r.trace.empty() && trace_int(r.trace.back(), "frame") > host_last) r.trace.pop_back();
    ASSERT_FALSE(r.trace.empty());
    EXPECT_TRUE(same_frames(host_trace, r.trace, false)) << "the replay is the fault-free game";
    EXPECT_FALSE(same_frames(guest_trace, r.trace, false)) << "and not the faulty one";
}
