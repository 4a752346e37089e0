// SPDX-License-Identifier: GPL-3.0-or-later
// The test relay between an echo server and its clients on loopback: what
// goes through arrives whole, and the faults it is asked for happen at about
// the asked rates, from its seed, and never when not asked for.
#include "loopback_ends.h"
#include "relay_support.h"
#include "test_support.h"
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Relay : ::testing::Test {
    LoopbackEnds ends;
    RelayRun relay;

    void SetUp() override {
        std::string why = loopback_udp_unusable();
        if (!why.empty()) GTEST_SKIP() << why;
    }
    void TearDown() override {
        stop_relay(relay);
        close_loopback_ends(ends);
    }
    // Puts a relay with `options` in front of the echo server.
    void start(const std::vector<std::string>& options, int client_count = 1) {
        if (ends.server < 0) {
            ASSERT_TRUE(open_loopback_ends(ends, client_count));
        }
        relay = start_relay(local_port(ends.server), options);
        ASSERT_GT(relay.pid, 0) << read_file(relay.log);
    }
    // Ends the relay, then takes in what it sent before it ended.
    RelayCounts finish() {
        RelayCounts counts = stop_relay(relay);
        EXPECT_TRUE(counts.reported) << read_file(relay.log);
        pump_until_quiet(ends, 100);
        return counts;
    }
};

// The numbers of the datagrams the server got, in the order they came, the
// end markers left out; each must be whole.
std::vector<uint32_t> numbers_at_server(const LoopbackEnds& ends) {
    std::vector<uint32_t> numbers;
    for (const Arrival& a : ends.at_server) {
        uint32_t number;
        int client;
        EXPECT_TRUE(read_numbered(a.bytes, number, client)) << "a damaged datagram of " << a.bytes.size() << " bytes";
        if (number < FIRST_MARKER) numbers.push_back(number);
    }
    return numbers;
}

size_t distinct(const std::vector<uint32_t>& numbers) { return std::set<uint32_t>(numbers.begin(), numbers.end()).size(); }

size_t out_of_order(const std::vector<uint32_t>& numbers) {
    size_t count = 0;
    for (size_t i = 1; i < numbers.size(); i++) count += numbers[i] < numbers[i - 1];
    return count;
}

}  // namespace

TEST_F(Relay, CarriesDatagramsWholeBothWaysFromTheRelaysPort) {
    ASSERT_NO_FATAL_FAILURE(start({}));
    const size_t sizes[] = {0, 1, 16, 548, 1400, 9000, 65507};
    for (size_t i = 0; i < std::size(sizes); i++) {
        SCOPED_TRACE(sizes[i]);
        std::string bytes = sizes[i] < 5 ? std::string(sizes[i], 'x') : numbered_datagram((uint32_t)i, 0, sizes[i]);
        send_from_client(ends, 0, relay.port, bytes);
        ASSERT_TRUE(pump(ends, 30, [&] { return ends.at_client[0].size() == i + 1; }));
        EXPECT_EQ(ends.at_server.back().bytes, bytes);
        EXPECT_EQ(ends.at_client[0].back().bytes, bytes);
        EXPECT_EQ(ends.at_client[0].back().from_port, relay.port) << "answers come back from the relay's port";
    }
    RelayCounts counts = finish();
    EXPECT_EQ(counts.forwarded, 2 * (long)std::size(sizes));
    EXPECT_EQ(counts.dropped, 0);
}

TEST_F(Relay, GivesEachClientItsOwnAddressAtTheServerAndOnlyItsOwnAnswers) {
    constexpr int CLIENTS = 16;
    ASSERT_NO_FATAL_FAILURE(start({"--delay", "5"}, CLIENTS));
    for (uint32_t n = 0; n < 3; n++)
        for (int c = 0; c < CLIENTS; c++) send_from_client(ends, c, relay.port, numbered_datagram(n, c));
    ASSERT_TRUE(pump(ends, 30, [&] {
        for (const auto& answers : ends.at_client)
            if (answers.size() < 3) return false;
        return true;
    }));
    std::map<int, std::set<int>> ports_of_client;
    for (const Arrival& a : ends.at_server) {
        uint32_t number;
        int client;
        ASSERT_TRUE(read_numbered(a.bytes, number, client));
        ports_of_client[client].insert(a.from_port);
    }
    std::set<int> ports;
    for (int c = 0; c < CLIENTS; c++) {
        ASSERT_EQ(ports_of_client[c].size(), 1u) << "client " << c << " shows as one address";
        ports.insert(*ports_of_client[c].begin());
        EXPECT_EQ(ends.at_client[c].size(), 3u);
        for (const Arrival& answer : ends.at_client[c]) {
            uint32_t number;
            int client;
            ASSERT_TRUE(read_numbered(answer.bytes, number, client));
            EXPECT_EQ(client, c) << "an answer went to another client";
        }
    }
    EXPECT_EQ(ports.size(), (size_t)CLIENTS);
}

