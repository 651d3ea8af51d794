#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/network/cancel_token.h"
#include "toolkit/kestro_error.h"

namespace kestro {

// Header fields in the order they were set; names compare without case.
class HttpHeaders {
public:
    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<std::pair<QString, QString>> entries);

    // Replaces every field of that name (any case) with one field.
    void set(const QString& name, const QString& value);
    void remove(const QString& name);
    bool contains(const QString& name) const;
    std::optional<QString> value(const QString& name) const;
    const std::vector<std::pair<QString, QString>>& entries() const { return entries_; }
    QStringList names() const; // in order
    bool isEmpty() const { return entries_.empty(); }

    bool operator==(const HttpHeaders&) const = default;

private:
    std::vector<std::pair<QString, QString>> entries_;
};

using HttpStatusValidator = std::function<bool(int status)>;
// Bytes received so far and the announced total, -1 when the server announced none.
using HttpProgress = std::function<void(qint64 received, qint64 total)>;

struct HttpResponse;

// A user name and password answered only to the server's own challenge.
struct HttpCredentials {
    QString user;
    QString password;
    bool operator==(const HttpCredentials&) const = default;
};

struct HttpRequest {
    QByteArray method = "GET"; // any verb, "PROPFIND" included
    QUrl url;
    HttpHeaders headers; // over the client's default headers
    QByteArray body;
    HttpStatusValidator validateStatus; // replaces the client's validator when set
    std::optional<CancelToken> cancelToken;
    HttpProgress onReceiveProgress;
    // When set, the answer's headers are passed here as soon as they arrive (body empty).
    std::function<void(const HttpResponse&)> onHeaders;
    // When set, the body is handed over chunk by chunk as it arrives and not kept.
    std::function<void(const QByteArray&)> onChunk;
    // Never sent up front: answered once when the server asks for authentication, in the scheme
    // it asks for (Digest, Basic), and dropped when a redirect leaves the origin.
    std::optional<HttpCredentials> challengeCredentials;
    // Replaces the client's maxResponseBytes when set.
    std::optional<qint64> maxResponseBytes;
    // Names (any case) of the headers that carry stored secrets, the client's default headers
    // included. They are dropped when a redirect leaves the origin, as is every header whose
    // name suggests a credential.
    QStringList secretHeaders;
    // The longest the whole exchange may take, redirects included (HttpDeadlines); unset: no
    // bound beyond the client's time-outs.
    std::optional<std::chrono::milliseconds> deadline;
    // The body carries a credential (a sign-in's password): it never goes to another origin, so
    // a redirect there fails the exchange, whatever its status, and sends nothing.
    bool bodyCarriesCredential = false;
    // False: a redirect is answered as it came, like any other status, even when the client
    // follows redirects.
    bool followRedirects = true;
};

// Whole-exchange deadlines by what a request fetches. Downloads and streams have none: they run
// as long as data keeps coming.
struct HttpDeadlines {
    static constexpr std::chrono::milliseconds listing{120'000};  // a folder listing, a server test
    static constexpr std::chrono::milliseconds playlist{300'000}; // as long as a live open waits
    static constexpr std::chrono::milliseconds fileRead{300'000}; // a file or range into memory
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    QList<QUrl> redirects; // every Location followed, in order
    QUrl url;              // the address that gave this answer
};

enum class HttpErrorKind {
    connectionTimeout, // the request not written within the connect timeout
    receiveTimeout,    // no data for the receive timeout, or no whole answer by the deadline
    badCertificate,
    badResponse, // a status the validator refused, or an answer over the byte limit
    cancel,
    connectionError,
    unknown,
};

QString toWire(HttpErrorKind kind);

// A failed exchange. The message names the method and a redacted URL, never credentials.
class HttpException : public KestroError {
public:
    HttpException(HttpErrorKind kind, const QString& message, HttpRequest request,
                  std::optional<HttpResponse> response = std::nullopt,
                  std::exception_ptr cause = nullptr);

    HttpErrorKind kind;
    HttpRequest request; // as sent, interceptors' changes included
    std::optional<HttpResponse> response;
    std::exception_ptr cause; // an interceptor's or server-side verdict, e.g. a refused login
    QString cancelReason;     // for kind cancel
    // A request whose body carries a credential, refused because a redirect led to another origin.
    bool refusedCredentialRedirect = false;
};

// Hooks run in the order they were added. onRequest may change the request; a throw from
// onRequest or onResponse fails the request with kind unknown and the thrown error as cause.
// onError may change the failure (set a cause); a throw from it replaces the failure.
struct HttpInterceptor {
    std::function<void(HttpRequest&)> onRequest;
    std::function<void(const HttpRequest&, const HttpResponse&)> onResponse;
    std::function<void(HttpException&)> onError;
};

struct HttpClientOptions {
    std::chrono::milliseconds connectTimeout{0}; // until the request is written; 0: none
    std::chrono::milliseconds receiveTimeout{0}; // longest silence of the exchange; 0: none
    HttpHeaders defaultHeaders;
    HttpStatusValidator validateStatus; // unset: 200 to 299
    bool followRedirects = true;
    int maxRedirects = 10;
    bool allowInsecureRedirects = false; // follow https -> http (IPTV and guide hosts do)
    bool verifyCertificates = true;      // false: every server certificate is accepted
    std::optional<qint64> maxResponseBytes;
};

// Same scheme, host (any case) and port, a missing port read as the scheme's default.
bool sameOrigin(const QUrl& a, const QUrl& b);

// A small HTTP client over one QNetworkAccessManager, on the UI thread. Redirects are followed
// by the client itself so that credentials never travel to another origin.
class HttpClient {
public:
    explicit HttpClient(HttpClientOptions options = {});
    ~HttpClient(); // closes with force
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void addInterceptor(HttpInterceptor interceptor);
    const HttpClientOptions& options() const;

    QCoro::Task<HttpResponse> send(HttpRequest request);
    QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers = {});
    QCoro::Task<HttpResponse> head(QUrl url, HttpHeaders headers = {});
    QCoro::Task<HttpResponse> post(QUrl url, QByteArray body, HttpHeaders headers = {});

    // Streams the body into a temporary file renamed over localPath on success (a failed or
    // cancelled one leaves none); request.onChunk sees each written chunk. The body is empty.
    QCoro::Task<HttpResponse> download(HttpRequest request, QString localPath,
                                       HttpProgress onProgress = {});

    // force: aborts the requests in flight (they fail with kind cancel); otherwise they finish.
    // Either way every later request fails.
    void close(bool force);
    bool isClosed() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace kestro
