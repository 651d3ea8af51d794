/*
 * Plays the server's side of HTTP Digest authentication with MD5. challenge() announces the realm
 * and nonce; accepts() splits the client's answer with digestFields(), checks that it repeats
 * them, and recomputes the response hash from the known password. Both sides must hash the same
 * strings in the same order for the results to match.
 */
#include "support/digest_auth.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <cctype>
#include <map>

namespace kestro::test {

namespace {
std::string md5Hex(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

// The key="value" and key=value pairs after "Digest ".
std::map<std::string, std::string> digestFields(const std::string& header) {
    std::map<std::string, std::string> fields;
    std::size_t at = header.find(' ');
    while (at != std::string::npos && at < header.size()) {
        while (at < header.size() && (header[at] == ' ' || header[at] == ','))
            ++at;
        const std::size_t equals = header.find('=', at);
        if (equals == std::string::npos)
            break;
        const std::string key = header.substr(at, equals - at);
        std::string value;
        at = equals + 1;
        // A quoted value may hold commas: in nc=00000001, uri="/a,b" the uri becomes /a,b, while
        // the bare nc ends at its comma.
        if (at < header.size() && header[at] == '"') {
            const std::size_t close = header.find('"', at + 1);
            // An unclosed quote ends the parsing; fields read before it are kept.
            if (close == std::string::npos)
                break;
            value = header.substr(at + 1, close - at - 1);
            at = close + 1;
        } else {
            const std::size_t comma = header.find(',', at);
            value = header.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            // After the last bare value this is npos, which ends the loop.
            at = comma;
        }
        fields[key] = value;
    }
    return fields;
}
} // namespace

std::string DigestRealm::challenge() const {
    return "Digest realm=\"" + realm + "\", qop=\"auth\", nonce=\"" + nonce + "\", algorithm=MD5";
}

bool DigestRealm::accepts(const std::string& method, const std::string& target,
                          const std::string& authorization) const {
    if (authorization.rfind("Digest ", 0) != 0)
        return false;
    auto fields = digestFields(authorization);
    // A missing field reads as an empty string through operator[], so it fails against a non-empty
    // expected value.
    if (fields["username"] != user || fields["realm"] != realm || fields["nonce"] != nonce ||
        fields["uri"] != target || fields["qop"] != "auth")
        return false;
    const std::string ha1 = md5Hex(user + ":" + realm + ":" + password);
    const std::string ha2 = md5Hex(method + ":" + fields["uri"]);
    // nc and cnonce enter the hash as the client sent them. The comparison is exact, so the
    // client's hex digits must be lowercase like those of md5Hex().
    const std::string expected =
        md5Hex(ha1 + ":" + nonce + ":" + fields["nc"] + ":" + fields["cnonce"] + ":auth:" + ha2);
    return fields["response"] == expected;
}

} // namespace kestro::test
