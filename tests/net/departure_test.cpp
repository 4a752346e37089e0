// SPDX-License-Identifier: GPL-3.0-or-later
// Machines that go: a guest killed in a match becomes a computer seat and
// the others play on alike; the host killed ends the game for its guests,
// which say so, keep the record and leave their files as they were.
#include <gtest/gtest.h>
#include <csignal>
#include "online_support.h"

namespace {

constexpr const char* CODE = "HOLLIN";

std::string host_keys() {
    return "270 DOWN\n280 RIGHT\n290 DOWN\n300 DOWN\n310 DOWN\n320 DOWN\n340 Z\n360 Z\n" +
           periodic_keys({{"Z", 41}, {"RIGHT", 23}, {"LCTRL", 97}}, 400, 9000);
}
std::string guest_keys(int g) { return periodic_keys({{"Z", 31 + g}, {"LEFT", 19 + g}, {"RCTRL", 89 + g}}, 200, 9000); }

// The guests first (each waits until it has loaded), then the host.
void start_game(std::vector<Machine>& guests, Machine& host, int port, int frames) {
    std::string f = std::to_string(frames);
    for (size_t g = 0; g < guests.size(); g++)
        start_machine(guests[g], {"--join", "127.0.0.1:" + std::to_string(port), "--code", CODE, "--name",
                                  guests[g].label, "--unpaced", "--frames", f, "--keys",
                                  keys_file(guests[g], guest_keys((int)g + 1))});
    for (Machine& m : guests) ASSERT_TRUE(wait_for_log(m, "loaded;")) << read_file(m.log);
    start_machine(host, {"--host", std::to_string(port), "--code", CODE, "--name", "host", "--unpaced", "--frames", f,
                         "--wait-for", std::to_string(guests.size()), "--keys", keys_file(host, host_keys())});
}

int human_seats(const std::string& line) {
    int n = trace_int(line, "human_count") + trace_int(line, "cpu_count"), humans = 0;
    for (int s = 0; s < n; s++) humans += trace_seat(line, s, "is_cpu") == 0;
    return humans;
}

TEST(Departures, AGuestKilledInAMatchBecomesAComputerSeatAndTheOthersFinishAlike) {
    std::string why = loopback_udp_unusable();
    if (!why.empty()) GTEST_SKIP() << why;
    int port = free_udp_port();
    std::vector<Machine> guests = {make_machine("departure_guest", "guest1"), make_machine("departure_guest", "guest2")};
    Machine host = make_machine("departure_guest", "host");
    start_game(guests, host, port, 3000);
    // once the match is under way, guest2 is killed without a word
    ASSERT_TRUE(wait_for_trace(guests[1], "match_phase", 2)) << read_file(guests[1].log);
    kill(guests[1].pid, SIGKILL);
    wait_machine(guests[1], 60);

    EXPECT_EQ(wait_machine(host), 0) << read_file(host.log);
    EXPECT_EQ(wait_machine(guests[0]), 0) << read_file(guests[0].log);
    std::vector<std::string> full = lines_of(host.trace);
    ASSERT_EQ(full.size(), 3000u) << "the host played on to the end";
    EXPECT_TRUE(same_frames(full, lines_of(guests[0].trace)));
    EXPECT_NE(read_file(host.log).find("guest2 has left"), std::string::npos) << read_file(host.log);
    // three human seats in the match, then two: the computer took guest2's seat
    // while the match went on
    int before = -1, after = -1;
    for (const std::string& line : full) {
        if (trace_int(line, "scene") != 10) continue;
        if (before < 0) before = human_seats(line);
        after = human_seats(line);
    }
    EXPECT_EQ(before, 3);
    EXPECT_EQ(after, 2);
    EXPECT_EQ(trace_int(full.back(), "scene"), 10) << "the match went on";
}

TEST(Departures, TheHostKilledEndsTheGameForItsGuestWithALineItsFilesIntact) {
    std::string why = loopback_udp_unusable();
    if (!why.empty()) GTEST_SKIP() << why;
    int port = free_udp_port();
    std::vector<Machine> guests = {make_machine("departure_host", "guest1")};
    Machine host = make_machine("departure_host", "host");
    std::string save(64, '\0'), config = std::string("\1\0\0\0\x32\0\0\0\x46\0\0\0", 12);
    save[0] = 3;
    save[4] = 42;
    write_file(guests[0].dir + "/save.dat", save);
    write_file(guests[0].dir + "/config.dat", config);
    start_game(guests, host, port, 20000);
    ASSERT_TRUE(wait_for_trace(guests[0], "match_phase", 2)) << read_file(guests[0].log);
    kill(host.pid, SIGKILL);
    wait_machine(host, 60);

    EXPECT_EQ(wait_machine(guests[0]), 0) << read_file(guests[0].log);
    std::string log = read_file(guests[0].log);
    EXPECT_NE(log.find("the online game is over"), std::string::npos) << log;
    EXPECT_EQ(read_file(guests[0].dir + "/save.dat"), save);
    EXPECT_EQ(read_file(guests[0].dir + "/config.dat"), config);
    // the match so far is kept as a record beside save.dat, and it replays
    std::string kept = guests[0].dir + "/velmora-online-0001.rec";
    ASSERT_FALSE(read_file(kept).empty()) << log;
    std::string dir = scratch_dir("departure_host/replay");
    link_data_archive(dir);
    RunResult r = run_headless_game("--dir '" + dir + "' --replay '" + kept + "'");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.trace, lines_of(guests[0].trace));
}

}  // namespace
