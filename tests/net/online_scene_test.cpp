// SPDX-License-Identifier: GPL-3.0-or-later
// The online scene, driven off-screen: O on the Title opens it; its fields
// take typed text (Z, X and C too), refuse a bad entry on the screen with the
// text kept, and Esc leaves them without losing it; two runners host and join
// through it on loopback, come back to it when the game ends (a refusal and
// the end's reason shown) and play a second game on the same port.
#include <gtest/gtest.h>
#include <algorithm>
#include "online_support.h"
#include "coordinator_support.h"
#include "net/net.h"
#include "net/online_text.h"
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int SCENE_ONLINE = 12;
constexpr int TITLE_READY = 250;
// O at the Title's first frame of input: 32 frames out, 64 in
constexpr int O_PRESSED = TITLE_READY + 2;
constexpr int SCENE_READY = O_PRESSED + 32 + 64;

// A string value inside the trace's online_scene object ("" when absent).
std::string scene_value(const std::string& line, const std::string& field) {
    size_t object = line.find("\"online_scene\":");
    if (object == std::string::npos) return "";
    std::string key = "\"" + field + "\":\"";
    size_t at = line.find(key, object);
    if (at == std::string::npos) return "";
    std::string value;
    for (at += key.size(); at < line.size() && line[at] != '"'; at++) {
        if (line[at] == '\\') at++;
        value += line[at];
    }
    return value;
}

int scene_int(const std::string& line, const std::string& field) {
    size_t object = line.find("\"online_scene\":");
    return object == std::string::npos ? -99 : trace_int(line.substr(object), field);
}

// A key script: O on the Title, then one step every other frame from the
// scene's first frame of input (SCENE_READY + 4).
std::string scene_keys(const std::vector<std::string>& steps) {
    std::string script = std::to_string(O_PRESSED) + " O\n";
    for (size_t i = 0; i < steps.size(); i++) script += std::to_string(SCENE_READY + 4 + 2 * (int)i) + " " + steps[i] + "\n";
    return script;
}

