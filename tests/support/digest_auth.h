#pragma once

#include <string>

namespace kestro::test {

// A Digest challenge (MD5, qop "auth") and the check of its answers, for loopback servers.
struct DigestRealm {
    std::string realm = "kestro-test";
    std::string nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
    std::string user;
    std::string password;

    // The value of the WWW-Authenticate header.
    std::string challenge() const;
    // Whether `authorization` (an Authorization header) is a Digest answer of this user and
    // password for the request `method` and `target` (the path and query as sent).
    bool accepts(const std::string& method, const std::string& target,
                 const std::string& authorization) const;
};

} // namespace kestro::test
