/*
 * Logs a media-server login out and writes one log line with the outcome. A failure at any step
 * from making the client to awaiting the logout is turned into a reason text, and both outcomes
 * then meet at the same clean-up and logging.
 */
#include "domain/sources/media_server/media_server_session_revoker.h"

#include "core/logging/file_log_service.h"
#include "core/network/http_client.h"
#include "data/models/source_type.h"

namespace kestro {

namespace {

const QString kMediaServerSessionRevokerTag = QStringLiteral("MediaServerSession");

QString whyNotRevoked(const HttpException& failure) {
    // An answer outranks the failure's kind: once the server has replied, its status is the
    // reason.
    if (failure.response) {
        if (failure.response->status == 401)
            return QStringLiteral("already retired (HTTP 401)");
        return QStringLiteral("HTTP ") + QString::number(failure.response->status);
    }
    // Yields "no answer within 5000 ms"; the number is the constant budget, whatever time-outs the
    // options carry.
    if (failure.kind == HttpErrorKind::cancel)
        return QStringLiteral("no answer within ") +
               QString::number(MediaServerSessionRevoker::budget.count()) + QStringLiteral(" ms");
    return toWire(failure.kind);
}

} // namespace

MediaServerSessionRevoker::MediaServerSessionRevoker(MediaServerClientOptions options)
    : options_(std::move(options)) {}

QCoro::Task<> MediaServerSessionRevoker::revoke(MediaServerLogin login) {
    const QString label = sourceTypeLabel(login.source.type);
    const QString server = login.serverForLog();
    std::unique_ptr<EmbyApiClient> client;
    std::optional<QString> why;
    try {
        // The options are copied, so the next revoke starts from the same settings.
        client = login.client(options_);
        QCoro::Task<> ending = client->logout();
        co_await std::move(ending);
    } catch (const HttpException& failure) {
        why = whyNotRevoked(failure);
    } catch (...) {
        why = currentExceptionTypeName();
    }
    // Reached after success and failure alike; the pointer is still null when making the client
    // threw.
    if (client)
        client->dispose();
    if (why)
        fileLog().info(kMediaServerSessionRevokerTag, label +
                                                          QStringLiteral(" login not revoked on ") +
                                                          server + QStringLiteral(": ") + *why);
    else
        fileLog().info(kMediaServerSessionRevokerTag,
                       label + QStringLiteral(" login revoked on ") + server);
}

} // namespace kestro
