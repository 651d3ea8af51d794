/*
 * Follows an http(s) redirect chain with small requests ahead of the engine, so that the engine
 * can be given the address where the chain ends or leaves its origin.
 * resolveCredentialedRedirects() passes input without credential headers straight through;
 * otherwise walkRedirects() asks headOf() for one response head at a time and reads its target
 * with singleLocation(). Exchange errors and time-outs reach the caller as
 * ThumbnailRedirectCheckFailed, and the client is closed on success and on these failures alike.
 */
#include "domain/thumbnail/thumbnail_redirect_guard.h"

#include <QUrl>
#include <memory>

#include "core/network/http_client.h"
#include "toolkit/async/with_timeout.h"

namespace kestro {

namespace {

bool isCredentialName(const QString& name) {
    const QString lower = name.toLower();
    return lower == QLatin1String("authorization") || lower == QLatin1String("proxy-authorization") ||
           lower == QLatin1String("cookie") || lower == QLatin1String("cookie2");
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

TextMap withoutCredentials(const TextMap& headers) {
    TextMap kept;
    for (const auto& [name, value] : headers.entries())
        if (!isCredentialName(name))
            kept.insert(name, value);
    return kept;
}

// The answer's head only: the body is dropped as it comes and the exchange cut once the head is in.
QCoro::Task<HttpResponse> headOf(HttpClient& client, QUrl url, const TextMap& headers) {
    HttpRequest request;
    request.url = url;
    bool hasRange = false;
    for (const auto& [name, value] : headers.entries()) {
        request.headers.set(name, value);
        hasRange = hasRange || name.compare(QLatin1String("range"), Qt::CaseInsensitive) == 0;
    }
    // Asks for one byte only, unless the caller named a range of its own, which is kept.
    if (!hasRange)
        request.headers.set(QStringLiteral("range"), QStringLiteral("bytes=0-0"));
    request.followRedirects = false;
    // Redirect and error statuses are answers here: walkRedirects() must see a 302 or a 404 rather
    // than an exception.
    request.validateStatus = [](int) { return true; };
    const CancelToken cut;
    request.cancelToken = cut;
    auto head = std::make_shared<std::optional<HttpResponse>>();
    // The copies of cut share one state, so cancelling here ends send() with a cancel error. The
    // head is stored first, and the handler below returns it.
    request.onHeaders = [head, cut](const HttpResponse& response) {
        *head = response;
        cut.cancel(QStringLiteral("head read"));
    };
    request.onChunk = [](const QByteArray&) {};
    try {
        HttpResponse whole = co_await client.send(std::move(request));
        // send() may finish before the cut takes hold; the stored head is preferred, and the whole
        // response serves when no head was reported.
        co_return head->value_or(whole);
    } catch (const HttpException& error) {
        if (error.kind == HttpErrorKind::cancel && head->has_value())
            co_return **head;
        throw;
    }
}

// Qt joins repeated fields with ", ", so a joined value counts as more than one.
std::optional<QString> singleLocation(const HttpResponse& response) {
    int count = 0;
    std::optional<QString> location;
    for (const auto& [name, value] : response.headers.entries()) {
        if (name.compare(QLatin1String("location"), Qt::CaseInsensitive) != 0)
            continue;
        // Each ", " adds one: "/a, /b" counts as two and is refused, and so is a single address
        // that contains ", ".
        count += int(value.count(QLatin1String(", "))) + 1;
        location = value;
    }
    if (count > 1)
        throw ThumbnailRedirectCheckFailed(QStringLiteral("more than one Location header"));
    return location;
}

QCoro::Task<ResolvedThumbnailInput> walkRedirects(HttpClient& client, QString url, TextMap headers,
                                         int maxHops) {
    const QUrl requested(url);
    QUrl current = requested;
    int hops = 0;
    // With maxHops 5 up to six requests go out: hops runs from 0 to 5, and a same-origin redirect
    // in the sixth answer makes it 6 and ends the loop.
    while (hops <= maxHops) {
        const HttpResponse response = co_await headOf(client, current, headers);
        const std::optional<QString> location = singleLocation(response);
        // A redirect status without a Location leads nowhere, so the walk ends there, as it does
        // at a 200.
        if (!isRedirect(response.status) || !location)
            co_return ResolvedThumbnailInput{current.toString(QUrl::FullyEncoded), headers, false};
        // A relative target is taken against the URL that sent it: "x.jpg" sent by "/a/b" gives
        // "/a/x.jpg".
        const QUrl next = current.resolved(QUrl(*location, QUrl::StrictMode));
        if (!next.isValid() || next.scheme().isEmpty())
            throw ThumbnailRedirectCheckFailed(QStringLiteral("malformed Location"));
        current = next;
        ++hops;
        // Compared with the first URL, not the previous one. The new origin is not contacted here:
        // its URL is returned with the stripped headers.
        if (!sameOrigin(current, requested))
            co_return ResolvedThumbnailInput{current.toString(QUrl::FullyEncoded),
                                             withoutCredentials(headers), true};
    }
    throw ThumbnailRedirectCheckFailed(QStringLiteral("more than %1 redirects").arg(maxHops));
}

} // namespace

ThumbnailRedirectCheckFailed::ThumbnailRedirectCheckFailed(const QString& detail)
    : KestroError(QStringLiteral("redirect check failed: ") + detail), detail(detail) {}

bool needsRedirectCheck(const QString& url, const TextMap& headers) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    for (const auto& [name, value] : headers.entries())
        if (isCredentialName(name))
            return true;
    return false;
}

QCoro::Task<ResolvedThumbnailInput> resolveCredentialedRedirects(QString url, TextMap headers,
                                                                 PlaybackTlsPolicy tlsPolicy,
                                                                 int maxHops,
                                                                 std::chrono::milliseconds timeout) {
    if (!needsRedirectCheck(url, headers))
        co_return ResolvedThumbnailInput{url, headers, false};
    HttpClientOptions options;
    options.connectTimeout = timeout;
    options.followRedirects = false;
    options.verifyCertificates = tlsPolicy == PlaybackTlsPolicy::verify;
    options.defaultHeaders.set(QStringLiteral("user-agent"), QStringLiteral("libmpv"));
    // Shared with the walk, which a time-out leaves running until the client is closed.
    auto client = std::make_shared<HttpClient>(options);
    try {
        // The closure is a temporary and captures nothing: its arguments are copied into the
        // coroutine frame, where they outlive it. The timeout spans the whole walk, not each hop.
        ResolvedThumbnailInput resolved = co_await withTimeout(
            [](std::shared_ptr<HttpClient> c, QString u, TextMap h,
               int hopsAllowed) -> QCoro::Task<ResolvedThumbnailInput> {
                co_return co_await walkRedirects(*c, std::move(u), std::move(h), hopsAllowed);
            }(client, url, headers, maxHops),
            timeout);
        client->close(true);
        co_return resolved;
    } catch (const ThumbnailRedirectCheckFailed&) {
        // Rethrown unchanged, so that detail keeps its own words instead of being wrapped a second
        // time.
        client->close(true);
        throw;
    } catch (const TimeoutError&) {
        client->close(true);
        // Whole seconds, rounded down: 1500 ms reads "1s".
        throw ThumbnailRedirectCheckFailed(
            QStringLiteral("no answer within %1s")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()));
    } catch (const std::exception& error) {
        client->close(true);
        throw ThumbnailRedirectCheckFailed(QString::fromUtf8(error.what()));
    }
}

} // namespace kestro
