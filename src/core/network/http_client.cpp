/*
 * Sends HTTP requests through Qt's network manager and turns each outcome into an HttpResponse or
 * a thrown HttpException. run() merges headers, calls the interceptors and loops over redirects;
 * for each hop perform() drives one Exchange until its reply finishes, failureOf() judges it and
 * redirectOf() builds the next request. Timers, cancellation, byte caps and failing callbacks end
 * a reply through Exchange::abort(), whose first recorded cause decides the error. A download
 * takes the same path with a file as its sink and commits it afterwards. The client and its
 * running coroutines share one Impl, so a request can outlive the client object.
 */
#include "core/network/http_client.h"

#include <QAuthenticator>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>
#include <set>
#include <typeinfo>
#include <variant>

#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#include <QSslSocket>
#endif

#include "core/logging/log_redaction.h"
#include "core/network/content_decoder.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/async/thread_pools.h"

namespace kestro {

// ---- HttpHeaders ----

namespace {
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

// Goes through set(), so a name given twice keeps its first place but takes the last value.
HttpHeaders::HttpHeaders(std::initializer_list<std::pair<QString, QString>> entries) {
    for (const auto& [name, value] : entries)
        set(name, value);
}

// Leaves exactly one entry for the name, whatever its case. Setting "accept" over "Accept" keeps
// the old position and takes the new spelling and value.
void HttpHeaders::set(const QString& name, const QString& value) {
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [&](const auto& entry) { return sameName(entry.first, name); });
    if (found == entries_.end()) {
        entries_.emplace_back(name, value);
        return;
    }
    *found = {name, value};
    entries_.erase(std::remove_if(std::next(found), entries_.end(),
                                  [&](const auto& entry) { return sameName(entry.first, name); }),
                   entries_.end());
}

void HttpHeaders::remove(const QString& name) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const auto& entry) { return sameName(entry.first, name); }),
                   entries_.end());
}

bool HttpHeaders::contains(const QString& name) const {
    return value(name).has_value();
}

QStringList HttpHeaders::names() const {
    QStringList names;
    for (const auto& entry : entries_)
        names.append(entry.first);
    return names;
}

std::optional<QString> HttpHeaders::value(const QString& name) const {
    for (const auto& [key, value] : entries_) {
        if (sameName(key, name))
            return value;
    }
    return std::nullopt;
}

// Compares scheme, host and port, with a port left out read as 443 for https and 80 otherwise. An
// http address with port 80 written out thus matches the same one without it, while http and https
// on one host differ.
bool sameOrigin(const QUrl& a, const QUrl& b) {
    const auto defaultPort = [](const QUrl& url) {
        return url.port(url.scheme().compare("https", Qt::CaseInsensitive) == 0 ? 443 : 80);
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && defaultPort(a) == defaultPort(b);
}

// ---- HttpException ----

QString toWire(HttpErrorKind kind) {
    // There is no default branch, so a compiler that checks enum switches can point out a kind
    // added without its text.
    switch (kind) {
    case HttpErrorKind::connectionTimeout:
        return QStringLiteral("connectionTimeout");
    case HttpErrorKind::receiveTimeout:
        return QStringLiteral("receiveTimeout");
    case HttpErrorKind::badCertificate:
        return QStringLiteral("badCertificate");
    case HttpErrorKind::badResponse:
        return QStringLiteral("badResponse");
    case HttpErrorKind::cancel:
        return QStringLiteral("cancel");
    case HttpErrorKind::connectionError:
        return QStringLiteral("connectionError");
    case HttpErrorKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

HttpException::HttpException(HttpErrorKind kind, const QString& message, HttpRequest request,
                             std::optional<HttpResponse> response, std::exception_ptr cause)
    : KestroError(message), kind(kind), request(std::move(request)), response(std::move(response)),
      cause(std::move(cause)) {}

// ---- the exchange ----

namespace {

// Why our side ended a reply. Qt reports such replies merely as cancelled, so failureOf() reads
// this value before it looks at Qt's error.
enum class AbortCause {
    none,
    connectTimeout,
    receiveTimeout,
    deadline,
    cancelled,
    tooLarge,
    sinkFailed,
    undecodable,
    closed
};
// Where body bytes go, chosen once in onMetaData(). The value discard also marks a redirect to be
// followed, and run() and failureOf() rely on that.
enum class Sink { memory, file, chunks, discard };

// What Qt may hold of a reply before it is read. Qt reads on its own thread and queues what it
// read for this one; with the limit, a busy event loop holds the socket back instead of letting
// the body pile up in memory, and the byte cap counts nearly all that arrived.
constexpr qint64 kReadBufferBytes = 1024 * 1024;
// The largest announced length a request without a byte cap reserves its body buffer for.
constexpr qint64 kUnboundedReserveBytes = 64 * 1024 * 1024;

// Statuses such as 300 and 304 are left out: they go to the status validator like an ordinary
// answer.
bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool defaultStatusOk(int status) {
    return status >= 200 && status <= 299;
}

// Errors Qt raises for an HTTP status it received, as opposed to a failed transport.
bool isStatusError(QNetworkReply::NetworkError error) {
    // These are ranges of Qt's error codes, not HTTP statuses: 201 to 299 are its content errors
    // and 401 to 499 its server errors, so a 404 arrives here as 203.
    const int code = static_cast<int>(error);
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499) ||
           error == QNetworkReply::ProtocolInvalidOperationError;
}

// Header names that suggest a secret; they are dropped when a redirect leaves the origin.
bool isCredentialHeader(const QString& name) {
    // Matches parts of names, so "Authorization" and "X-Api-Key" are caught, but so is any name
    // that happens to contain a needle, such as "X-Monkey".
    const QString lower = name.toLower();
    static const char* const needles[] = {"auth", "cookie", "token", "key", "secret", "pass"};
    return std::any_of(std::begin(needles), std::end(needles),
                       [&](const char* needle) { return lower.contains(QLatin1String(needle)); });
}

// A header that holds CR, LF or another control character but tab: Qt would send it as is, and a
// CR/LF in a value starts a header line of its own.
std::optional<QString> unsafeHeaderName(const HttpHeaders& headers) {
    const auto unsafe = [](const QString& text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) {
            const char16_t u = c.unicode();
            return (u < 0x20 && u != u'\t') || u == 0x7f;
        });
    };
    for (const auto& [name, value] : headers.entries()) {
        if (unsafe(name) || unsafe(value))
            return name;
    }
    return std::nullopt;
}

// "GET http://host/path?token=…" with user info and secrets removed.
QString describeTarget(const HttpRequest& request) {
    return QString::fromLatin1(request.method) + QLatin1Char(' ') +
           redactUrlForDiagnostics(request.url.toString(QUrl::RemoveUserInfo));
}

QString msText(std::chrono::milliseconds ms) {
    return QString::number(ms.count()) + QStringLiteral(" ms");
}

} // namespace

