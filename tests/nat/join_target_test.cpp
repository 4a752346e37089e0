// SPDX-License-Identifier: GPL-3.0-or-later
// What --join and --watch name: a game code goes to the coordinator, anything
// else is an address; a code with no coordinator to find it is refused with
// the line that says how to name one.
#include "net/crossing.h"
#include "net/net.h"
#include <gtest/gtest.h>

namespace {

TEST(JoinTarget, ACodeIsFoundThroughTheCoordinatorAndAnAddressIsJoinedDirectly) {
    struct Case {
        const char* text;
        bool ok;
        const char* locator;   // "" for an address
        const char* address;
        int port;
    };
    const Case cases[] = {
        {"K7QZ2M-4XRT9P-WHE3NA", true, "K7QZ2M", "", 0},
        {"k7qz2m-4xrt9p-whe3na", true, "K7QZ2M", "", 0},            // typed in any case
        {"K7QZ2M-4XRT9P-WHE3N0", false, "", "", 0},                  // 0 is not a code symbol
        {"k7qz2m-4xrt9p-whe3na:7000", true, "", "k7qz2m-4xrt9p-whe3na", 7000},  // a host of that name, with its port
        {"192.168.1.20", true, "", "192.168.1.20", DEFAULT_PORT},
        {"K7QZ2M", true, "", "K7QZ2M", DEFAULT_PORT},                // one group: a host name as before
    };
    for (const Case& c : cases) {
        NetOptions options;
        options.coordinator = "play.example.org";
        std::string error;
        EXPECT_EQ(parse_join_target(c.text, options, error), c.ok) << c.text << ": " << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.text), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(options.locator, c.locator) << c.text;
        if (c.locator[0]) {
            EXPECT_EQ(options.code, "4XRT9PWHE3NA") << c.text;
            continue;
        }
        EXPECT_EQ(options.address, c.address) << c.text;
        EXPECT_EQ(options.port, c.port) << c.text;
    }
}

TEST(JoinTarget, ACodeWithoutACoordinatorSaysHowToNameOne) {
    NetOptions options;
    std::string error;
    ASSERT_TRUE(parse_join_target("K7QZ2M-4XRT9P-WHE3NA", options, error));
    ASSERT_TRUE(parse_coordinator_option("none", options, error));
    EXPECT_FALSE(settle_coordinator(options, error));
    EXPECT_EQ(error, NO_COORDINATOR_LINE);

    ASSERT_TRUE(parse_coordinator_option("play.example.org:7000", options, error));
    EXPECT_TRUE(settle_coordinator(options, error)) << error;
    EXPECT_EQ(options.coordinator, "play.example.org");
    EXPECT_EQ(options.coordinator_port, 7000);

    // no --coordinator: the build's own, which names none until the project has one
    NetOptions by_address;
    ASSERT_TRUE(parse_join_target("192.168.1.20", by_address, error));
    EXPECT_TRUE(settle_coordinator(by_address, error)) << error;
    EXPECT_EQ(by_address.coordinator, DEFAULT_COORDINATOR);
}

}  // namespace
