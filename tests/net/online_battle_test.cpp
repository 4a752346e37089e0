// SPDX-License-Identifier: GPL-3.0-or-later
// Whole free battles online: two and four machines and a watcher, on a
// clean line and on one of 100 ms round trip with 20 ms jitter and 2 % loss.
// Every machine's trace holds the same frames, and a machine's record
// replayed off-screen gives its trace again. Runs are unpaced and end by
// themselves at a frame past the battle's end; the tests wait for them.
#include <gtest/gtest.h>
#include "online_support.h"

namespace {

constexpr const char* CODE = "RIVER7";

// The host sets up (one more computer seat when there is room, its own seat
// through), then presses keys on a rhythm: in its turns the cursor walks,
// Z places on a marked cell, Ctrl hurries the clock; Z also starts the match
// once the guests have chosen, and leaves the result.
std::string host_script() {
    return "270 DOWN\n280 RIGHT\n290 DOWN\n300 DOWN\n310 DOWN\n320 DOWN\n330 RIGHT\n340 Z\n360 Z\n" +
           periodic_keys({{"Z", 41}, {"RIGHT", 23}, {"DOWN", 37}, {"LCTRL", 97}}, 400, 30000);
}

// The guests' keys (no Up and no X: in the set-up those go back). Every guest
// plays the same rhythm: guests that connect together are seated in the order
// their hellos reach the host, which a busy machine changes from run to run,
// and the battle must be the same whichever guest sits where.
std::string guest_script() {
    return periodic_keys({{"Z", 31}, {"LEFT", 19}, {"DOWN", 29}, {"RCTRL", 89}, {"C", 71}}, 200, 30000);
}

struct BattleCase {
    const char* name;
    int guests;
    bool bad_line;
    int frames;   // past the end of the first match, back in the set-up
};

class OnlineBattle : public ::testing::TestWithParam<BattleCase> {};

// The line between a guest (or the watcher) and the host: straight, or a relay.
int line_to_host(const BattleCase& c, int host_port, int seed, std::vector<RelayRun>& relays) {
    if (!c.bad_line) return host_port;
    RelayRun relay = start_relay(host_port, {"--delay", "50", "--jitter", "20", "--loss", "2", "--seed",
                                             std::to_string(seed)});
    relays.push_back(relay);
    return relay.port;
}

TEST_P(OnlineBattle, EveryMachineAndTheWatcherEndWithTheSameTraceAsTheRecordsReplay) {
    const BattleCase& c = GetParam();
    std::string why = loopback_udp_unusable();
    if (!why.empty()) GTEST_SKIP() << why;
    std::string test = std::string("online_battle_") + c.name;
    int port = free_udp_port();
    ASSERT_GT(port, 0);
    std::vector<RelayRun> relays;
    std::vector<Machine> guests;
    std::string frames = std::to_string(c.frames);
    for (int g = 1; g <= c.guests; g++) {
        Machine m = make_machine(test, "guest" + std::to_string(g));
        int to = line_to_host(c, port, g, relays);
        ASSERT_GT(to, 0);
        start_machine(m, {"--join", "127.0.0.1:" + std::to_string(to), "--code", CODE, "--name", m.label, "--unpaced",
                          "--frames", frames, "--keys", keys_file(m, guest_script()), "--record", m.record});
        guests.push_back(m);
    }
    Machine watcher = make_machine(test, "watcher");
    int watch_to = line_to_host(c, port, 99, relays);
    start_machine(watcher, {"--watch", "127.0.0.1:" + std::to_string(watch_to), "--code", CODE, "--name", "watcher",
                            "--unpaced", "--frames", frames});
    // the host starts once every guest has loaded and holds its set-up until
    // they are all in: they come in on one frame however slow their line, so
    // the battle is the same every run
    for (Machine& m : guests) ASSERT_TRUE(wait_for_log(m, "loaded;")) << read_file(m.log);
    ASSERT_TRUE(wait_for_log(watcher, "loaded;")) << read_file(watcher.log);
    Machine host = make_machine(test, "host");
    start_machine(host, {"--host", std::to_string(port), "--code", CODE, "--name", "host", "--unpaced", "--frames",
                         frames, "--wait-for", std::to_string(c.guests), "--keys", keys_file(host, host_script()),
                         "--record", host.record});

    EXPECT_EQ(wait_machine(host), 0) << read_file(host.log);
    for (Machine& m : guests) EXPECT_EQ(wait_machine(m), 0) << m.label << ": " << read_file(m.log);
    EXPECT_EQ(wait_machine(watcher), 0) << read_file(watcher.log);
    for (RelayRun& relay : relays) {
        RelayCounts counts = stop_relay(relay);
        EXPECT_TRUE(counts.reported);
        EXPECT_GT(counts.dropped, 0) << "2 % loss should have dropped something";
    }

    std::vector<std::string> full = lines_of(host.trace);
    ASSERT_EQ((int)full.size(), c.frames);
    for (Machine& m : guests) {
        std::vector<std::string> trace = lines_of(m.trace);
        EXPECT_TRUE(same_frames(full, trace)) << m.label;
        EXPECT_LT(trace_int(trace.front(), "frame"), 300) << m.label << " came in at the set-up";
    }
    EXPECT_TRUE(same_frames(full, lines_of(watcher.trace))) << "the watcher";

    // a whole battle: every guest played a seat, the match ended and the
    // machines came back to the set-up
    int match_start = -1, result = -1, back = -1;
    for (const std::string& line : full) {
        int frame = trace_int(line, "frame"), scene = trace_int(line, "scene");
        if (match_start < 0 && scene == 10) match_start = frame;
        if (match_start > 0 && result < 0 && trace_int(line, "match_phase") == 4) result = frame;
        if (result > 0 && back < 0 && scene == 3) back = frame;
        if (frame == match_start) {
            EXPECT_EQ(trace_int(line, "human_count"), 1 + c.guests);
        }
    }
    EXPECT_GT(match_start, 0);
    EXPECT_GT(result, match_start) << "the match did not end";
    EXPECT_GT(back, result) << "no rematch set-up after the result";

    // a record replays off-screen to the very trace: the host's on a clean
    // line, a guest's (which starts from the state it was sent) on a bad one
    const Machine* replayed = c.bad_line ? &guests.back() : &host;
    for (const Machine* m : {replayed}) {
        std::string dir = scratch_dir(test + "/replay_" + m->label);
        link_data_archive(dir);
        RunResult r = run_headless_game("--dir '" + dir + "' --replay '" + m->record + "'");
        EXPECT_EQ(r.status, 0) << r.errors;
        std::vector<std::string> own = lines_of(m->trace);
        EXPECT_EQ(r.trace, own) << m->label << "'s record replays to another trace";
    }
}

INSTANTIATE_TEST_SUITE_P(Online, OnlineBattle,
                         ::testing::Values(BattleCase{"TwoMachines", 1, false, 8000},
                                           BattleCase{"TwoMachinesOnABadLine", 1, true, 8000},
                                           BattleCase{"FourMachines", 3, false, 7400},
                                           BattleCase{"FourMachinesOnABadLine", 3, true, 7400}),
                         [](const ::testing::TestParamInfo<BattleCase>& info) { return info.param.name; });

}  // namespace
