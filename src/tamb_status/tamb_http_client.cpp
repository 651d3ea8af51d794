/*
 * Posts telemetry records as scrubbed JSON and reduces each answer to a small result. The endpoint
 * methods pass their path and JSON through post(), which turns a failed send into an Exchange
 * without a usable status. They then check for status 200 and, except for page views, judge the
 * body with the helpers above them. A body that is malformed or has members of the wrong type
 * counts as not accepted.
 */
#include "tamb_status/tamb_http_client.h"

#include <QHostAddress>
#include <QUrl>
#include <chrono>

#include "core/network/http_client.h"
#include "tamb_status/pii_scrubber.h"
#include "toolkit/async/failure_report.h"

namespace kestro {

namespace {
using Json = nlohmann::ordered_json;

const QString kTambHttpTag = QStringLiteral("TambHttpClient");

// The answer as a JSON object, or none when it is no object.
std::optional<Json> answerObject(const QByteArray& body) {
    // With exceptions turned off, broken JSON comes back as a discarded value, so an HTML error
    // page, say, ends as no answer instead of a throw.
    Json json = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return json;
}

bool textOrAbsent(const Json& json, const char* key) {
    const auto found = json.find(key);
    return found == json.end() || found->is_string();
}

bool boolOrAbsent(const Json& json, const char* key) {
    const auto found = json.find(key);
    return found == json.end() || found->is_boolean();
}

// The type check comes first, so a code sent as the text "0" does not count as zero.
bool codeIsZero(const Json& json) {
    const auto found = json.find("code");
    return found != json.end() && found->is_number() && *found == 0;
}

// The events' and batches' answer; none when a member has another type.
std::optional<bool> eventSuccess(const Json& json) {
    // Types are checked before the code: {"code":0,"message":5} gives none, not success.
    if (!textOrAbsent(json, "message") || !textOrAbsent(json, "event_id"))
        return std::nullopt;
    // A zero code settles the matter even beside "success":false; only without it does the success
    // member decide.
    if (codeIsZero(json))
        return true;
    const auto success = json.find("success");
    return success != json.end() && success->is_boolean() && success->get<bool>();
}

std::optional<HeartbeatResponse> heartbeatOf(const Json& body) {
    const Json* record = &body;
    // The record may sit under "data" or be the body itself. Once "data" exists, members beside it
    // are ignored, and a "data" that is no object, null included, rejects the answer.
    if (const auto data = body.find("data"); data != body.end()) {
        if (!data->is_object())
            return std::nullopt;
        record = &*data;
    }
    // The server time is only checked for its type; it is not passed on.
    const auto serverTs = record->find("server_ts");
    if (!boolOrAbsent(*record, "success") || !textOrAbsent(*record, "message") ||
        !boolOrAbsent(*record, "is_new_user") ||
        (serverTs != record->end() && !serverTs->is_number_integer()))
        return std::nullopt;
    HeartbeatResponse response;
    // value() falls back only when the key is absent and throws on a mismatched type, so the
    // checks above must stay ahead of these reads.
    response.success = record->value("success", false);
    if (const auto message = record->find("message"); message != record->end())
        response.message = QString::fromStdString(message->get<std::string>());
    response.isNewUser = record->value("is_new_user", false);
    return response;
}
} // namespace

bool isUsableTelemetryBase(const QString& baseUrl) {
    const QUrl url(baseUrl, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QHostAddress address(url.host());
    return url.host() == QLatin1String("localhost") || address.isLoopback();
}

TambHttpClient::TambHttpClient(TambStatusConfig config) : config_(std::move(config)) {
    HttpClientOptions options;
    options.followRedirects = false;
    options.maxResponseBytes = kMaxAnswerBytes;
    // Every status comes back as an answer; only 200 counts, which each endpoint reads itself.
    options.validateStatus = [](int) { return true; };
    http_ = std::make_unique<HttpClient>(std::move(options));
}

TambHttpClient::~TambHttpClient() = default;

QByteArray TambHttpClient::encodeBody(const Json& body) {
    // Text that is not valid UTF-8 is written with replacement characters; the default handler
    // would throw here. scrubMap requires the body to be an object.
    const std::string text =
        PiiScrubber::scrubMap(body).dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray::fromStdString(text);
}

QCoro::Task<TambHttpClient::Exchange> TambHttpClient::post(QString path, Json body) {
    QString base = config_.serviceBaseUrl;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(base + path);
    request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    request.headers.set(QStringLiteral("X-App-Key"), config_.appKey);
    request.secretHeaders = {QStringLiteral("X-App-Key")};
    request.body = encodeBody(body);
    request.followRedirects = false;
    request.deadline = std::chrono::seconds(config_.requestTimeoutSeconds);
    Exchange exchange;
    try {
        const HttpResponse response = co_await http_->send(std::move(request));
        // Not reached when send throws, so the status keeps its initial value, which sendHeartbeat
        // tells apart as 0.
        exchange.status = response.status;
        exchange.body = response.body;
    } catch (const std::exception& e) {
        // A failed exchange is the caller's unsuccessful result, never an error of its own.
        exchange.error = QString::fromUtf8(e.what());
        bestEffort(FailureLevel::debug, kTambHttpTag, QStringLiteral("POST ") + path);
    }
    co_return exchange;
}

QCoro::Task<EventResponse> TambHttpClient::sendEvents(QString path, Json body) {
    const Exchange exchange = co_await post(std::move(path), std::move(body));
    if (exchange.status != 200)
        co_return EventResponse{};
    const auto answer = answerObject(exchange.body);
    const auto success = answer ? eventSuccess(*answer) : std::nullopt;
    // An unreadable answer and a refusal both end as false here.
    co_return EventResponse{success.value_or(false)};
}

// Not a coroutine itself: the JSON is built before the call returns and sendEvents takes it by
// value, so the pending task does not depend on request.
QCoro::Task<EventResponse> TambHttpClient::trackEvent(EventRequest request) {
    return sendEvents(QStringLiteral("/api/v1/track"), request.toJson());
}

QCoro::Task<EventResponse> TambHttpClient::trackBatchEvents(BatchEventRequest request) {
    return sendEvents(QStringLiteral("/api/v1/track/batch"), request.toJson());
}

QCoro::Task<ErrorResponse> TambHttpClient::reportError(ErrorRequest request) {
    const Exchange exchange = co_await post(QStringLiteral("/api/v1/error"), request.toJson());
    if (exchange.status != 200)
        co_return ErrorResponse{};
    const auto answer = answerObject(exchange.body);
    // Stricter than the event answers: a "success":true without a zero code is not enough.
    const bool success = answer && textOrAbsent(*answer, "message") &&
                         textOrAbsent(*answer, "error_id") && codeIsZero(*answer);
    co_return ErrorResponse{success};
}

QCoro::Task<HeartbeatResponse> TambHttpClient::sendHeartbeat(HeartbeatRequest request) {
    const Exchange exchange =
        co_await post(QStringLiteral("/api/v1/heartbeat"), request.toJson());
    // Carries the reason for a failure: the exception's text when nothing was received, or for
    // example "HTTP 503". After a 200 with an unusable body it is returned with its message
    // untouched.
    HeartbeatResponse failed;
    if (exchange.status == 0) {
        failed.message = exchange.error;
        co_return failed;
    }
    if (exchange.status != 200) {
        failed.message = QStringLiteral("HTTP %1").arg(exchange.status);
        co_return failed;
    }
    const auto answer = answerObject(exchange.body);
    const auto response = answer ? heartbeatOf(*answer) : std::nullopt;
    co_return response.value_or(failed);
}

QCoro::Task<bool> TambHttpClient::sendPageView(PageViewRequest request) {
    const Exchange exchange =
        co_await post(QStringLiteral("/api/v1/pageview"), request.toJson());
    // The status alone decides; the body is not read.
    co_return exchange.status == 200;
}

} // namespace kestro