namespace {
struct Exchange;
} // namespace

// State shared by the client and every running request. Coroutines hold it by shared_ptr, which
// keeps the manager alive until the last of them ends, even after the client is destroyed.
struct HttpClient::Impl {
    HttpClientOptions options;
    std::vector<HttpInterceptor> interceptors;
    QNetworkAccessManager manager;
    bool closed = false;
    // Not owning: perform() inserts an exchange before it sends, and the exchange's destructor
    // takes it out.
    std::set<Exchange*> active;
};

namespace {

// One request and its reply. The reply's slots write here; the coroutine reads it once the
// reply has finished. Replies are driven by signals, not by QCoro's reply awaiter, which is
// unsafe on replies aborted from a timer.
struct Exchange {
    // A plain pointer, valid because the coroutine that owns the exchange holds the shared_ptr.
    HttpClient::Impl* impl = nullptr;
    HttpRequest request;
    // Null except for a download; runDownload() owns the file and keeps it until the exchange is
    // over.
    QSaveFile* file = nullptr;
    QNetworkReply* reply = nullptr;
    QMetaObject::Connection cancelConnection;
    QTimer connectTimer;
    QTimer receiveTimer;
    QTimer deadlineTimer;

    bool headersArrived = false;
    // Belongs to one hop: a followed redirect gets a new Exchange and may answer one challenge
    // again.
    bool challengeAnswered = false;
    bool statusOk = false;
    bool certificateRejected = false;
    Sink sink = Sink::memory;
    AbortCause abortCause = AbortCause::none;
    QString cancelReason;
    // Holds what a callback or a file write threw, until failureOf() passes it on as the cause.
    std::exception_ptr sinkError;
    // Set when the body is ours to decode: the caller named no Accept-Encoding.
    std::unique_ptr<ContentDecoder> decoder;
    QString decodingError;
    HttpResponse response;
    // Counts bytes after decoding, because deliver() sees only decoded chunks.
    qint64 received = 0;
    // Stays -1 while the size is unknown, and progress callbacks receive it that way.
    qint64 total = -1;

    // The slots capture this object, so they are cut off before abort(), which would otherwise
    // emit finished into a half-destroyed exchange. The token can live on in other copies and the
    // reply is deleted only later, hence the separate disconnect of the cancel connection.
    ~Exchange() {
        impl->active.erase(this);
        QObject::disconnect(cancelConnection);
        if (reply) {
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
        }
    }

    void abort(AbortCause cause) {
        // The first cause wins, so a time-out that follows a cancellation does not change the
        // error. It is stored before the reply is aborted because Qt may emit finished from inside
        // that call.
        if (abortCause == AbortCause::none)
            abortCause = cause;
        if (reply && reply->isRunning())
            reply->abort();
    }

    std::optional<qint64> byteLimit() const {
        // The request's own limit replaces the client's, even when it is larger. Without either
        // there is no cap.
        return request.maxResponseBytes ? request.maxResponseBytes : impl->options.maxResponseBytes;
    }

