// SPDX-License-Identifier: GPL-3.0-or-later
// velmora-coordinator as players and whoever runs it meet it: over ENet on
// loopback, alone or two of them over one Redis server, with a Redis that
// goes away and comes back, and refusing to start on a secret others can read.
#include "coordinator_support.h"
#include "coordinator/relay_credentials.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the built coordinator program as a child process through the support helpers and talks to
// it over ENet on loopback. The relay secret is written to a file with a chosen mode. The tests
// that need Redis start their own redis-server and are skipped when it is not installed. Every
// test closes its clients before it stops the services it started.
const char SECRET[] = "lab-secret-7f3a9c";

// The mode is set with chmod after writing, so the file has exactly the mode asked for, whatever
// mode write_file created it with. The secret is followed by a newline.
std::string secret_file(const std::string& dir, mode_t mode) {
    std::string path = dir + "/relay-secret";
    write_file(path, std::string(SECRET) + "\n");
    chmod(path.c_str(), mode);
    return path;
}

// The packet carries one LAN candidate. The locator and session are left unset, for the
// coordinator to assign.
CoordinatorPacket host_packet() {
    CoordinatorPacket p;
    p.kind = CO_HOST;
    snprintf(p.game_version, sizeof p.game_version, "1.0.0");
    p.candidate_count = 1;
    p.candidates[0] = Candidate{CANDIDATE_LAN, Endpoint{0xC0A80102, 7849}, 0};
    return p;
}

CoordinatorPacket join_packet(const char* locator) {
    CoordinatorPacket p;
    p.kind = CO_JOIN;
    snprintf(p.locator, sizeof p.locator, "%s", locator);
    snprintf(p.game_version, sizeof p.game_version, "1.0.0");
    return p;
}

// The shell's `command -v` exits with 0 only when redis-server is on the PATH.
bool have_redis() { return system("command -v redis-server >/dev/null 2>&1") == 0; }

// The host lists a game and gets a locator and the address the coordinator saw it from. The guest
// joins with that locator. The guest's first candidate must be that observed address, and the host
// must be told of the guest with the same token.
TEST(CoordinatorProgram, ListsAGameSendsAGuestToItAndIssuesCredentialsWithoutEverShowingTheSecret) {
    std::string dir = scratch_dir("coordinator_program");
    Service c = start_coordinator(dir, "coordinator",
                                  {"--relay", "127.0.0.1:3478", "--relay-secret-file", secret_file(dir, 0600), "--verbose"});
    ASSERT_GT(c.pid, 0) << read_file(c.log);
    CoordinatorClient host, guest;
    ASSERT_TRUE(client_connect(host, c.port));
    ASSERT_TRUE(client_connect(guest, c.port));
    client_send(host, host_packet());
    CoordinatorPacket hosted = client_receive(host);
    ASSERT_EQ(hosted.kind, CO_HOSTED);
    // rfind with position 0 is a starts-with check, because the client's port is chosen anew on
    // each run.
    EXPECT_EQ(endpoint_text(hosted.observed).rfind("127.0.0.1:", 0), 0u);

    client_send(guest, join_packet(hosted.locator));
    CoordinatorPacket joined = client_receive(guest);
    ASSERT_EQ(joined.kind, CO_JOINED);
    EXPECT_EQ(endpoint_text(joined.candidates[0].endpoint), endpoint_text(hosted.observed));
    CoordinatorPacket guest_came = client_receive(host);
    ASSERT_EQ(guest_came.kind, CO_GUEST);
    EXPECT_EQ(guest_came.token, joined.token);

    // An otherwise empty CO_RELAY_ASK is enough. The password is recomputed from the returned user
    // name and the file's secret, so it must come from that secret.
    CoordinatorPacket ask;
    ask.kind = CO_RELAY_ASK;
    client_send(guest, ask);
    CoordinatorPacket relay = client_receive(guest);
    ASSERT_EQ(relay.kind, CO_RELAY);
    EXPECT_EQ(std::string(relay.password), relay_password(SECRET, relay.user));

    // a packet that does not read puts its sender out
    client_send_bytes(guest, {CO_JOIN, COORDINATOR_PROTOCOL, 1, 2});
    // The four bytes hold a kind and the current protocol but too few bytes for a join. The
    // coordinator first answers with CR_MALFORMED and then ends the connection, in that order.
    EXPECT_EQ(client_receive(guest).reason, CR_MALFORMED);
    EXPECT_TRUE(client_dropped(guest));
    client_close(guest);
    client_close(host);
    // stop_service returns the exit status, so 0 here means the program ended on SIGTERM by itself
    // rather than being killed.
    EXPECT_EQ(stop_service(c), 0) << "SIGTERM ends it cleanly";
    std::string log = read_file(c.log);
    EXPECT_NE(log.find(std::string(hosted.locator) + " listed for 127.0.0.1:"), std::string::npos) << log;
    // Neither the secret nor the password just issued may appear anywhere in the log, even with
    // --verbose.
    EXPECT_EQ(log.find(SECRET), std::string::npos) << log;
    EXPECT_EQ(log.find(relay.password), std::string::npos) << log;
}