// Pixels of the screen's foot (where the scene tells why) that are not the
// frame picture's dark ground.
int lit_pixels_at_foot(const Shot& shot) {
    int lit = 0;
    for (int y = 400; y < 470; y++)
        for (int x = 30; x < 620; x++) {
            uint32_t p = shot[(size_t)y * 640 + x];
            lit += ((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) > 300;
        }
    return lit;
}

TEST(OnlineScene, FieldsTakeTypedTextAndRefuseABadEntryWithoutLosingIt) {
    std::string dir = scratch_dir("online_scene_fields");
    add_data_folder(dir);
    // one step every other frame from the scene's first frame of input
    const std::vector<std::string> steps = {
        "Z",                     // 0 Host: the port field, 7849 as it was
        "\"7x0\"",               // 1 typing replaces it
        "ENTER",                 // 2 not a port: refused, the field kept
        "BACKSPACE", "ESC",      // 3 "7x", 4 left
        "Z", "ESC",              // 5 back in: "7x" again, 6 left
        "DOWN", "Z",             // 7, 8 Join: the address field
        "\"zx c#1\"", "ENTER",   // 9 the letters the game reads, typed as text; 10 refused
        "ESC", "DOWN", "DOWN", "DOWN", "Z",   // 11-15 Your name
        "BACKSPACE",             // 16 the name shown is cleared at once
        "\"\xFFZo\xC3\xAB X\"",   // 17 a byte that is no letter is left out, a letter beyond ASCII kept
        "ENTER", "Z",            // 18 the name taken, 19 and shown again
        "ESC", "UP", "Z",        // 20-22 the list: this run looks for nothing
        "X", "ESC",              // 23 back to the menu, 24 Esc there leaves for the Title
    };
    std::string script = std::to_string(TITLE_READY - 30) + " O\n" + scene_keys(steps);
    auto frame = [](size_t step) { return SCENE_READY + 4 + 2 * (int)step; };
    write_file(dir + "/keys.txt", script);
    int last = frame(steps.size() - 1) + 34;
    RunResult r = run_headless_game("--dir '" + dir + "' --keys '" + dir + "/keys.txt' --frames " +
                                    std::to_string(last) + " --shot " + std::to_string(frame(1)) + ":'" + dir +
                                    "/before.png' --shot " + std::to_string(frame(2)) + ":'" + dir + "/refused.png'");
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(r.trace.size(), (size_t)last);
    auto at = [&](size_t step) -> const std::string& { return r.trace.at((size_t)frame(step) - 1); };

    EXPECT_EQ(trace_int(r.trace.at(TITLE_READY - 1), "scene"), 1) << "O during the fade-in does nothing";
    EXPECT_EQ(trace_int(r.trace.at(O_PRESSED + 32), "scene"), SCENE_ONLINE);
    EXPECT_EQ(trace_int(r.trace.at(O_PRESSED + 32), "menu_index"), 0);
    EXPECT_EQ(scene_value(at(0), "field"), "port");
    EXPECT_EQ(scene_value(at(0), "text"), "7849");
    EXPECT_EQ(scene_value(at(1), "text"), "7x0");
    EXPECT_EQ(scene_value(at(2), "mode"), "field");
    EXPECT_NE(scene_value(at(2), "line").find("not a port"), std::string::npos) << at(2);
    EXPECT_GT(lit_pixels_at_foot(read_shot(dir + "/refused.png")), lit_pixels_at_foot(read_shot(dir + "/before.png")) + 200)
        << "the refusal is on the screen";
    EXPECT_EQ(scene_value(at(3), "text"), "7x");
    EXPECT_EQ(scene_value(at(4), "mode"), "menu");
    EXPECT_EQ(scene_value(at(5), "text"), "7x") << "leaving the field lost nothing";

    // Z, X and C typed into a field are letters, not confirm and back
    EXPECT_EQ(scene_value(at(9), "field"), "address");
    EXPECT_EQ(scene_value(at(9), "text"), "zx c#1");
    EXPECT_EQ(trace_int(at(9), "menu_index"), 1);
    EXPECT_NE(scene_value(at(10), "line").find("is not a host name"), std::string::npos) << at(10);
    EXPECT_EQ(scene_value(at(10), "text"), "zx c#1");

    EXPECT_EQ(scene_value(at(15), "field"), "name");
    EXPECT_EQ(scene_value(at(16), "text"), "");
    EXPECT_EQ(scene_value(at(17), "text"), "Zo\xC3\xAB X");
    EXPECT_EQ(scene_value(at(18), "mode"), "menu");
    // the name as the others will see it: printable ASCII, Z and X as typed
    std::string name = scene_value(at(19), "text");
    EXPECT_EQ(name.substr(0, 2), "Zo") << name;
    EXPECT_EQ(name.substr(name.size() - 2), " X") << name;
    EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) << name;

    EXPECT_EQ(scene_value(at(22), "mode"), "list");
    EXPECT_EQ(scene_int(at(22), "looking"), 0) << "the runner sends no query unless asked";
    EXPECT_EQ(scene_value(at(23), "mode"), "menu");
    EXPECT_EQ(trace_int(r.trace.back(), "scene"), 1) << "Esc on the menu left for the Title";
}