    // A second challenge means the credentials were refused: the 401 then comes back as is.
    void answerChallenge(QAuthenticator& authenticator) {
        // With the authenticator left untouched, Qt stops asking and finishes the reply with its
        // 401.
        if (!request.challengeCredentials || challengeAnswered)
            return;
        challengeAnswered = true;
        authenticator.setUser(request.challengeCredentials->user);
        authenticator.setPassword(request.challengeCredentials->password);
    }

    void restartReceiveTimer() {
        // Starting a running timer begins its interval anew. A limit of zero means none, and the
        // timer was then never set up.
        if (impl->options.receiveTimeout.count() > 0)
            receiveTimer.start();
    }

    void onMetaData() {
        // Reached from metaDataChanged and again from onData(), so the work is done once. Metadata
        // without a status does not count as an answer.
        if (headersArrived || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            return;
        headersArrived = true;
        // From the first headers on, only the receive limit and the deadline still bound the
        // exchange.
        connectTimer.stop();
        restartReceiveTimer();
        response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        response.url = request.url;
        for (const auto& [name, value] : reply->rawHeaderPairs())
            response.headers.set(QString::fromLatin1(name), QString::fromUtf8(value));
        bool lengthKnown = false;
        const qint64 length = response.headers.value(QStringLiteral("Content-Length"))
                                  .value_or(QString())
                                  .toLongLong(&lengthKnown);
        // The client decodes bodies unless the caller set Accept-Encoding: the announced length
        // is then that of the encoded body.
        if (!request.headers.contains(QStringLiteral("Accept-Encoding")))
            decoder = ContentDecoder::forCoding(
                response.headers.value(QStringLiteral("Content-Encoding")).value_or(QString()));
        // For a body decoded here the announced length counts encoded bytes and would not match
        // what deliver() counts, so the total is treated as unknown.
        total = lengthKnown && !decoder ? length : -1;

        const auto& validator =
            request.validateStatus ? request.validateStatus : impl->options.validateStatus;
        // The client and the request must both allow redirects. A 302 without a Location, or with
        // following turned off, is judged by the validator instead, and the default one refuses
        // it.
        if (impl->options.followRedirects && request.followRedirects && isRedirectStatus(response.status) &&
            response.headers.contains(QStringLiteral("Location"))) {
            sink = Sink::discard;
            return;
        }
        // Stays false for a redirect about to be followed, which returned above, so neither
        // onHeaders nor progress is called for it.
        statusOk = validator ? validator(response.status) : defaultStatusOk(response.status);
        if (!statusOk) {
            sink = Sink::memory; // an error answer stays readable, never reaches a file
        } else if (file) {
            // A download may also have an onChunk hook; deliver() then feeds both, the file first.
            sink = Sink::file;
        } else if (request.onChunk) {
            sink = Sink::chunks;
        }
        const auto cap = byteLimit();
        // Refuses an announced length over the cap before any body is delivered. An unknown total
        // of -1 never trips this, and deliver() then does the counting.
        if (cap && total > *cap) {
            abort(AbortCause::tooLarge);
            return;
        }
        // A body kept in memory is read into one buffer of its announced size, not grown by
        // copies; an unbounded request trusts the announcement only so far.
        if (sink == Sink::memory && total > 0 && total <= cap.value_or(kUnboundedReserveBytes))
            response.body.reserve(total);
        if (statusOk && request.onHeaders) {
            // An exception must not unwind through Qt's signal code, so it is stored and the
            // exchange is aborted; failureOf() reports it later.
            try {
                request.onHeaders(response);
            } catch (...) {
                sinkError = std::current_exception();
                abort(AbortCause::sinkFailed);
            }
        }
    }

    // Runs on readyRead and once more after the reply has finished, since the last bytes may come
    // with the end.
    void onData() {
        if (!headersArrived)
            onMetaData();
        if (!headersArrived || !reply->isOpen())
            return;
        // Read even when the bytes are thrown away: the read buffer is limited, so an unread
        // redirect body could hold the transfer back and the reply would not finish.
        const QByteArray data = reply->readAll();
        if (data.isEmpty() || sink == Sink::discard || abortCause != AbortCause::none)
            return;
        // The receive limit bounds silence, not the whole transfer. With a limit of 10 s, data
        // arriving at 9 s moves the time-out to 19 s.
        restartReceiveTimer();
        if (!decoder) {
            deliver(data);
            return;
        }
        // Chunk by chunk, so the byte cap stops a body that inflates without end at once.
        try {
            // Once deliver() has aborted the exchange it answers false, and the decoder gives out
            // no further chunk of this input.
            decoder->feed(data, [this](const QByteArray& chunk) { return deliver(chunk); });
        } catch (const ContentDecodingError& error) {
            decodingError = error.message();
            abort(AbortCause::undecodable);
        }
    }

    // A decoder whose stream stopped short fails the exchange that ended without error.
    void finishDecoding() {
        // A transfer that already failed explains a short stream by itself, and its own error is
        // the one to report.
        if (!decoder || abortCause != AbortCause::none || reply->error() != QNetworkReply::NoError)
            return;
        try {
            decoder->finish();
        } catch (const ContentDecodingError& error) {
            decodingError = error.message();
            abortCause = AbortCause::undecodable;
        }
    }

    // Takes one chunk of the body; answers whether the exchange goes on.
    bool deliver(const QByteArray& data) {
        // Counted before anything is stored or passed on, so the chunk that crosses the cap
        // reaches no sink. With a cap of 1000, chunks of 600 and 600 deliver only the first.
        received += data.size();
        const auto cap = byteLimit();
        if (cap && received > *cap) {
            abort(AbortCause::tooLarge);
            return false;
        }
        try {
            switch (sink) {
            case Sink::file:
                // A short write, on a full disk for example, becomes an exception here and takes
                // the same way out as a failing callback.
                if (file->write(data) != data.size())
                    throw KestroError(QStringLiteral("Cannot write the download file: ") +
                                      file->errorString());
                if (request.onChunk)
                    request.onChunk(data);
                break;
            case Sink::chunks:
                request.onChunk(data);
                break;
            case Sink::memory:
                response.body.append(data);
                break;
            case Sink::discard:
                break;
            }
            // The body of a refused status reports no progress, as a caller would take it for the
            // content it asked for.
            if (statusOk && request.onReceiveProgress)
                request.onReceiveProgress(received, total);
        } catch (...) {
            sinkError = std::current_exception();
            abort(AbortCause::sinkFailed);
        }
        // Asks for the cause rather than returning true, because a callback above may itself have
        // cancelled the token.
        return abortCause == AbortCause::none;
    }
};

// Translates a request for Qt and turns off what Qt would do by itself: redirects are followed by
// run(), cookies are neither added nor stored, and the cache is not read.
QNetworkRequest toQtRequest(const HttpRequest& request, const HttpClientOptions& options) {
    QNetworkRequest qt(request.url);
    qt.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                    QNetworkRequest::ManualRedirectPolicy);
    qt.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    qt.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Qt raises a server's challenge only when reuse is automatic; the credentials it then
    // caches belong to this client's manager and its origin alone.
    const auto reuse =
        request.challengeCredentials ? QNetworkRequest::Automatic : QNetworkRequest::Manual;
    qt.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, reuse);
    qt.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto& [name, value] : request.headers.entries())
        qt.setRawHeader(name.toUtf8(), value.toUtf8());
    // Named here, Qt leaves the body encoded: the client decodes it, and notices a stream that
    // stops short, which Qt takes for a whole body.
    if (!request.headers.contains(QStringLiteral("Accept-Encoding")))
        qt.setRawHeader("Accept-Encoding", ContentDecoder::acceptedCodings());
