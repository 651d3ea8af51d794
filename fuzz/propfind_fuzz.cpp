// Feeds arbitrary PROPFIND answers to the listing reader: it must never crash or hang, fail only
// with its href error, give entries that hold together, keep for a cut body exactly the entries
// completed before the cut, and read every body, cut into chunks anywhere, exactly as the
// XML-stream reader alone reads the same chunks, also when each chunk is read in parts as small
// as one response on two threads, and leave out the entries of a folder named.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "domain/sources/webdav/propfind_reader.h"
#include "fuzz_input.h"

using namespace kestro;
using fuzz::require;

namespace {

// The listing of the body fed in the given chunks, or nothing when an href does not decode.
std::optional<WebDavListing> read(const QByteArrayList& chunks, PropfindReader::Readers readers,
                                  qsizetype partBytes = PropfindReader::kPartBytes,
                                  const QString& folder = {}) {
    try {
        PropfindReader reader(readers, partBytes, folder);
        for (const QByteArray& chunk : chunks)
            reader.feed(chunk);
        return reader.finish();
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
    const std::uint8_t split = input.byte();
    // One body in eight is moved past 64 KiB, so that markup and multi-byte characters straddle
    // the limit of what the quick reader carries over between chunks.
    const bool shifted = (cut & 7) == 7;
    QByteArray body = input.rest();
    if (shifted) {
        const qsizetype gap = body.indexOf('>') + 1;
        body.insert(gap, QByteArray(std::max<qsizetype>(0, 64 * 1024 - gap - 7), ' '));
    }
    // The chunks a server could send: cut every `split + 1` bytes, in at most 256
    // chunks (the XML reader's own cost grows with their number).
    QByteArrayList chunks;
    const qsizetype step = std::max(qsizetype(split) + 1, body.size() / 256 + 1);
    for (qsizetype at = 0; at < body.size(); at += step)
        chunks.append(body.mid(at, step));

    const auto quick = read(chunks, PropfindReader::Readers::quickFirst);
    const auto xml = read(chunks, PropfindReader::Readers::xmlStreamOnly);
    require(quick == xml);
    require(read(chunks, PropfindReader::Readers::quickFirst, 1) == quick);
    if (!quick)
        return 0;
    // A folder named leaves out exactly the entries that name it, in parts too.
    if (!quick->entries.empty()) {
        const auto withoutSlash = [](const QString& path) {
            return path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
        };
        const QString folder = quick->entries.front().href;
        WebDavListing without = *quick;
        std::erase_if(without.entries, [&](const WebDavEntry& entry) {
            return withoutSlash(entry.href) == withoutSlash(folder);
        });
        require(read(chunks, PropfindReader::Readers::quickFirst, 1, folder) == without);
    }
    for (const WebDavEntry& entry : quick->entries) {
        require(entry.href.startsWith(QLatin1Char('/')));
        require(!entry.name.isEmpty());
        require(entry.name == QStringLiteral("/") || !entry.name.contains(QLatin1Char('/')));
        require(!entry.contentLength || *entry.contentLength >= 0);
    }

    // Only for UTF-8 bodies: a byte that does not decode still costs every entry of its slice.
    if (!fuzz::isUtf8(body))
        return 0;
    const qsizetype at = body.size() * qsizetype(cut >> 3) / 31;
    const auto head = read({body.first(at)}, PropfindReader::Readers::quickFirst);
    require(head && startsWith(quick->entries, head->entries));
    return 0;
}
