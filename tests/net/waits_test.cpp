// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting for another machine's keys: a key tapped on a machine while its
// frames wait still counts, and a machine runs exactly as far ahead of the
// keys it lacks as its prediction window lets it, no further. The guest here
// runs in lockstep, fed a line at a time by the test, so the host waits for
// it on most passes, and its line goes dark for a while through the relay;
// in the end the host vanishes from the set-up, and the guest, which never
// saw a match, keeps no record.
#include <gtest/gtest.h>
#include "online_support.h"
#include <atomic>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* CODE = "TARN4";
constexpr int TAPS = 20;

int last_frame(const std::string& path) {
    std::vector<std::string> lines = lines_of(path);
    return lines.empty() ? -1 : trace_int(lines.back(), "frame");
}

bool wait_for_shown_frame(const Machine& m, int frame, double seconds) {
    for (auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
         std::chrono::steady_clock::now() < until;) {
        if (last_frame(m.shown_trace) >= frame) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(Waits, KeysTappedWhileFramesWaitCountAndNoMachineRunsPastItsWindow) {
    std::string why = loopback_udp_unusable();
    if (!why.empty()) GTEST_SKIP() << why;
    int port = free_udp_port();
    RelayRun relay = start_relay(port, {});
    ASSERT_GT(relay.pid, 0) << read_file(relay.log);
    Machine guest = make_machine("waits", "guest"), host = make_machine("waits", "host");
    int feed = start_fed_machine(guest, {"--join", "127.0.0.1:" + std::to_string(relay.port), "--code", CODE, "--name",
                                         "guest", "--lockstep", "--frames", "100000"});
    ASSERT_GE(feed, 0);
    // the guest's keys come a frame every 50 ms: the host, at 60 frames a
    // second, waits for them on most of its passes
    std::atomic<bool> feeding{true};
    std::thread feeder([&] {
        while (feeding) {
            (void)!write(feed, "\n", 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    struct StopFeeding {
        std::atomic<bool>& feeding;
        std::thread& feeder;
        int feed;
        ~StopFeeding() {
            feeding = false;
            if (feeder.joinable()) feeder.join();
            close(feed);
        }
    } stop_feeding{feeding, feeder, feed};
    ASSERT_TRUE(wait_for_log(guest, "loaded;")) << read_file(guest.log);
    // the host taps Right on the set-up's first row, one pass at a time,
    // every 40 passes: online that row changes nothing, but each tap sounds
    constexpr int TAPS_FROM = 400;
    start_machine(host,
                  {"--host", std::to_string(port), "--code", CODE, "--name", "host", "--wait-for", "1", "--shown-trace",
                   host.shown_trace, "--frames", "100000"},
                  {"VELMORA_TEST_TAPS=" + std::to_string(TAPS_FROM) + ":40:" + std::to_string(TAPS) + ":RIGHT"});
    ASSERT_TRUE(wait_for_log(host, "tapped " + std::to_string(TAPS) + " times")) << read_file(host.log);

    // the guest's line goes dark: the host runs on to exactly its window
    // past the last frame it has the guest's keys for, and stops there
    size_t told_before = read_file(host.log).size();
    ASSERT_EQ(toggle_relay_blackout(relay), "blackout on");
    const std::string waiting = "waiting for guest (frame ";
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         std::chrono::steady_clock::now() < until && read_file(host.log).find(waiting, told_before) == std::string::npos;)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string log = read_file(host.log);
    size_t at = log.find(waiting, told_before);
    ASSERT_NE(at, std::string::npos) << log;
    int needed = 0, ahead = 0;
    ASSERT_EQ(sscanf(log.c_str() + at + waiting.size(), "%d; %d frames", &needed, &ahead), 2) << log;
    EXPECT_EQ(ahead, 10) << "on loopback the window is the least there is, 10 frames";
    ASSERT_TRUE(wait_for_shown_frame(host, needed - 1 + ahead, 60));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(last_frame(host.shown_trace), needed - 1 + ahead) << "the host ran past its window";
    ASSERT_EQ(toggle_relay_blackout(relay), "blackout off");
    ASSERT_TRUE(wait_for_trace(host, "frame", needed + 60)) << read_file(host.log);
    // every tap counted, though nearly all came while the host waited (the
    // last one, perhaps, while the line was dark)
    int sounds = 0;
    for (const std::string& line : lines_of(host.trace)) {
        if (trace_int(line, "frame") <= TAPS_FROM) continue;
        EXPECT_EQ(trace_int(line, "menu_index"), 0);
        for (const std::string& sound : trace_sounds(line)) sounds += sound == "select";
    }
    EXPECT_EQ(sounds, TAPS);

    // the host vanishes: the guest leaves after the silence, keeping no
    // record of a game that never left the set-up
    kill(host.pid, SIGKILL);
    wait_machine(host, 60);
    EXPECT_EQ(wait_machine(guest), 0) << read_file(guest.log);
    stop_relay(relay);
    EXPECT_NE(read_file(guest.log).find("the online game is over"), std::string::npos) << read_file(guest.log);
    EXPECT_TRUE(read_file(guest.dir + "/velmora-online-0001.rec").empty()) << "a record of the set-up alone";
}

}  // namespace
