/*
 * Sends one GET and counts its body against a byte cap through two hooks, one on the headers and
 * one on each chunk. Past the cap a hook throws OverCap, which the client catches and hands back
 * as the cause of an HttpException once the exchange has ended. stoppedAtCap() finds it there, and
 * the caller gets a tooLarge answer instead of an error; other failures are passed on.
 */
#include "core/network/capped_get.h"

#include <exception>
#include <memory>

#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

// Thrown from the body hooks to stop the exchange at the cap; it never leaves getCapped.
class OverCap : public KestroError {
public:
    OverCap() : KestroError(QStringLiteral("over the size cap")) {}
};

bool stoppedAtCap(const HttpException& error) {
    // A time-out, a lost connection or the client's own byte limit fails without a cause, so none
    // of them is taken for this cap.
    if (!error.cause)
        return false;
    try {
        std::rethrow_exception(error.cause);
    } catch (const OverCap&) {
        return true;
    } catch (...) {
        return false; // another failure of the exchange: the caller gets it as it came
    }
}

} // namespace

QCoro::Task<CappedResponse> getCapped(HttpClient& client, QUrl url, qint64 maxBytes,
                                      CappedGetOptions options) {
    const CancelToken token;
    auto body = std::make_shared<QByteArray>();
    HttpRequest request;
    request.url = std::move(url);
    if (options.ifNoneMatch)
        request.headers.set(QStringLiteral("If-None-Match"), *options.ifNoneMatch);
    // The cap needs this too: the client hands onChunk only the bodies of accepted statuses and
    // would keep a refused one itself, uncounted here.
    request.validateStatus = [](int) { return true; };
    request.followRedirects = false;
    request.cancelToken = token;
    request.deadline = options.timeout;
    request.onHeaders = [maxBytes](const HttpResponse& headers) {
        bool numeric = false;
        // A missing or malformed length leaves numeric false, and onChunk alone then holds the
        // cap.
        const qint64 declared =
            headers.headers.value(QStringLiteral("Content-Length")).value_or(QString()).toLongLong(&numeric);
        if (numeric && declared > maxBytes)
            throw OverCap();
    };
    request.onChunk = [body, maxBytes](const QByteArray& chunk) {
        // With a cap of 1000, chunks of 600 and 400 pass, since exactly 1000 is allowed; 600 and
        // 500 make 1100 and stop.
        if (body->size() + chunk.size() > maxBytes) {
            body->clear();
            throw OverCap();
        }
        body->append(chunk);
    };
    try {
        QCoro::Task<HttpResponse> sending = client.send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        co_return CappedResponse{response.status, std::move(*body),
                                 response.headers.value(QStringLiteral("ETag")), false};
    } catch (const HttpException& error) {
        if (!stoppedAtCap(error)) {
            token.cancel(QStringLiteral("abandoned"));
            throw;
        }
        token.cancel(QStringLiteral("over the size cap"));
        const int status = error.response ? error.response->status : 0;
        std::optional<QString> etag;
        if (error.response)
            etag = error.response->headers.value(QStringLiteral("ETag"));
        co_return CappedResponse{status, {}, std::move(etag), true};
    } catch (...) {
        token.cancel(QStringLiteral("abandoned"));
        throw;
    }
}

} // namespace kestro
