// Feeds arbitrary PROPFIND answers to the listing parser: it must never crash or hang, fail only
// with its href error, give entries that hold together, and keep for a cut body exactly the
// entries completed before the cut.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "domain/sources/webdav/webdav_client.h"
#include "fuzz_input.h"

using namespace kestro;
using fuzz::require;

namespace {

std::optional<std::vector<WebDavEntry>> parsed(const QByteArray& body) {
    try {
        return WebDavClient::parsePropfindBytes(body);
    } catch (const WebDavHrefError&) {
        return std::nullopt;
    }
}

bool startsWith(const std::vector<WebDavEntry>& all, const std::vector<WebDavEntry>& head) {
    return head.size() <= all.size() && std::equal(head.cbegin(), head.cend(), all.cbegin());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const std::uint8_t cut = input.byte();
    // One body in eight is moved past the reader's first slice, so that markup and multi-byte
    // characters straddle the slices the body is fed in.
    const bool shifted = (cut & 7) == 7;
    QByteArray body = input.rest();
    if (shifted) {
        const qsizetype gap = body.indexOf('>') + 1;
        body.insert(gap, QByteArray(std::max<qsizetype>(0, 64 * 1024 - gap - 7), ' '));
    }

    const auto entries = parsed(body);
    if (!entries)
        return 0;
    for (const WebDavEntry& entry : *entries) {
        require(entry.href.startsWith(QLatin1Char('/')));
        require(!entry.name.isEmpty());
        require(entry.name == QStringLiteral("/") || !entry.name.contains(QLatin1Char('/')));
        require(!entry.contentLength || *entry.contentLength >= 0);
    }

    // Only for UTF-8 bodies: a byte that does not decode still costs every entry of its slice.
    if (!fuzz::isUtf8(body))
        return 0;
    const qsizetype at = body.size() * qsizetype(cut >> 3) / 31;
    const auto head = parsed(body.first(at));
    require(head && startsWith(*entries, *head));
    return 0;
}
