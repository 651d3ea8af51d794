#pragma once

#include <QString>
#include <optional>

namespace kestro {

// The Content-Range of a 206 answer.
struct HttpContentRange {
    qint64 start = 0;
    qint64 end = 0;
    std::optional<qint64> total; // none for "*"

    // "bytes a-b/total" or "bytes a-b/*" (any case, spaces around), with a <= b, b - a below
    // 2^63 - 1 and a total above b; anything else is none.
    static std::optional<HttpContentRange> tryParse(const std::optional<QString>& header);
    bool operator==(const HttpContentRange&) const = default;
};

// The number after the first "/" of a Content-Range header, when it parses.
std::optional<qint64> totalOfContentRange(const std::optional<QString>& header);

} // namespace kestro
