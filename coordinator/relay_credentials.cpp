// SPDX-License-Identifier: GPL-3.0-or-later
#include "coordinator/relay_credentials.h"
#include <nettle/base64.h>
#include <nettle/hmac.h>
#include <string.h>

// The 20-byte digest becomes 28 base64 characters with padding; base64_encode_raw writes no
// terminator, so one is added.
std::string relay_password(const std::string& secret, const std::string& user) {
    hmac_sha1_ctx context;
    hmac_sha1_set_key(&context, secret.size(), (const uint8_t*)secret.data());
    hmac_sha1_update(&context, user.size(), (const uint8_t*)user.data());
    uint8_t digest[SHA1_DIGEST_SIZE];
    hmac_sha1_digest(&context, sizeof digest, digest);
    char text[BASE64_ENCODE_RAW_LENGTH(SHA1_DIGEST_SIZE) + 1];
    base64_encode_raw(text, sizeof digest, digest);
    text[BASE64_ENCODE_RAW_LENGTH(SHA1_DIGEST_SIZE)] = 0;
    // the keyed state held the secret
    explicit_bzero(&context, sizeof context);
    return text;
}

// With now 1000 and life 86400, the user is "87400:velmora", the moment it stops working.
void make_relay_credentials(const std::string& secret, int64_t now, int life, std::string& user, std::string& password) {
    user = std::to_string(now + life) + ":velmora";
    password = relay_password(secret, user);
}