#if QT_CONFIG(ssl)
    // Only https requests get the changed TLS settings. The sslErrors slot in perform() completes
    // this by ignoring the errors that are still raised.
    if (!options.verifyCertificates &&
        request.url.scheme().compare("https", Qt::CaseInsensitive) == 0) {
        QSslConfiguration tls = qt.sslConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        qt.setSslConfiguration(tls);
    }
#else
    Q_UNUSED(options);
#endif
    return qt;
}

// `remaining` is what is left of the request's deadline, when it has one.
QCoro::Task<std::unique_ptr<Exchange>> perform(std::shared_ptr<HttpClient::Impl> impl,
                                               HttpRequest request, QSaveFile* file,
                                               std::optional<std::chrono::milliseconds> remaining) {
    auto ex = std::make_unique<Exchange>();
    // The slots capture this plain pointer. It stays valid when the unique_ptr is handed to the
    // caller, since the object itself does not move.
    Exchange* state = ex.get();
    state->impl = impl.get();
    state->request = std::move(request);
    state->file = file;
    // Must come before the request is sent: the challenge handler and close() find an exchange
    // only through this set.
    impl->active.insert(state);

    const QNetworkRequest qt = toQtRequest(state->request, impl->options);
    const QByteArray& method = state->request.method;
    // The manager's get() is called without a body, so a GET that has one goes out as a custom
    // request.
    if (method == "GET" && state->request.body.isEmpty())
        state->reply = impl->manager.get(qt);
    else if (method == "HEAD")
        state->reply = impl->manager.head(qt);
    else
        state->reply = impl->manager.sendCustomRequest(qt, method, state->request.body);
    QNetworkReply* reply = state->reply;
    reply->setReadBufferSize(kReadBufferBytes);

    SharedFuture<void>::Promise done;
    auto finished = done.future();
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [state] { state->onMetaData(); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [state] { state->onData(); });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                     [state] { state->restartReceiveTimer(); });
    // The connect limit bounds reaching the server: once the request is written, waiting for the
    // answer is the receive limit's. A TLS handshake that never ends sends nothing.
    QObject::connect(reply, &QNetworkReply::requestSent, reply,
                     [state] { state->connectTimer.stop(); });
    // Timers are stopped before the waiting coroutine is woken. One that fired afterwards would
    // still record its cause in abort(), and a complete answer would turn into a time-out.
    QObject::connect(reply, &QNetworkReply::finished, reply, [state, done]() mutable {
        state->connectTimer.stop();
        state->receiveTimer.stop();
        state->deadlineTimer.stop();
        done.complete();
    });
