/*
 * Reads Content-Range text in two ways, both giving none for an absent header or a number beyond
 * qint64. The strict parse matches the whole text and checks its bounds; the loose one wants only
 * digits after a slash.
 */
#include "core/network/http_content_range.h"

#include <QRegularExpression>
#include <limits>

namespace kestro {

std::optional<HttpContentRange> HttpContentRange::tryParse(const std::optional<QString>& header) {
    if (!header)
        return std::nullopt;
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*bytes\s+(\d+)-(\d+)/(\d+|\*)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(*header);
    if (!match.hasMatch())
        return std::nullopt;
    bool firstOk = false;
    bool lastOk = false;
    const qint64 first = match.captured(1).toLongLong(&firstOk);
    const qint64 last = match.captured(2).toLongLong(&lastOk);
    // The length, last - first + 1, must fit a qint64, so 0-9223372036854775807 is refused.
    if (!firstOk || !lastOk || last < first ||
        last - first >= std::numeric_limits<qint64>::max())
        return std::nullopt;
    HttpContentRange range{first, last, std::nullopt};
    if (match.captured(3) != QStringLiteral("*")) {
        bool totalOk = false;
        const qint64 total = match.captured(3).toLongLong(&totalOk);
        // Positions count from zero, so bytes 0-99 need a total of at least 100.
        if (!totalOk || total <= last)
            return std::nullopt;
        range.total = total;
    }
    return range;
}

std::optional<qint64> totalOfContentRange(const std::optional<QString>& header) {
    if (!header)
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral(R"(/(\d+))"));
    const QRegularExpressionMatch match = pattern.match(*header);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 total = match.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(total) : std::nullopt;
}

} // namespace kestro
