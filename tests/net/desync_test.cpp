// SPDX-License-Identifier: GPL-3.0-or-later
// A fault on one machine is caught: a bit of a guest's state flipped by the
// test's hook shows in the next state hash. The host never stops on it: the
// guest is put out (its seat to the computer) and keeps a record that
// replays the game as it should have gone; the host and the watcher play on.
#include <gtest/gtest.h>
#include "online_support.h"

TEST(Desync, AGuestWhoseGameWentApartIsPutOutAndTheOthersPlayOn) {
    std::string why = loopback_udp_unusable();
    if (!why.empty()) GTEST_SKIP() << why;
    int port = free_udp_port();
    const std::string code = "NYXNYX";
    Machine guest = make_machine("desync", "guest"), watcher = make_machine("desync", "watcher");
    Machine host = make_machine("desync", "host");
    constexpr int FLIP = 1000;   // in the set-up; the hashes come every 60 frames: 1020 catches it
    constexpr int FRAMES = 1600;
    start_machine(guest, {"--join", "127.0.0.1:" + std::to_string(port), "--code", code, "--name", "guest",
                          "--unpaced", "--frames", std::to_string(FRAMES)},
                  {"VELMORA_TEST_FLIP_FRAME=" + std::to_string(FLIP)});
    start_machine(watcher, {"--watch", "127.0.0.1:" + std::to_string(port), "--code", code, "--unpaced", "--frames",
                            std::to_string(FRAMES)});
    ASSERT_TRUE(wait_for_log(guest, "loaded;")) << read_file(guest.log);
    ASSERT_TRUE(wait_for_log(watcher, "loaded;")) << read_file(watcher.log);
    start_machine(host, {"--host", std::to_string(port), "--code", code, "--unpaced", "--frames",
                         std::to_string(FRAMES), "--wait-for", "1"});

    EXPECT_EQ(wait_machine(guest), 1) << read_file(guest.log);
    EXPECT_EQ(wait_machine(host), 0) << read_file(host.log);
    EXPECT_EQ(wait_machine(watcher), 0) << read_file(watcher.log);
    std::string guest_log = read_file(guest.log), host_log = read_file(host.log);
    EXPECT_NE(guest_log.find("desync"), std::string::npos) << guest_log;
    EXPECT_NE(host_log.find("(guest): its game went apart from the host's at frame 1020"), std::string::npos)
        << host_log;
    EXPECT_NE(host_log.find("guest has left"), std::string::npos) << host_log;

    // the guest stopped at the hash after the flip; the others played to the end alike
    std::vector<std::string> host_trace = lines_of(host.trace), guest_trace = lines_of(guest.trace);
    ASSERT_FALSE(guest_trace.empty());
    int guest_last = trace_int(guest_trace.back(), "frame");
    EXPECT_GE(guest_last, FLIP);
    EXPECT_LT(guest_last, 1080 + 60) << "the guest ran on past the second hash after the flip";
    EXPECT_EQ(host_trace.size(), (size_t)FRAMES);
    EXPECT_TRUE(same_frames(host_trace, lines_of(watcher.trace)));
    EXPECT_EQ(trace_seat(host_trace.back(), 1, "is_cpu"), 1) << "the computer took the guest's seat";
    // the flip shows in the guest's own trace, not in the host's
    EXPECT_EQ(trace_ints(guest_trace.back(), "save_data")[15], 1);
    EXPECT_EQ(trace_ints(host_trace.back(), "save_data")[15], 0);
    EXPECT_TRUE(read_file(host.dir + "/velmora-online-0001.rec").empty()) << "the host's game went on";
    EXPECT_TRUE(read_file(watcher.dir + "/velmora-online-0001.rec").empty()) << "a watcher stores nothing";

    // the guest's record replays the game as it should have gone: the host's frames
    std::string kept = guest.dir + "/velmora-online-0001.rec";
    ASSERT_FALSE(read_file(kept).empty()) << guest_log;
    std::string dir = scratch_dir("desync/replay");
    link_data_archive(dir);
    RunResult r = run_headless_game("--dir '" + dir + "' --replay '" + kept + "'");
    EXPECT_EQ(r.status, 0) << r.errors;
    ASSERT_FALSE(r.trace.empty());
    EXPECT_TRUE(same_frames(host_trace, r.trace, false)) << "the replay is the fault-free game";
    EXPECT_FALSE(same_frames(guest_trace, r.trace, false)) << "and not the faulty one";
}