#if QT_CONFIG(ssl)
    // With verification on, doing nothing lets Qt fail the handshake, and the flag makes
    // failureOf() name the certificate as the reason.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [state](const QList<QSslError>&) {
        if (state->impl->options.verifyCertificates)
            state->certificateRejected = true;
        else
            state->reply->ignoreSslErrors();
    });
#endif
    // This catches only a cancellation still to come. A token cancelled earlier emits nothing
    // more, which is why run() checks it before each hop.
    if (state->request.cancelToken) {
        state->cancelConnection = QObject::connect(state->request.cancelToken->notifier(),
                                                   &detail::CancelTokenState::cancelRequested,
                                                   reply, [state](const QString& reason) {
                                                       state->cancelReason = reason;
                                                       state->abort(AbortCause::cancelled);
                                                   });
    }
    const auto& options = impl->options;
    // A limit of zero leaves its timer unset and unstarted.
    if (options.connectTimeout.count() > 0) {
        state->connectTimer.setSingleShot(true);
        state->connectTimer.setInterval(options.connectTimeout);
        QObject::connect(&state->connectTimer, &QTimer::timeout, reply,
                         [state] { state->abort(AbortCause::connectTimeout); });
        state->connectTimer.start();
    }
    // Runs from the start, beside the connect timer, so it also covers the wait for the headers.
    // Upload progress, headers and data each restart it.
    if (options.receiveTimeout.count() > 0) {
        state->receiveTimer.setSingleShot(true);
        state->receiveTimer.setInterval(options.receiveTimeout);
        QObject::connect(&state->receiveTimer, &QTimer::timeout, reply,
                         [state] { state->abort(AbortCause::receiveTimeout); });
        state->receiveTimer.start();
    }
    // Holds what is left for this hop. run() has checked that it is above zero, and unlike the
    // receive timer it is not restarted.
    if (remaining) {
        state->deadlineTimer.setSingleShot(true);
        state->deadlineTimer.setInterval(*remaining);
        QObject::connect(&state->deadlineTimer, &QTimer::timeout, reply,
                         [state] { state->abort(AbortCause::deadline); });
        state->deadlineTimer.start();
    }

    // Suspends until finished has been emitted. An abort ends the wait as well, because Qt emits
    // finished for aborted replies too.
    co_await finished.wait();
    state->onData(); // whatever arrived with the end of the reply
    state->finishDecoding();
    co_return ex;
}

// Names the whole deadline the caller set, not the remainder a late hop was given; redirected
// requests carry the same value on.
QString deadlineText(const HttpRequest& request) {
    return QStringLiteral("No complete answer within ") +
           msText(request.deadline.value_or(std::chrono::milliseconds(0)));
}

// The failure of a finished exchange, or nothing when it gave an answer.
std::optional<HttpException> failureOf(const Exchange& ex, const HttpClientOptions& options) {
    // The order matters: our own abort cause comes first, then TLS, then other transport errors,
    // then a missing answer, and the status last. An aborted reply also has a Qt error, which
    // would otherwise hide the real reason.
    const HttpRequest& request = ex.request;
    // The redacted target and the copy of the answer are made only for a failure: an answer
    // that is fine, nearly every one, needs neither.
    const auto fail = [&](HttpErrorKind kind, const QString& what,
                          std::exception_ptr cause = nullptr) {
        std::optional<HttpResponse> response;
        // Partly filled answers are included, so a body cut off at the cap still comes with its
        // status and headers.
        if (ex.headersArrived)
            response = ex.response;
        return HttpException(kind, what + QStringLiteral(": ") + describeTarget(request), request,
                             std::move(response), cause);
    };
    switch (ex.abortCause) {
    case AbortCause::connectTimeout:
        return fail(HttpErrorKind::connectionTimeout,
                    QStringLiteral("No answer within ") + msText(options.connectTimeout));
    case AbortCause::receiveTimeout:
        return fail(HttpErrorKind::receiveTimeout,
                    QStringLiteral("No data received for ") + msText(options.receiveTimeout));
    case AbortCause::deadline:
        return fail(HttpErrorKind::receiveTimeout, deadlineText(request));
    case AbortCause::cancelled: {
        auto error = fail(HttpErrorKind::cancel, QStringLiteral("Request cancelled (") +
                                                     ex.cancelReason + QLatin1Char(')'));
        error.cancelReason = ex.cancelReason;
        return error;
    }
    case AbortCause::closed: {
        // Reported as a cancellation, and the reason "closed" tells it from one that came through
        // a token.
        auto error = fail(HttpErrorKind::cancel, QStringLiteral("The HTTP client was closed"));
        error.cancelReason = QStringLiteral("closed");
        return error;
    }
    case AbortCause::tooLarge:
        return fail(HttpErrorKind::badResponse,
                    QStringLiteral("Response larger than the limit of ") +
                        QString::number(ex.byteLimit().value_or(0)) + QStringLiteral(" bytes"));
    case AbortCause::undecodable:
        return fail(HttpErrorKind::connectionError,
                    QStringLiteral("Connection failed (") + ex.decodingError + QLatin1Char(')'));
    case AbortCause::sinkFailed:
        // The exception travels on as the cause, which lets getCapped() recognise its own stop.
        return fail(HttpErrorKind::unknown,
                    QStringLiteral("Reading the response failed (") +
                        redactFreeText(describeException(ex.sinkError)) + QLatin1Char(')'),
                    ex.sinkError);
    case AbortCause::none:
        break;
    }
    const auto error = ex.reply->error();
    if (ex.certificateRejected || error == QNetworkReply::SslHandshakeFailedError)
        return fail(HttpErrorKind::badCertificate, QStringLiteral("TLS handshake failed (") +
                                                       redactFreeText(ex.reply->errorString()) +
                                                       QLatin1Char(')'));
    // Qt derives its content errors from 4xx and 5xx statuses, which the validator judges; the
    // same errors on a good status (a body that fails to decode) are real failures.
    const bool statusSaysError = ex.headersArrived && ex.response.status >= 400;
    // A 404 with Qt's "not found" error is skipped here and left to the validator, so a caller
    // that accepts 404 gets it as an answer. A connection lost in the middle of a 404 body is
    // still a failure.
    if (error != QNetworkReply::NoError && !(statusSaysError && isStatusError(error))) {
        const auto kind = error == QNetworkReply::TimeoutError ? HttpErrorKind::receiveTimeout
                                                               : HttpErrorKind::connectionError;
        return fail(kind, QStringLiteral("Connection failed (") +
                              redactFreeText(ex.reply->errorString()) + QLatin1Char(')'));
    }
    if (!ex.headersArrived)
        return fail(HttpErrorKind::connectionError, QStringLiteral("No answer"));
    // Redirects to be followed have statusOk false without being failures; the sink tells them
    // apart.
    if (ex.sink != Sink::discard && !ex.statusOk)
        return fail(HttpErrorKind::badResponse,
                    QStringLiteral("Unexpected status ") + QString::number(ex.response.status));
    return std::nullopt;
}

