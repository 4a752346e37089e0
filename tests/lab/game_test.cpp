// SPDX-License-Identifier: GPL-3.0-or-later
// Whole games across the lab's routers: velmora-headless hosts in one home
// with the lab's coordinator, prints the code, and a guest in another home
// joins by that code alone, punched where the routers allow and relayed where
// they do not; both say how the other is reached, and their traces are the
// same frame for frame, also when the guest asks another coordinator that
// shares the host's one's table over Redis. A wrong code is refused (and
// strangers through the relay, all from the relay's address, are counted
// each by its own allocation, so they do not lock out the guest), --no-relay between symmetric
// routers fails with its reason, and a coordinator that does not answer, or
// a relay that refuses the guest's credentials, ends the try in one line.
#include "lab_test.h"
#include "lab_game.h"
#include "net/join_code.h"
#include <csignal>
#include <sys/stat.h>

namespace {

constexpr int FRAMES = 900;

std::vector<std::string> runner(const Machine& m, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {std::string(VELMORA_BINARY_DIR) + "/velmora-headless", "--dir", m.dir, "--trace",
                                     m.trace, "--unpaced", "--frames", std::to_string(FRAMES), "--coordinator",
                                     LAB_SERVICES};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

void start_in(Machine& m, const std::string& ns, const std::vector<std::string>& args) {
    m.pid = lab_start(ns, runner(m, args), m.dir, m.log);
}

// Ends a machine the test no longer needs (a host still waiting for a guest).
void stop(Machine& m) {
    if (m.pid > 0) kill(m.pid, SIGTERM);
    wait_machine(m, 20);
}

class LabGame : public LabTest {
protected:
    // The relay and a coordinator on 7850; with `redis`, a second one on 7851 sharing its table.
    void start_services(const std::string& name, bool redis = false) {
        ASSERT_NO_FATAL_FAILURE(build("game-" + name, homes, true));
        std::string error, secret = lab.dir + "/relay-secret";
        write_file(secret, lab.relay_secret + "\n");
        chmod(secret.c_str(), 0600);
        std::vector<std::string> args = {"--relay", LAB_SERVICES, "--relay-secret-file", secret};
        if (redis) {
            ASSERT_TRUE(lab_start_redis(lab, error)) << error;
            args.insert(args.end(), {"--redis", LAB_SERVICES});
        }
        ASSERT_TRUE(lab_start_coordinator(lab, 7850, args, error)) << error;
        if (redis) {
            ASSERT_TRUE(lab_start_coordinator(lab, 7851, args, error)) << error;
        }
    }
    std::vector<int> homes;
};

TEST_F(LabGame, AGuestJoinsByTheCodeAloneAndBothPlayTheSameGamePunchedOrRelayed) {
    struct Case {
        const char* name;
        std::vector<int> homes;
        const char* way;
        bool two_coordinators;   // the guest asks another coordinator sharing the host's one's table
        int strangers;           // machines with a wrong code before the guest
    };
    const Case cases[] = {
        {"cone-cone", {HOME_CONE, HOME_CONE}, "punched", false, 1},
        {"cone-cgnat", {HOME_CONE, HOME_CGNAT}, "punched", false, 0},
        // as many wrong codes as one address may send in a minute, all from the relay's address
        {"symmetric-symmetric", {HOME_SYMMETRIC, HOME_SYMMETRIC}, "relayed", false, WRONG_CODES_PER_MINUTE},
        {"two-coordinators", {HOME_CGNAT, HOME_SYMMETRIC}, "relayed", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        homes = c.homes;
        ASSERT_NO_FATAL_FAILURE(start_services(c.name, c.two_coordinators));
        Machine host = make_machine(std::string("lab-game-") + c.name, "host");
        Machine guest = make_machine(std::string("lab-game-") + c.name, "guest");
        start_in(host, lab.homes[0].host, {"--host", "--name", "host", "--wait-for", "1"});
        std::string code = code_of(host);
        ASSERT_FALSE(code.empty()) << read_file(host.log);

        if (c.strangers > 0) {
            // the right game, the wrong proof: found, then refused by the host; through the
            // relay each stranger is counted by its own allocation, so the guest still gets in
            std::vector<Machine> strangers;
            for (int i = 0; i < c.strangers; i++) {
                strangers.push_back(make_machine(std::string("lab-game-") + c.name, "stranger" + std::to_string(i)));
                start_in(strangers.back(), lab.homes[1].host,
                         {"--join", code.substr(0, 7) + "ABCDEF-GHJKL" + CODE_SYMBOLS[i], "--name", "stranger"});
            }
            for (Machine& m : strangers) {
                EXPECT_EQ(wait_machine(m, 120), 1) << read_file(m.log);
                EXPECT_NE(read_file(m.log).find("wrong code"), std::string::npos) << read_file(m.log);
            }
        }

        std::vector<std::string> guest_args = {"--join", code, "--name", "guest"};
        if (c.two_coordinators) guest_args.insert(guest_args.end(), {"--coordinator", std::string(LAB_SERVICES) + ":7851"});
        start_in(guest, lab.homes[1].host, guest_args);
        EXPECT_EQ(wait_machine(guest, 300), 0) << read_file(guest.log);
        EXPECT_EQ(wait_machine(host, 120), 0) << read_file(host.log);
        EXPECT_NE(read_file(guest.log).find(std::string("the host reached ") + c.way + ", round trip "),
                  std::string::npos)
            << read_file(guest.log);
        EXPECT_NE(read_file(host.log).find(std::string("guest reached ") + c.way + ", round trip "), std::string::npos)
            << read_file(host.log);
        std::vector<std::string> full = lines_of(host.trace);
        EXPECT_EQ(full.size(), (size_t)FRAMES);
        EXPECT_TRUE(same_frames(full, lines_of(guest.trace)));
    }
}

TEST_F(LabGame, WithoutAWayAcrossTheRoutersTheGuestEndsInOneLineAndTheHostPlaysOn) {
    homes = {HOME_SYMMETRIC, HOME_SYMMETRIC};
    ASSERT_NO_FATAL_FAILURE(start_services("apart", true));
    // a coordinator sharing the table whose credentials the relay does not take
    // (made from another secret): the relay turns them away as it turns away
    // credentials that ran out
    std::string error, wrong_secret = lab.dir + "/wrong-secret";
    write_file(wrong_secret, lab.relay_secret + "-not\n");
    chmod(wrong_secret.c_str(), 0600);
    ASSERT_TRUE(lab_start_coordinator(lab, 7852,
                                      {"--relay", LAB_SERVICES, "--relay-secret-file", wrong_secret, "--redis", LAB_SERVICES},
                                      error))
        << error;
    Machine host = make_machine("lab-game-apart", "host");
    start_in(host, lab.homes[0].host, {"--host", "--name", "host", "--wait-for", "1"});
    std::string code = code_of(host);
    ASSERT_FALSE(code.empty()) << read_file(host.log);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* line;
    };
    const Case cases[] = {
        {"no-relay", {"--join", code, "--no-relay"},
         "cannot reach the game of that code: the routers keep the two machines apart, and --no-relay leaves out the "
         "relay"},
        {"coordinator-down", {"--join", code, "--coordinator", std::string(LAB_SERVICES) + ":7999"},
         "cannot reach the game of that code: the coordinator does not answer"},
        {"game-over", {"--join", "ABCDEF-" + code.substr(7)}, "cannot reach the game of that code: "},
        {"relay-refuses", {"--join", code, "--coordinator", std::string(LAB_SERVICES) + ":7852"},
         "cannot reach the game of that code: the relay refused this machine's credentials (expired, or not the relay's)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine guest = make_machine("lab-game-apart", c.name);
        start_in(guest, lab.homes[1].host, c.args);
        EXPECT_EQ(wait_machine(guest, 120), 1) << read_file(guest.log);
        EXPECT_NE(read_file(guest.log).find(c.line), std::string::npos) << read_file(guest.log);
    }
    EXPECT_EQ(kill(host.pid, 0), 0) << "the host plays on: " << read_file(host.log);
    stop(host);
}

}  // namespace
