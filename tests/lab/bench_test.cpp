// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmarks across the lab's routers, never run by ctest (their names start
// with DISABLED_): run them as root with
//   build/tests/lab_tests --gtest_also_run_disabled_tests --gtest_filter='LabBench.*'
// They print their figures: the time from `velmora --join CODE` to the
// set-up, punched and relayed, and the relay's bytes a second in a game of
// four machines that all play through it.
#include "lab_test.h"
#include "lab_game.h"
#include <algorithm>
#include <cstring>
#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> runner(const Machine& m, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {std::string(VELMORA_BINARY_DIR) + "/velmora-headless", "--dir", m.dir, "--trace",
                                     m.trace, "--coordinator", LAB_SERVICES};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// Milliseconds from now until the machine's log holds `text` (-1: it never did).
double ms_until(const Machine& m, const std::string& text, Clock::time_point from) {
    if (!wait_for_log(m, text, 120)) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

std::string command_output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// Bytes in and out of the public network's own stack (the relay and the coordinator).
long long public_bytes(const Lab& lab) {
    std::string out = command_output("ip -n " + lab.pub + " -s -j link show br0");
    long long total = 0;
    for (const char* key : {"\"rx\":{\"bytes\":", "\"tx\":{\"bytes\":"}) {
        size_t at = out.find(key);
        if (at != std::string::npos) total += atoll(out.c_str() + at + strlen(key));
    }
    return total;
}

class LabBench : public LabTest {
protected:
    void start_services(const std::string& name, const std::vector<int>& homes) {
        ASSERT_NO_FATAL_FAILURE(build("bench-" + name, homes, true));
        std::string error, secret = lab.dir + "/relay-secret";
        write_file(secret, lab.relay_secret + "\n");
        chmod(secret.c_str(), 0600);
        ASSERT_TRUE(lab_start_coordinator(lab, 7850, {"--relay", LAB_SERVICES, "--relay-secret-file", secret}, error))
            << error;
    }
};

TEST_F(LabBench, DISABLED_FromJoinByCodeToTheSetUpPunchedAndRelayed) {
    struct Case {
        const char* name;
        std::vector<int> homes;
    };
    for (const Case& c : {Case{"punched", {HOME_CONE, HOME_CONE}}, Case{"relayed", {HOME_SYMMETRIC, HOME_SYMMETRIC}}}) {
        ASSERT_NO_FATAL_FAILURE(start_services(c.name, c.homes));
        std::vector<double> total, finding;
        for (int round = 0; round < 5; round++) {
            std::string test = std::string("lab-bench-") + c.name + "-" + std::to_string(round);
            Machine host = make_machine(test, "host"), guest = make_machine(test, "guest");
            // both end by themselves, so the host gives its relay allocation back before the next round
            host.pid = lab_start(lab.homes[0].host,
                                 runner(host, {"--host", "--wait-for", "1", "--unpaced", "--frames", "900"}), host.dir,
                                 host.log);
            std::string code = code_of(host);
            ASSERT_FALSE(code.empty()) << read_file(host.log);
            Clock::time_point start = Clock::now();
            guest.pid = lab_start(lab.homes[1].host, runner(guest, {"--join", code, "--unpaced", "--frames", "900"}),
                                  guest.dir, guest.log);
            double loaded = ms_until(guest, "finding the game", start);
            double joined = ms_until(guest, "joined the game at", start);
            ASSERT_GT(joined, 0) << read_file(guest.log);
            EXPECT_NE(read_file(guest.log).find(std::string("reached ") + c.name), std::string::npos);
            total.push_back(joined);
            finding.push_back(joined - loaded);
            for (Machine* m : {&guest, &host}) EXPECT_EQ(wait_machine(*m, 120), 0) << read_file(m->log);
        }
        std::sort(total.begin(), total.end());
        std::sort(finding.begin(), finding.end());
        printf("join by code, %s: median %.0f ms from the command to the set-up (%.0f ms of it from the end of "
               "loading), 5 runs, slowest %.0f ms\n",
               c.name, total[2], finding[2], total[4]);
    }
}

TEST_F(LabBench, DISABLED_TheRelaysBytesASecondInAGameOfFourMachines) {
    ASSERT_NO_FATAL_FAILURE(
        start_services("four", {HOME_SYMMETRIC, HOME_SYMMETRIC, HOME_SYMMETRIC, HOME_SYMMETRIC}));
    constexpr int FRAMES = 2400;   // 40 s at 60 frames a second
    Machine host = make_machine("lab-bench-four", "host");
    host.pid = lab_start(lab.homes[0].host,
                         runner(host, {"--host", "--wait-for", "3", "--frames", std::to_string(FRAMES)}), host.dir,
                         host.log);
    std::string code = code_of(host);
    ASSERT_FALSE(code.empty()) << read_file(host.log);
    std::vector<Machine> guests;
    for (int g = 1; g <= 3; g++) {
        guests.push_back(make_machine("lab-bench-four", "guest" + std::to_string(g)));
        Machine& m = guests.back();
        m.pid = lab_start(lab.homes[g].host, runner(m, {"--join", code, "--frames", std::to_string(FRAMES)}), m.dir,
                          m.log);
    }
    for (Machine& m : guests) ASSERT_TRUE(wait_for_log(m, "the host reached relayed", 120)) << read_file(m.log);
    long long before = public_bytes(lab);
    Clock::time_point start = Clock::now();
    EXPECT_EQ(wait_machine(host, 300), 0) << read_file(host.log);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    long long bytes = public_bytes(lab) - before;
    for (Machine& m : guests) wait_machine(m, 60);
    printf("the relay in a game of four machines, all relayed: %.0f bytes a second in and out (%lld bytes in %.1f s)\n",
           bytes / seconds, bytes, seconds);
}

}  // namespace