// The router's port is the player's choice: the scene's entry flips it, the
// window game keeps it in router.dat (anything but a stored "off" is on), and
// --no-port-mapping keeps it off for the run whatever the file says.
TEST(OnlineScene, TheRoutersPortIsASettingKeptInItsOwnFileThatTheOptionOverrules) {
    std::string dir = scratch_dir("online_scene_router");
    add_data_folder(dir);
    // the runner asks nobody's router unless told: the entry switches it on for the run only
    int f = SCENE_READY + 4;
    write_file(dir + "/keys.txt", scene_keys({"UP", "UP", "Z", "Z"}));
    RunResult r = run_headless_game("--dir '" + dir + "' --keys '" + dir + "/keys.txt' --frames " + std::to_string(f + 10));
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(scene_int(r.trace.at((size_t)f), "port_mapping"), 0);
    EXPECT_EQ(scene_int(r.trace.at((size_t)f + 4), "port_mapping"), 1) << r.trace.at((size_t)f + 4);
    EXPECT_EQ(scene_int(r.trace.at((size_t)f + 6), "port_mapping"), 0);
    EXPECT_EQ(scene_value(r.trace.back(), "mode"), "menu") << "the entry opens no field";
    EXPECT_NE(access((dir + "/router.dat").c_str(), F_OK), 0) << "the runner keeps no setting";

    // the window game's file
    ASSERT_EQ(chdir(dir.c_str()), 0);
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
        bool option_off, asks;
    };
    const Case cases[] = {
        {"no file", false, "", false, true},
        {"off", true, std::string("\0\0\0\0", 4), false, false},
        {"on", true, std::string("\1\0\0\0", 4), false, true},
        {"garbled", true, std::string("\1\0\0", 3), false, true},
        {"on, but --no-port-mapping", true, std::string("\1\0\0\0", 4), true, false},
    };
    port_mapping_kept = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink("router.dat");
        if (c.present) write_file("router.dat", c.bytes);
        port_mapping_option_off = c.option_off;
        scene_net_options.port_mapping = !c.asks;
        read_port_mapping_setting();
        EXPECT_EQ(scene_net_options.port_mapping, c.asks);
    }
    // under the option the entry changes nothing, and the file stays as it was
    EXPECT_FALSE(toggle_port_mapping_setting());
    EXPECT_FALSE(scene_net_options.port_mapping);
    EXPECT_EQ(read_file("router.dat"), std::string("\1\0\0\0", 4));
    // without it the entry stores each flip whole
    port_mapping_option_off = false;
    read_port_mapping_setting();
    EXPECT_TRUE(toggle_port_mapping_setting());
    EXPECT_EQ(read_file("router.dat"), std::string("\0\0\0\0", 4));
    EXPECT_TRUE(toggle_port_mapping_setting());
    EXPECT_EQ(read_file("router.dat"), std::string("\1\0\0\0", 4));
    port_mapping_kept = false;
    scene_net_options = NetOptions{};
    ASSERT_EQ(chdir(VELMORA_BINARY_DIR), 0);
}

// A record must replay as it was played: a recorded run, and its replay, open
// no field and no game (the scene says why), and both trace alike.
TEST(OnlineScene, ARecordedOrReplayedRunOpensNoOnlineGame) {
    std::string dir = scratch_dir("online_scene_recorded");
    add_data_folder(dir);
    int f = SCENE_READY + 4;
    write_file(dir + "/keys.txt", scene_keys({"Z", "\"7001\"", "DOWN", "DOWN", "DOWN", "Z"}));
    std::string frames = " --frames " + std::to_string(f + 20);
    RunResult recorded = run_headless_game("--dir '" + dir + "' --keys '" + dir + "/keys.txt' --record '" + dir +
                                           "/run.rec'" + frames);
    ASSERT_EQ(recorded.status, 0) << recorded.errors;
    const std::string& refused = recorded.trace.at((size_t)f);
    EXPECT_EQ(scene_value(refused, "mode"), "menu");
    EXPECT_EQ(scene_int(refused, "word"), WORD_CLOSED_WHILE_RECORDED) << refused;
    EXPECT_EQ(scene_value(recorded.trace.at((size_t)f + 10), "mode"), "menu") << "nor the list";
    RunResult replayed = run_headless_game("--dir '" + dir + "' --replay '" + dir + "/run.rec'");
    ASSERT_EQ(replayed.status, 0) << replayed.errors;
    EXPECT_EQ(replayed.trace, recorded.trace);
}

// A UDP port the test holds (bound, never answering) for as long as it lives.
struct HeldPort {
    int fd = -1, port = 0;
    HeldPort() {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (fd >= 0 && bind(fd, (sockaddr*)&a, sizeof a) == 0 && getsockname(fd, (sockaddr*)&a, &length) == 0)
            port = ntohs(a.sin_port);
    }
    ~HeldPort() {
        if (fd >= 0) close(fd);
    }
};