TEST_F(Relay, DelaysEachWayByAtLeastTheAskedTime) {
    ASSERT_NO_FATAL_FAILURE(start({"--delay", "60", "--jitter", "20"}));
    for (uint32_t n = 0; n < 10; n++) {
        int64_t sent = clock_us();
        send_from_client(ends, 0, relay.port, numbered_datagram(n, 0));
        // a loose upper bound: the answer comes at all
        ASSERT_TRUE(pump(ends, 30, [&] { return ends.at_client[0].size() == n + 1; }));
        EXPECT_GE(ends.at_server[n].time_us - sent, 60000);
        EXPECT_GE(ends.at_client[0][n].time_us - sent, 120000);
    }
}

TEST_F(Relay, LosesAndDuplicatesAtAboutTheAskedRatesAndCountsWhatItDid) {
    struct Case {
        const char* loss;
        const char* duplicate;
    };
    const Case cases[] = {{"10", "0"}, {"0.5", "0"}, {"0", "5"}, {"20", "20"}};
    constexpr int SENT = 3000;
    ASSERT_TRUE(open_loopback_ends(ends, 1));
    ends.echo = false;   // one way only, so the relay sees the same datagrams in the same order every run
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("loss ") + c.loss + " duplicate " + c.duplicate);
        ends.at_server.clear();
        ASSERT_NO_FATAL_FAILURE(start({"--loss", c.loss, "--duplicate", c.duplicate, "--seed", "5"}));
        send_numbered_in_bursts(ends, relay.port, SENT);
        int markers = flush_through_relay(ends, relay.port);
        ASSERT_GT(markers, 0);
        RelayCounts counts = finish();
        std::vector<uint32_t> numbers = numbers_at_server(ends);
        size_t arrived = distinct(numbers);
        size_t copies = numbers.size() - arrived;
        double loss = atof(c.loss), duplicate = atof(c.duplicate);
        EXPECT_NEAR(100.0 * (SENT - arrived) / SENT, loss, 0.2 * loss + 0.3);
        EXPECT_NEAR(100.0 * copies / arrived, duplicate, 0.2 * duplicate + 0.3);
        // every datagram taken in, and every copy made, was sent on or dropped
        EXPECT_EQ(counts.forwarded, (long)ends.at_server.size());
        EXPECT_EQ(counts.forwarded + counts.dropped, SENT + markers + counts.duplicated);
        EXPECT_GE(counts.duplicated, (long)copies);
        EXPECT_LE(counts.duplicated, (long)copies + markers);
        EXPECT_EQ(counts.reordered, 0);
    }
}

TEST_F(Relay, TheSameSeedLosesTheSameDatagrams) {
    ASSERT_TRUE(open_loopback_ends(ends, 1));
    ends.echo = false;
    std::vector<std::vector<uint32_t>> runs;
    for (const char* seed : {"11", "11", "12"}) {
        ends.at_server.clear();
        ASSERT_NO_FATAL_FAILURE(start({"--loss", "30", "--duplicate", "10", "--seed", seed}));
        send_numbered_in_bursts(ends, relay.port, 600);
        ASSERT_GT(flush_through_relay(ends, relay.port), 0);
        finish();
        std::vector<uint32_t> numbers = numbers_at_server(ends);
        std::sort(numbers.begin(), numbers.end());
        runs.push_back(numbers);
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_NE(runs[0], runs[2]);
}

TEST_F(Relay, ReordersOnlyWhenAskedAndNeverLosesWhatItHoldsBack) {
    struct Case {
        std::vector<std::string> options;
        bool reorders;
    };
    const Case cases[] = {
        {{}, false},
        {{"--delay", "20"}, false},
        {{"--delay", "20", "--loss", "10"}, false},
        {{"--jitter", "30"}, true},   // a later datagram with less jitter overtakes
        {{"--reorder", "20"}, true},
        {{"--delay", "10", "--reorder", "20", "--seed", "9"}, true},
    };
    constexpr int SENT = 400;
    ASSERT_TRUE(open_loopback_ends(ends, 1));
    ends.echo = false;
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& o : c.options) name += o + " ";
        SCOPED_TRACE(name);
        ends.at_server.clear();
        ASSERT_NO_FATAL_FAILURE(start(c.options));
        send_numbered_in_bursts(ends, relay.port, SENT);
        bool lossy = std::find(c.options.begin(), c.options.end(), "--loss") != c.options.end();
        if (lossy)
            pump_until_quiet(ends, 100);
        else
            EXPECT_TRUE(pump(ends, 30, [&] { return ends.at_server.size() == SENT; })) << "held back, then lost";
        RelayCounts counts = finish();
        std::vector<uint32_t> numbers = numbers_at_server(ends);
        EXPECT_EQ(distinct(numbers), numbers.size());
        if (c.reorders) {
            EXPECT_GT(out_of_order(numbers), (size_t)SENT / 20);
        } else {
            EXPECT_EQ(out_of_order(numbers), 0u);
            EXPECT_EQ(counts.reordered, 0);
        }
        if (std::find(c.options.begin(), c.options.end(), "--reorder") != c.options.end()) {
            EXPECT_NEAR(100.0 * counts.reordered / SENT, 20, 6);
        }
    }
}

