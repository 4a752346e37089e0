// SPDX-License-Identifier: GPL-3.0-or-later
// The relay's secret is read only from a file nobody else may read, and the
// credentials made from it are the ones coturn's use-auth-secret expects.
#include "coordinator/relay_credentials.h"
#include "coordinator/secret_file.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(RelayCredentials, PasswordIsTheBase64OfHmacSha1OfTheUserName) {
    // RFC 2202's second HMAC-SHA1 case: effcdf6ae5eb2fa2d27416d5f184df9c259a7c79
    EXPECT_EQ(relay_password("Jefe", "what do ya want for nothing?"), "7/zfauXrL6LSdBbV8YTfnCWafHk=");
    std::string user, password;
    make_relay_credentials("Jefe", 1767225000, 600, user, password);
    EXPECT_EQ(user, "1767225600:velmora");
    EXPECT_EQ(password, relay_password("Jefe", user));
}

TEST(SecretFile, OnlyAFileNobodyElseMayReadGivesItsSecretAndNoRefusalQuotesIt) {
    std::string dir = scratch_dir("secret_file");
    const std::string secret = "Tr0ub4dor&3";
    struct Case {
        const char* name;
        std::string contents;
        mode_t mode;
        bool readable;
    };
    const Case cases[] = {
        {"owner-only", secret + "\n", 0600, true},
        {"read-only", secret, 0400, true},
        {"world-readable", secret, 0644, false},
        {"group-writable", secret, 0620, false},
        {"empty", "", 0600, false},
        {"two-lines", secret + "\nmore\n", 0600, false},
        {"too-large", std::string(5000, 'x'), 0600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir + "/" + c.name;
        write_file(path, c.contents);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        std::string got, error;
        EXPECT_EQ(read_secret_file(path, got, error), c.readable) << error;
        EXPECT_EQ(got, c.readable ? secret : "");
        EXPECT_EQ(error.find(secret), std::string::npos) << error;
        if (!c.readable) {
            EXPECT_NE(error.find(path), std::string::npos) << "the refusal names the file: " << error;
        }
    }
    std::string got, error;
    EXPECT_FALSE(read_secret_file(dir, got, error)) << "a folder";
    EXPECT_FALSE(read_secret_file(dir + "/missing", got, error));
    // group-readable passes only for the root group, which holds root alone
    std::string path = dir + "/group-readable";
    write_file(path, secret);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    EXPECT_EQ(read_secret_file(path, got, error), getegid() == 0) << error;
}

}  // namespace