TEST(OnlineScene, NetworkRefusalsAreShownAndEscGivesUpAJoinNobodyAnswers) {
    std::string why = loopback_udp_unusable();
    if (!why.empty()) GTEST_SKIP() << why;
    HeldPort taken;
    ASSERT_GT(taken.port, 0);
    std::string p = std::to_string(taken.port);
    int f = SCENE_READY + 4;
    // Host on a port in use; then Join an address where nothing answers, and give up
    std::string script = std::to_string(O_PRESSED) + " O\n" + std::to_string(f) + " Z\n" + std::to_string(f + 2) +
                         " \"" + p + "\"\n" + std::to_string(f + 4) + " ENTER\n" + std::to_string(f + 6) +
                         " ENTER\n" + std::to_string(f + 8) + " DOWN\n" + std::to_string(f + 10) + " Z\n" +
                         std::to_string(f + 12) + " \"127.0.0.1:" + p + "\"\n" + std::to_string(f + 14) +
                         " ENTER\n" + std::to_string(f + 16) + " \"QUILL5\"\n" + std::to_string(f + 18) + " ENTER\n" +
                         std::to_string(f + 60) + " ESC\n";
    Machine m = make_machine("online_scene_refusals", "player");
    start_machine(m, {"--frames", std::to_string(f + 80), "--keys", keys_file(m, script)});
    EXPECT_EQ(wait_machine(m), 0) << read_file(m.log);
    std::vector<std::string> t = lines_of(m.trace);
    ASSERT_EQ(t.size(), (size_t)(f + 80)) << read_file(m.log);
    auto at = [&](int frame) -> const std::string& { return t.at((size_t)frame - 1); };
    EXPECT_EQ(scene_value(at(f + 6), "mode"), "menu");
    EXPECT_NE(scene_value(at(f + 6), "line").find("cannot open UDP port " + p), std::string::npos) << at(f + 6);
    EXPECT_EQ(trace_int(at(f + 6), "scene"), SCENE_ONLINE) << "nothing started";
    EXPECT_EQ(scene_value(at(f + 18), "mode"), "joining");
    EXPECT_EQ(scene_value(at(f + 59), "mode"), "joining");
    EXPECT_EQ(scene_value(at(f + 61), "mode"), "menu") << "Esc gave up the join";
    EXPECT_EQ(scene_value(at(f + 61), "line"), "");
    EXPECT_EQ(trace_int(at(f + 79), "menu_index"), 1) << "the cursor stayed on Join";
}

// The host's scene: Host, a port of the test's, a code of its own; X in the
// set-up ends the game; then Host again with what the fields kept.
std::string host_script(int port) {
    return "252 O\n360 Z\n362 \"" + std::to_string(port) + "\"\n364 ENTER\n366 \"SCENE7\"\n900 ENTER\n" +
           "1200 X\n1300 Z\n1302 ENTER\n1304 ENTER\n";
}

// The guest's: Join with a wrong code (refused), again with the right one;
// after the game, Join again with both fields as they were.
std::string guest_script(int port) {
    return "252 O\n360 DOWN\n362 Z\n364 \"127.0.0.1:" + std::to_string(port) + "\"\n366 ENTER\n368 \"wrong1\"\n" +
           "370 ENTER\n500 Z\n502 ENTER\n504 \"scene7\"\n506 ENTER\n" +
           "1320 DOWN\n1322 Z\n1324 ENTER\n1326 ENTER\n";
}