// Runtime refusals (a secret file others can read, a missing file, no Redis) exit with 1. Bad
// options exit with 2. The Redis case points at a port from free_udp_port, where the test starts
// no Redis.
TEST(CoordinatorProgram, RefusesToStartInOneLineOnASecretOthersCanReadAndOnBadOptions) {
    std::string dir = scratch_dir("coordinator_refusals");
    std::string readable = secret_file(dir, 0644);
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"--relay", "127.0.0.1", "--relay-secret-file", readable}, 1, "can be read by others than root"},
        {{"--relay", "127.0.0.1", "--relay-secret-file", dir + "/none"}, 1, "cannot read the secret file"},
        {{"--redis", "127.0.0.1:" + std::to_string(free_udp_port())}, 1, "cannot reach Redis"},
        {{"--relay-credential-life", "3"}, 2, "bad value for --relay-credential-life"},
        {{"--relay-secret", SECRET}, 2, "unknown argument --relay-secret"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {std::string(VELMORA_BINARY_DIR) + "/coordinator/velmora-coordinator"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string log = dir + "/refusal.log";
        // start_program is used directly, not start_coordinator, because a refusing program never
        // prints the ready line that start_coordinator waits for.
        pid_t pid = start_program(argv, dir, {}, log);
        int raw = wait_for_exit(pid, 30);
        // wait_for_exit gives -1 when the program is still running after 30 s.
        ASSERT_NE(raw, -1);
        std::string said = read_file(log);
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == c.status) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        // No case may get as far as listening.
        EXPECT_EQ(said.find("listening"), std::string::npos);
        if (c.status == 1) {
            // A status-1 refusal must be exactly one line of output.
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
    }
}