// The request to send for a redirect, or a failure when the redirect may not be followed.
std::variant<HttpRequest, HttpException> redirectOf(const Exchange& ex,
                                                    const HttpClientOptions& options, int hops) {
    // Location is known to be there, because onMetaData() picks discard only when it is. It may be
    // relative: "c" received for the path /a/b leads to /a/c.
    const HttpRequest& from = ex.request;
    const QUrl next =
        from.url.resolved(QUrl(*ex.response.headers.value(QStringLiteral("Location"))));
    const auto refuse = [&](const QString& what) {
        return HttpException(HttpErrorKind::badResponse,
                             what + QStringLiteral(": ") + describeTarget(from), from, ex.response);
    };
    // Hops count from zero. With a limit of 5, the redirects seen at hops 0 to 4 are followed and
    // the one at hop 5 is refused.
    if (hops >= options.maxRedirects)
        return refuse(QStringLiteral("Too many redirects"));
    const QString scheme = next.scheme().toLower();
    // Keeps a server from sending the client to other schemes, such as a local file.
    if (!next.isValid() || (scheme != "http" && scheme != "https"))
        return refuse(QStringLiteral("Redirect to an unsupported address"));
    if (from.url.scheme().compare("https", Qt::CaseInsensitive) == 0 && scheme == "http" &&
        !options.allowInsecureRedirects)
        return refuse(QStringLiteral("Redirect from https to http refused"));

    // A credential in the body cannot be taken out the way a header can, so the whole redirect is
    // refused. The flag lets a caller tell this refusal from other bad responses.
    if (from.bodyCarriesCredential && !sameOrigin(from.url, next)) {
        HttpException refused =
            refuse(QStringLiteral("The server redirected the sign-in to another address"));
        refused.refusedCredentialRedirect = true;
        return refused;
    }

    // Starting from a copy keeps the deadline, the cancel token, the limits and the callbacks for
    // the next hop.
    HttpRequest to = from;
    to.url = next;
    // What is dropped here stays dropped: the next redirect starts from this reduced request, even
    // if it leads back to the first origin.
    if (!sameOrigin(from.url, next)) {
        to.challengeCredentials.reset();
        // Names are collected first, since removing a header while walking the list would break
        // the walk.
        std::vector<QString> drop;
        for (const auto& [name, value] : to.headers.entries()) {
            if (isCredentialHeader(name) || from.secretHeaders.contains(name, Qt::CaseInsensitive))
                drop.push_back(name);
        }
        for (const auto& name : drop)
            to.headers.remove(name);
    }
    const int status = ex.response.status;
    // 303 turns everything but HEAD into GET, while 301 and 302 do so only for POST, so a PUT
    // answered with 302 stays a PUT. With 307 and 308 the method and the body are kept.
    if ((status == 303 && to.method != "HEAD") ||
        ((status == 301 || status == 302) && to.method == "POST")) {
        to.method = "GET";
        to.body.clear();
        to.headers.remove(QStringLiteral("Content-Type"));
        to.headers.remove(QStringLiteral("Content-Length"));
    }
    return to;
}