TEST(OnlineScene, HostAndJoinFromTheSceneComeBackToItAndPlayAgainOnTheSamePort) {
    std::string why = loopback_udp_unusable();
    if (!why.empty()) GTEST_SKIP() << why;
    int port = free_udp_port();
    Machine host = make_machine("online_scene_games", "host");
    Machine guest = make_machine("online_scene_games", "guest");
    start_machine(host, {"--unpaced", "--wait-for", "1", "--frames", "1600", "--keys",
                         keys_file(host, host_script(port))});
    ASSERT_TRUE(wait_for_log(host, "hosting on UDP port")) << read_file(host.log);
    start_machine(guest, {"--unpaced", "--frames", "1600", "--keys", keys_file(guest, guest_script(port))});
    EXPECT_EQ(wait_machine(host), 0) << read_file(host.log);
    EXPECT_EQ(wait_machine(guest), 0) << read_file(guest.log);

    // the host: the scene, two games in the set-up with the guest seated, the scene between them
    std::vector<std::string> h = lines_of(host.trace), g = lines_of(guest.trace);
    ASSERT_GE(h.size(), 1500u) << read_file(host.log);
    std::vector<int> host_scenes;
    int most_humans = 0;
    bool music_between_games = false;
    for (const std::string& l : h) {
        int s = trace_int(l, "scene");
        if (host_scenes.empty() || host_scenes.back() != s) host_scenes.push_back(s);
        if (s == 3) most_humans = std::max(most_humans, trace_int(l, "human_count"));
        // the game stopped the music; back in the scene it plays again
        std::vector<std::string> sounds = trace_sounds(l);
        if (s == SCENE_ONLINE && host_scenes.size() == 5 && std::count(sounds.begin(), sounds.end(), "bgm0"))
            music_between_games = true;
    }
    EXPECT_EQ(host_scenes, (std::vector<int>{0, 1, SCENE_ONLINE, 3, SCENE_ONLINE, 3}));
    EXPECT_EQ(most_humans, 2);
    EXPECT_TRUE(music_between_games);
    std::string log = read_file(host.log);
    size_t first = log.find("hosting on UDP port " + std::to_string(port)),
           second = log.find("hosting on UDP port " + std::to_string(port), first + 1);
    EXPECT_NE(second, std::string::npos) << "the second game took the same port\n" << log;
    EXPECT_NE(log.find("refused 127.0.0.1"), std::string::npos) << log;

    // the guest: refused (the reason on its screen, the code kept), in, back with the end's reason, in again
    bool refused_shown = false, code_kept = false, end_shown = false;
    int joined = 0, scene_before = -1;
    for (const std::string& l : g) {
        int s = trace_int(l, "scene");
        if (s == SCENE_ONLINE && scene_value(l, "line").find("refused") != std::string::npos &&
            scene_value(l, "line").find("wrong code") != std::string::npos)
            refused_shown = true;
        if (s == SCENE_ONLINE && scene_value(l, "field") == "code" && scene_value(l, "text") == "WRONG1")
            code_kept = true;
        if (s == SCENE_ONLINE && scene_int(l, "phrase") == PHRASE_HOST_ENDED) end_shown = true;
        if (s == 3 && scene_before == SCENE_ONLINE) joined++;
        scene_before = s;
    }
    EXPECT_TRUE(refused_shown) << read_file(guest.log);
    EXPECT_TRUE(code_kept);
    EXPECT_TRUE(end_shown);
    EXPECT_EQ(joined, 2);
    // every shared frame the guest traced is the host's frame of that number
    size_t checked = 0;
    for (const std::string& l : g) {
        int s = trace_int(l, "scene");
        if (s != 3 && s != 10 && s != 11) continue;
        int frame = trace_int(l, "frame");
        bool found = false;
        for (const std::string& k : h)
            if (trace_int(k, "frame") == frame && shared_fields(k) == shared_fields(l)) found = true;
        EXPECT_TRUE(found) << "frame " << frame << " differs";
        if (!found) break;
        checked++;
    }
    EXPECT_GT(checked, 200u);
}

}  // namespace

// The Join field takes the code a host printed through a coordinator: the
// game is found at once, with no second field, and the two play.
TEST(OnlineScene, TheJoinFieldTakesAGameCodeFoundThroughTheCoordinator) {
    std::string why = loopback_udp_unusable();
    if (!why.empty()) GTEST_SKIP() << why;
    std::string dir = scratch_dir("online_scene_code");
    Service coordinator = start_coordinator(dir, "coordinator", {"--bind", "127.0.0.1"});
    ASSERT_GT(coordinator.pid, 0) << read_file(coordinator.log);
    const std::string at = "127.0.0.1:" + std::to_string(coordinator.port);
    Machine host = make_machine("online_scene_code", "host"), guest = make_machine("online_scene_code", "guest");
    start_machine(host, {"--host", "0", "--coordinator", at, "--unpaced", "--wait-for", "1", "--frames", "900"});
    const std::string lead = "players anywhere join with: velmora --join ";
    ASSERT_TRUE(wait_for_log(host, lead)) << read_file(host.log);
    std::string log = read_file(host.log);
    std::string code = log.substr(log.find(lead) + lead.size(), 20);
    start_machine(guest, {"--coordinator", at, "--unpaced", "--frames", "1300", "--keys",
                          keys_file(guest, "252 O\n386 DOWN\n388 Z\n390 \"" + code + "\"\n392 ENTER\n")});
    EXPECT_EQ(wait_machine(host), 0) << read_file(host.log);
    EXPECT_EQ(wait_machine(guest), 0) << read_file(guest.log);
    EXPECT_NE(read_file(guest.log).find("the host reached direct, round trip "), std::string::npos)
        << read_file(guest.log);
    std::vector<std::string> g = lines_of(guest.trace);
    EXPECT_TRUE(std::any_of(g.begin(), g.end(), [](const std::string& l) { return trace_int(l, "human_count") == 2; }))
        << "the guest sat in the host's set-up";
    stop_service(coordinator);
}
