#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

#include "core/network/http_client.h"

namespace kestro {

// An answer read under a byte cap.
struct CappedResponse {
    int status = 0; // 0 when the answer carried none
    QByteArray body; // empty when the cap was passed
    std::optional<QString> etag;
    bool tooLarge = false;

    bool operator==(const CappedResponse&) const = default;
};

struct CappedGetOptions {
    std::optional<QString> ifNoneMatch;
    std::chrono::milliseconds timeout{30'000};
};

// A GET that never holds more than maxBytes of body (plus the chunk that passed it): a
// declared length over the cap is refused before any body is read, a longer body stops at the
// chunk that passes it. Redirects are not followed and every status is an answer; only a
// network failure or the time-out fails, with the client's error.
QCoro::Task<CappedResponse> getCapped(HttpClient& client, QUrl url, qint64 maxBytes,
                                      CappedGetOptions options = {});

} // namespace kestro