// The type of a thrown error, for messages: its text may carry a secret.
QString thrownTypeName(std::exception_ptr thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& error) {
        // The argument is a reference to a polymorphic type, so typeid gives the class actually
        // thrown and not std::exception.
        return typeNameOf(typeid(error));
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

HttpException wrapHookFailure(std::exception_ptr thrown, const HttpRequest& request,
                              std::optional<HttpResponse> response) {
    // An interceptor that throws an HttpException picks the error the caller sees. Anything else
    // is wrapped, with its type in the message and the exception itself as the cause.
    try {
        std::rethrow_exception(thrown);
    } catch (const HttpException& error) {
        return error;
    } catch (...) {
        return HttpException(HttpErrorKind::unknown,
                             QStringLiteral("Request refused (") + thrownTypeName(thrown) +
                                 QStringLiteral("): ") + describeTarget(request),
                             request, std::move(response), thrown);
    }
}

QCoro::Task<HttpResponse> run(std::shared_ptr<HttpClient::Impl> impl, HttpRequest request,
                              QSaveFile* file) {
    std::optional<HttpException> failure;
    std::optional<HttpResponse> result;

    // Defaults go in first and the request's own headers over them, so the request wins where the
    // names match in any case.
    HttpHeaders headers = impl->options.defaultHeaders;
    for (const auto& [name, value] : request.headers.entries())
        headers.set(name, value);
    request.headers = std::move(headers);

    // Checked once per request, not per hop. The failure is kept instead of thrown so that the
    // onError hooks at the end see it too.
    if (impl->closed) {
        failure.emplace(HttpErrorKind::unknown,
                        QStringLiteral("The HTTP client is closed: ") + describeTarget(request),
                        request);
    }
    if (!failure) {
        try {
            // Called once per request in the order they were added, not again for redirects. The
            // first to throw keeps the rest from running.
            for (const auto& interceptor : impl->interceptors) {
                if (interceptor.onRequest)
                    interceptor.onRequest(request);
            }
        } catch (...) {
            failure.emplace(wrapHookFailure(std::current_exception(), request, std::nullopt));
        }
    }
    if (!failure) {
        // Comes after the interceptors, so headers they set are checked too. Redirects only take
        // headers away, so later hops need no new check.
        if (const std::optional<QString> name = unsafeHeaderName(request.headers)) {
            failure.emplace(HttpErrorKind::unknown,
                            QStringLiteral("Header ") + *name +
                                QStringLiteral(" holds a control character, nothing sent: ") +
                                describeTarget(request),
                            request);
        }
    }

    // One clock for all hops: with a deadline of 10 s, a first hop of 4 s leaves 6 s for the
    // second. Time spent in the onRequest hooks is not counted.
    std::optional<QDeadlineTimer> deadline;
    if (request.deadline)
        deadline.emplace(*request.deadline);
    QList<QUrl> redirects;
    HttpRequest hop = request;
    // Each round sends one hop and ends with a failure, an answer or the next request.
    for (int hops = 0; !failure && !result; ++hops) {
        if (hop.cancelToken && hop.cancelToken->isCancelled()) {
            failure.emplace(HttpErrorKind::cancel,
                            QStringLiteral("Request cancelled (") + hop.cancelToken->reason() +
                                QStringLiteral("): ") + describeTarget(hop),
                            hop);
            failure->cancelReason = hop.cancelToken->reason();
            break;
        }
        std::optional<std::chrono::milliseconds> remaining;
        if (deadline) {
            remaining = std::chrono::milliseconds(deadline->remainingTime());
            if (remaining->count() <= 0) {
                failure.emplace(HttpErrorKind::receiveTimeout,
                                deadlineText(hop) + QStringLiteral(": ") + describeTarget(hop),
                                hop);
                break;
            }
        }
        // The exchange lives until the end of this round, so its reply is released before the next
        // hop is sent.
        const std::unique_ptr<Exchange> ex = co_await perform(impl, hop, file, remaining);
        failure = failureOf(*ex, impl->options);
        if (failure)
            break;
        if (ex->sink == Sink::discard) {
            auto next = redirectOf(*ex, impl->options, hops);
            if (auto* refused = std::get_if<HttpException>(&next)) {
                failure.emplace(std::move(*refused));
                break;
            }
            hop = std::get<HttpRequest>(std::move(next));
            // Lists the addresses followed, in order. The one first asked for is not among them,
            // and the last is the one that answered.
            redirects.append(hop.url);
            continue;
        }
        result = ex->response;
    }
    // Failures that carry an answer also show how the request got there.
    if (failure && failure->response)
        failure->response->redirects = redirects;

    if (result) {
        result->redirects = redirects;
        // Hooks receive the request of the last hop, which may differ from the caller's in
        // address, method and headers. If one throws, the good answer becomes a failure and goes
        // through the onError hooks below.
        try {
            for (const auto& interceptor : impl->interceptors) {
                if (interceptor.onResponse)
                    interceptor.onResponse(hop, *result);
            }
        } catch (...) {
            failure.emplace(wrapHookFailure(std::current_exception(), hop, result));
        }
    }
    if (failure) {
        // Every failure met in this function passes here once. An exception from a hook leaves at
        // once and takes the place of the failure.
        for (const auto& interceptor : impl->interceptors) {
            if (interceptor.onError)
                interceptor.onError(*failure);
        }
        throw *failure;
    }
    HttpResponse response = std::move(*result);
    co_return response;
}

} // namespace