TEST_F(Relay, BlackoutDropsEverythingOnTheWayUntilTurnedOff) {
    ASSERT_NO_FATAL_FAILURE(start({"--delay", "1000"}));
    ends.echo = false;
    send_from_client(ends, 0, relay.port, numbered_datagram(0, 0));   // still on its way when the blackout comes
    ASSERT_EQ(toggle_relay_blackout(relay), "blackout on");
    for (uint32_t n = 1; n <= 20; n++) send_from_client(ends, 0, relay.port, numbered_datagram(n, 0));
    // longer than their delay: were they not dropped, they would show
    pump(ends, 1.3, [] { return false; });
    EXPECT_TRUE(ends.at_server.empty());
    ASSERT_EQ(toggle_relay_blackout(relay), "blackout off");
    for (uint32_t n = 21; n <= 25; n++) send_from_client(ends, 0, relay.port, numbered_datagram(n, 0));
    ASSERT_TRUE(pump(ends, 30, [&] { return ends.at_server.size() == 5; }));
    EXPECT_EQ(numbers_at_server(ends), (std::vector<uint32_t>{21, 22, 23, 24, 25}));
    RelayCounts counts = stop_relay(relay, SIGINT);
    ASSERT_TRUE(counts.reported) << read_file(relay.log);
    EXPECT_EQ(counts.forwarded, 5);
    EXPECT_EQ(counts.dropped, 21);
}

TEST_F(Relay, GoesSilentForGoodAfterTheAskedTime) {
    ASSERT_NO_FATAL_FAILURE(start({"--delay", "1000", "--drop-after-ms", "400"}));
    ends.echo = false;
    send_from_client(ends, 0, relay.port, numbered_datagram(0, 0));
    ASSERT_EQ(next_relay_line(relay, 30), "silent");
    for (uint32_t n = 1; n <= 10; n++) send_from_client(ends, 0, relay.port, numbered_datagram(n, 0));
    pump(ends, 1.3, [] { return false; });
    RelayCounts counts = finish();
    EXPECT_TRUE(ends.at_server.empty());
    EXPECT_EQ(counts.forwarded, 0);
    EXPECT_EQ(counts.dropped, 11);
}

TEST_F(Relay, RefusesBadOptionsAndABusyPortSayingWhy) {
    int busy = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(busy, (sockaddr*)&address, sizeof address), 0);
    std::string busy_port = std::to_string(local_port(busy));
    struct Case {
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        {"", 2},
        {"--listen 0", 2},
        {"--to 127.0.0.1:9", 2},
        {"--listen 0 --to 127.0.0.1", 2},
        {"--listen 0 --to :9", 2},
        {"--listen 0 --to 127.0.0.1:0", 2},
        {"--listen 0 --to 127.0.0.1:70000", 2},
        {"--listen 70000 --to 127.0.0.1:9", 2},
        {"--listen 0 --to 127.0.0.1:9 --loss 101", 2},
        {"--listen 0 --to 127.0.0.1:9 --loss nan", 2},
        {"--listen 0 --to 127.0.0.1:9 --duplicate 5%", 2},
        {"--listen 0 --to 127.0.0.1:9 --reorder -1", 2},
        {"--listen 0 --to 127.0.0.1:9 --delay 1.5", 2},
        {"--listen 0 --to 127.0.0.1:9 --seed -3", 2},
        {"--listen 0 --to 127.0.0.1:9 --jitter", 2},
        {"--listen 0 --to 127.0.0.1:9 --bogus 1", 2},
        {"--listen " + busy_port + " --to 127.0.0.1:9", 1},
    };
    std::string folder = scratch_dir("relay_refusals");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        int raw = system(("timeout 30 '" + relay_program() + "' " + c.arguments + " </dev/null >'" + folder +
                          "/output' 2>'" + folder + "/errors'")
                             .c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), c.status);
        std::string errors = read_file(folder + "/errors");
        EXPECT_EQ(errors.rfind("udp-relay: ", 0), 0u) << errors;
        EXPECT_EQ(read_file(folder + "/output"), "") << "never ready";
    }
    close(busy);
}

TEST_F(Relay, HelpPrintsTheUsageAndAsksForNothingElse) {
    std::string folder = scratch_dir("relay_help");
    for (const char* arguments : {"--help", "--listen 0 --help"}) {
        SCOPED_TRACE(arguments);
        int raw = system(("timeout 30 '" + relay_program() + "' " + arguments + " </dev/null >'" + folder +
                          "/output' 2>'" + folder + "/errors'")
                             .c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 0);
        EXPECT_EQ(read_file(folder + "/output").rfind("usage: udp-relay --listen PORT", 0), 0u) << read_file(folder + "/output");
        EXPECT_EQ(read_file(folder + "/errors"), "");
    }
}
