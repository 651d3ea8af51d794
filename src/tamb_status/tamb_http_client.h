#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/startup/stats_config.h"
#include "tamb_status/tamb_records.h"

namespace kestro {

class HttpClient;

// Whether the telemetry client may send to this base URL: https, or http on a loopback address.
// Anything else counts as no base URL, so reports never travel in the clear off this machine.
bool isUsableTelemetryBase(const QString& baseUrl);

// The telemetry service's JSON API: one POST per endpoint, the body passed through the scrubber
// and sent with the app key. No redirect is followed, only 200 counts as an answer, the exchange
// ends at the configured timeout and an answer beyond 64 KiB fails. No operation throws: a
// failure is an unsuccessful result.
class TambHttpClient {
public:
    static constexpr qint64 kMaxAnswerBytes = 64 * 1024;

    explicit TambHttpClient(TambStatusConfig config);
    ~TambHttpClient();
    TambHttpClient(const TambHttpClient&) = delete;
    TambHttpClient& operator=(const TambHttpClient&) = delete;

    QCoro::Task<EventResponse> trackEvent(EventRequest request);
    QCoro::Task<EventResponse> trackBatchEvents(BatchEventRequest request);
    QCoro::Task<ErrorResponse> reportError(ErrorRequest request);
    QCoro::Task<HeartbeatResponse> sendHeartbeat(HeartbeatRequest request);
    QCoro::Task<bool> sendPageView(PageViewRequest request);

    // The bytes an exchange sends for this body: scrubbed, then encoded as UTF-8 JSON.
    static QByteArray encodeBody(const nlohmann::ordered_json& body);

private:
    struct Exchange {
        int status = 0;
        QByteArray body;
        QString error; // why no status came, when none did
    };
    QCoro::Task<Exchange> post(QString path, nlohmann::ordered_json body);
    QCoro::Task<EventResponse> sendEvents(QString path, nlohmann::ordered_json body);

    TambStatusConfig config_;
    std::unique_ptr<HttpClient> http_;
};

} // namespace kestro