// ---- HttpClient ----

HttpClient::HttpClient(HttpClientOptions options) : impl_(std::make_shared<Impl>()) {
    impl_->options = std::move(options);
    // The slot captures a plain pointer: the connection belongs to a manager inside Impl, and a
    // shared_ptr there would keep Impl alive for good.
    Impl* impl = impl_.get();
    QObject::connect(&impl->manager, &QNetworkAccessManager::authenticationRequired, &impl->manager,
                     [impl](QNetworkReply* reply, QAuthenticator* authenticator) {
                         // The signal comes from the manager for any of its replies, so the
                         // exchange is looked up by reply. Without a match the challenge stays
                         // unanswered.
                         for (Exchange* ex : impl->active) {
                             if (ex->reply == reply)
                                 ex->answerChallenge(*authenticator);
                         }
                     });
}

// Running requests are aborted and fail with the reason "closed"; their coroutines keep Impl alive
// while they finish.
HttpClient::~HttpClient() {
    close(true);
}

void HttpClient::addInterceptor(HttpInterceptor interceptor) {
    // Not to be called from inside a hook, because run() is walking this vector at that moment.
    impl_->interceptors.push_back(std::move(interceptor));
}

const HttpClientOptions& HttpClient::options() const {
    return impl_->options;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
    return run(impl_, std::move(request), nullptr);
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, HttpHeaders headers) {
    HttpRequest request;
    request.url = std::move(url);
    request.headers = std::move(headers);
    return send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::head(QUrl url, HttpHeaders headers) {
    HttpRequest request;
    request.method = "HEAD";
    request.url = std::move(url);
    request.headers = std::move(headers);
    return send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::post(QUrl url, QByteArray body, HttpHeaders headers) {
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.body = std::move(body);
    request.headers = std::move(headers);
    return send(std::move(request));
}

namespace {
QCoro::Task<HttpResponse> runDownload(std::shared_ptr<HttpClient::Impl> impl, HttpRequest request,
                                      QString localPath) {
    // QSaveFile writes beside the target and renames on commit; dropped uncommitted, it
    // removes its temporary file, so a failed download leaves nothing behind.
    auto file = std::make_unique<QSaveFile>(localPath);
    // Opening then fails where no temporary file can be made, instead of writing straight into the
    // target, where a broken download would leave half a file.
    file->setDirectWriteFallback(false);
    // Thrown before run() starts, so nothing was sent and the interceptors do not hear of it.
    if (!file->open(QIODevice::WriteOnly)) {
        throw HttpException(HttpErrorKind::unknown,
                            QStringLiteral("Cannot create the download file (") +
                                file->errorString() + QStringLiteral("): ") +
                                describeTarget(request),
                            request);
    }
    // Returns only for an accepted status whose body was written in full. Anything else throws,
    // and the file is dropped uncommitted.
    HttpResponse response = co_await run(impl, request, file.get());
    // The commit syncs the whole file to disk: for a large one, long enough to stall the UI.
    QCoro::Task<bool> committing = runOn(threadPool(QStringLiteral("DownloadCommits"), 2),
                                         [saving = file.get()] { return saving->commit(); });
    // The pool thread works through a plain pointer to the file, so the file has to stay in this
    // frame until the wait is over. By now the onResponse hooks have run, and a failed commit does
    // not reach onError.
    if (!co_await std::move(committing)) {
        throw HttpException(HttpErrorKind::unknown,
                            QStringLiteral("Cannot save the download (") + file->errorString() +
                                QStringLiteral("): ") + describeTarget(request),
                            request, response);
    }
    co_return response;
}
} // namespace

QCoro::Task<HttpResponse> HttpClient::download(HttpRequest request, QString localPath,
                                               HttpProgress onProgress) {
    // An empty callback leaves one already set in the request in place.
    if (onProgress)
        request.onReceiveProgress = std::move(onProgress);
    return runDownload(impl_, std::move(request), std::move(localPath));
}

void HttpClient::close(bool force) {
    // Without force, running requests go on to their end and may still follow redirects; only new
    // ones are refused.
    impl_->closed = true;
    if (!force)
        return;
    // Works on a copy, because an aborted exchange takes itself out of the active set, possibly
    // while this loop is still running.
    const std::set<Exchange*> running = impl_->active;
    for (Exchange* ex : running)
        ex->abort(AbortCause::closed);
}

bool HttpClient::isClosed() const {
    return impl_->closed;
}

} // namespace kestro
