// SPDX-License-Identifier: GPL-3.0-or-later
// A fault on one machine is caught: a bit of a machine's state flipped by
// the test's hook (in the save data of one guest, the turn clock of another,
// the random generator of the watcher) shows in the next state hash. The host
// never stops on it: each such machine is put out (a guest's seat goes to the
// computer), a guest keeping a record that replays the game as it should have
// gone, and the host plays on.
#include <gtest/gtest.h>
#include "online_support.h"

TEST(Desync, AMachineWhoseGameWentApartIsPutOutAndTheHostPlaysOn) {
    std::string why = loopback_udp_unusable();
    if (!why.empty()) GTEST_SKIP() << why;
    int port = free_udp_port();
    const std::string code = "NYXNYX";
    Machine guest = make_machine("desync", "guest"), guest2 = make_machine("desync", "guest2");
    Machine watcher = make_machine("desync", "watcher"), host = make_machine("desync", "host");
    // in the set-up; the hashes come every 60 frames: 1020, 1080 and 1140 catch them
    constexpr int FLIP = 1000, CLOCK_FLIP = 1030, RANDOM_FLIP = 1100;
    constexpr int FRAMES = 1600;
    const std::string frames = std::to_string(FRAMES), at = "127.0.0.1:" + std::to_string(port);
    start_machine(guest, {"--join", at, "--code", code, "--name", "guest", "--unpaced", "--frames", frames},
                  {"VELMORA_TEST_FLIP_FRAME=" + std::to_string(FLIP)});
    start_machine(guest2, {"--join", at, "--code", code, "--name", "guest2", "--unpaced", "--frames", frames},
                  {"VELMORA_TEST_FLIP_FRAME=" + std::to_string(CLOCK_FLIP), "VELMORA_TEST_FLIP_PART=clock"});
    start_machine(watcher, {"--watch", at, "--code", code, "--name", "watcher", "--unpaced", "--frames", frames},
                  {"VELMORA_TEST_FLIP_FRAME=" + std::to_string(RANDOM_FLIP), "VELMORA_TEST_FLIP_PART=random"});
    for (Machine* m : {&guest, &guest2, &watcher}) ASSERT_TRUE(wait_for_log(*m, "loaded;")) << read_file(m->log);
    start_machine(host, {"--host", std::to_string(port), "--code", code, "--unpaced", "--frames", frames,
                         "--wait-for", "2"});

    EXPECT_EQ(wait_machine(host), 0) << read_file(host.log);
    for (Machine* m : {&guest, &guest2, &watcher}) {
        EXPECT_EQ(wait_machine(*m), 1) << read_file(m->log);
        EXPECT_NE(read_file(m->log).find("desync"), std::string::npos) << read_file(m->log);
    }
    std::string host_log = read_file(host.log);
    for (const char* line : {"(guest): its game went apart from the host's at frame 1020",
                             "(guest2): its game went apart from the host's at frame 1080",
                             "(watcher): its game went apart from the host's at frame 1140", "guest has left",
                             "guest2 has left"})
        EXPECT_NE(host_log.find(line), std::string::npos) << line << "\n" << host_log;

    // each stopped at the hash after its flip; the host played to the end
    std::vector<std::string> host_trace = lines_of(host.trace), guest_trace = lines_of(guest.trace);
    struct Stop {
        const Machine* m;
        int flip;
    };
    for (const Stop& stop : {Stop{&guest, FLIP}, Stop{&guest2, CLOCK_FLIP}, Stop{&watcher, RANDOM_FLIP}}) {
        std::vector<std::string> trace = lines_of(stop.m->trace);
        ASSERT_FALSE(trace.empty()) << stop.m->label;
        int last = trace_int(trace.back(), "frame");
        EXPECT_GE(last, stop.flip) << stop.m->label;
        EXPECT_LT(last, stop.flip + 80 + 60) << stop.m->label << " ran on past the second hash after the flip";
    }
    EXPECT_EQ(host_trace.size(), (size_t)FRAMES);
    EXPECT_TRUE(same_frames(host_trace, lines_of(watcher.trace), false));
    EXPECT_EQ(trace_seat(host_trace.back(), 1, "is_cpu"), 1) << "the computer took the guests' seats";
    EXPECT_EQ(trace_seat(host_trace.back(), 2, "is_cpu"), 1) << "the computer took the guests' seats";
    // the flips show in the machines' own traces, not in the host's
    EXPECT_EQ(trace_ints(guest_trace.back(), "save_data")[15], 1);
    EXPECT_EQ(trace_ints(host_trace.back(), "save_data")[15], 0);
    std::vector<std::string> guest2_trace = lines_of(guest2.trace);
    int clock_frame = trace_int(guest2_trace.back(), "frame");
    EXPECT_NE(trace_int(guest2_trace.back(), "turn_clock"), trace_int(host_trace[clock_frame - trace_int(host_trace[0], "frame")], "turn_clock"));
    EXPECT_TRUE(read_file(host.dir + "/velmora-online-0001.rec").empty()) << "the host's game went on";
    EXPECT_TRUE(read_file(watcher.dir + "/velmora-online-0001.rec").empty()) << "a watcher stores nothing";

    // the guest's record replays the game as it should have gone: the host's frames
    std::string kept = guest.dir + "/velmora-online-0001.rec";
    ASSERT_FALSE(read_file(kept).empty()) << read_file(guest.log);
    std::string dir = scratch_dir("desync/replay");
    link_data_archive(dir);
    RunResult r = run_headless_game("--dir '" + dir + "' --replay '" + kept + "'");
    EXPECT_EQ(r.status, 0) << r.errors;
    ASSERT_FALSE(r.trace.empty());
    // up to the frame the host handed its seat to the computer: from there on
    // the host's game no longer holds the keys the guest played with
    int departed = FRAMES + 1;
    bool all_in = false;
    for (const std::string& line : host_trace) {
        int humans = trace_int(line, "human_count");
        all_in = all_in || humans == 3;
        if (all_in && humans < 3) {
            departed = trace_int(line, "frame");
            break;
        }
    }
    std::vector<std::string> before_departure;
    for (const std::string& line : r.trace)
        if (trace_int(line, "frame") < departed) before_departure.push_back(line);
    ASSERT_FALSE(before_departure.empty());
    EXPECT_GE(trace_int(before_departure.back(), "frame"), FLIP) << "the record holds the game past the flip";
    EXPECT_TRUE(same_frames(host_trace, before_departure, false)) << "the replay is the fault-free game";
    EXPECT_FALSE(same_frames(guest_trace, r.trace, false)) << "and not the faulty one";
}