// Coordinators a and b share one Redis. The host connects to a and the guest to b, so the locator,
// the join and the candidates all have to pass between them through Redis.
TEST(CoordinatorProgram, TwoCoordinatorsOverOneRedisFindEachOthersGamesAndPassCandidatesBetweenThem) {
    if (!have_redis()) GTEST_SKIP() << "redis-server is not installed";
    std::string dir = scratch_dir("coordinator_redis");
    Service redis = start_redis(dir, free_udp_port());
    ASSERT_GT(redis.pid, 0) << read_file(redis.log);
    std::string at = "127.0.0.1:" + std::to_string(redis.port);
    Service a = start_coordinator(dir, "a", {"--redis", at});
    Service b = start_coordinator(dir, "b", {"--redis", at});
    ASSERT_GT(a.pid, 0) << read_file(a.log);
    ASSERT_GT(b.pid, 0) << read_file(b.log);

    CoordinatorClient host, guest;
    ASSERT_TRUE(client_connect(host, a.port));
    ASSERT_TRUE(client_connect(guest, b.port));
    client_send(host, host_packet());
    CoordinatorPacket hosted = client_receive(host);
    ASSERT_EQ(hosted.kind, CO_HOSTED);
    client_send(guest, join_packet(hosted.locator));
    CoordinatorPacket joined = client_receive(guest);
    ASSERT_EQ(joined.kind, CO_JOINED) << "the code made on one is found through the other";
    EXPECT_EQ(endpoint_text(joined.candidates[0].endpoint), endpoint_text(hosted.observed));
    CoordinatorPacket guest_came = client_receive(host);
    ASSERT_EQ(guest_came.kind, CO_GUEST);
    EXPECT_EQ(guest_came.session, joined.session);

    CoordinatorPacket more;
    more.kind = CO_CANDIDATES;
    more.session = joined.session;
    more.candidate_count = 1;
    // A relayed candidate needs a source address. The same packet is sent both ways, and each side
    // must receive it.
    more.candidates[0] = Candidate{CANDIDATE_RELAYED, Endpoint{0xC6336401, 50000}, 0xC6336414};
    client_send(guest, more);
    EXPECT_EQ(client_receive(host).kind, CO_CANDIDATES);
    client_send(host, more);
    EXPECT_EQ(client_receive(guest).kind, CO_CANDIDATES);

    // the host goes: its code goes with it, on both
    client_close(host);
    CoordinatorClient late;
    ASSERT_TRUE(client_connect(late, b.port));
    CoordinatorPacket answer;
    // The host's departure reaches b some time later, so the join is retried up to 50 times, 200
    // ms apart, until b answers CR_NO_GAME.
    for (int i = 0; i < 50 && answer.reason != CR_NO_GAME; i++) {
        client_send(late, join_packet(hosted.locator));
        answer = client_receive(late);
        if (answer.reason != CR_NO_GAME) usleep(200000);
    }
    EXPECT_EQ(answer.reason, CR_NO_GAME);
    client_close(late);
    client_close(guest);
    stop_service(a);
    stop_service(b);
    stop_service(redis);
}

// The client connects while Redis is up, and then Redis is stopped before it hosts. The hosting
// answer must be CR_TABLE_DOWN, and the log must say Redis is out of reach.
TEST(CoordinatorProgram, ALostRedisRefusesNewGamesWithAReasonUntilItIsBack) {
    if (!have_redis()) GTEST_SKIP() << "redis-server is not installed";
    std::string dir = scratch_dir("coordinator_redis_lost");
    int port = free_udp_port();
    Service redis = start_redis(dir, port);
    ASSERT_GT(redis.pid, 0) << read_file(redis.log);
    Service c = start_coordinator(dir, "coordinator", {"--redis", "127.0.0.1:" + std::to_string(port)});
    ASSERT_GT(c.pid, 0) << read_file(c.log);
    CoordinatorClient host;
    ASSERT_TRUE(client_connect(host, c.port));
    stop_service(redis);
    client_send(host, host_packet());
    EXPECT_EQ(client_receive(host).reason, CR_TABLE_DOWN);
    EXPECT_TRUE(wait_for_text(c.log, "out of reach", 10)) << read_file(c.log);

    // Redis is restarted on the same port, because that is the address the coordinator was given.
    redis = start_redis(dir, port);
    ASSERT_GT(redis.pid, 0) << read_file(redis.log);
    CoordinatorPacket answer;
    // Hosting is retried up to 50 times, 200 ms apart, until the coordinator has reconnected to
    // Redis and lists the game again.
    for (int i = 0; i < 50 && answer.kind != CO_HOSTED; i++) {
        client_send(host, host_packet());
        answer = client_receive(host);
        if (answer.kind != CO_HOSTED) usleep(200000);
    }
    EXPECT_EQ(answer.kind, CO_HOSTED) << read_file(c.log);
    EXPECT_TRUE(wait_for_text(c.log, "is back", 10));
    client_close(host);
    EXPECT_EQ(stop_service(c), 0);
    stop_service(redis);
}

}  // namespace
