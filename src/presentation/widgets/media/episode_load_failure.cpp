/*
 * Puts a captured exception into words for the user and for the log, and answers focus questions
 * for the view that shows the error. The text functions rethrow the exception to learn its type,
 * and both share one mapping from HTTP failures to translated reasons. The log line takes its
 * description from a separate helper, so its wording does not depend on the user's language texts
 * here.
 */
#include "presentation/widgets/media/episode_load_failure.h"

#include <QQuickWindow>
#include <typeinfo>

#include "core/localization/texts.h"
#include "core/logging/file_log_service.h"
#include "core/logging/log_redaction.h"
#include "core/network/http_client.h"
#include "domain/sources/media_server/request_failure.h"
#include "domain/tv_focus/ensure_focused_visible.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

QString httpFailureReason(const HttpException& failure) {
    // Tested before the kind, so a refused redirect gets its sign-in message whatever kind the
    // failure carries.
    if (failure.refusedCredentialRedirect)
        return trId("mediaServer.signInRedirected");
    switch (failure.kind) {
    case HttpErrorKind::connectionTimeout:
    case HttpErrorKind::receiveTimeout:
        return trId("mediaServer.episodesLoadFailedReason.timeout");
    // A status of 503 gives the httpError text with "503" filled in. A missing response, or a
    // status from 200 to 299, leaves the switch for the general reason.
    case HttpErrorKind::badResponse:
        // An answer over the byte cap is a badResponse with a good status: no status to name.
        if (failure.response &&
            (failure.response->status < 200 || failure.response->status > 299))
            return trId("mediaServer.episodesLoadFailedReason.httpError",
                        {QString::number(failure.response->status)});
        break;
    case HttpErrorKind::connectionError:
        return trId("mediaServer.episodesLoadFailedReason.unreachable");
    // These kinds are spelled out with no default label, so a compiler that checks enum switches
    // can point out a kind added later.
    case HttpErrorKind::badCertificate:
    case HttpErrorKind::cancel:
    case HttpErrorKind::unknown:
        break;
    }
    return trId("mediaServer.episodesLoadFailedReason.other");
}

} // namespace

QString episodeLoadFailureReason(std::exception_ptr error) {
    try {
        // Rethrowing is how the type inside an exception_ptr is recovered. The pointer must not be
        // null.
        std::rethrow_exception(error);
    } catch (const HttpException& failure) {
        return httpFailureReason(failure);
    } catch (...) {
        return trId("mediaServer.episodesLoadFailedReason.other");
    }
}

void logEpisodeLoadFailure(const QString& tag, const QString& seasonId, std::exception_ptr error,
                           bool superseded) {
    QString message = QStringLiteral("episodes of season ") + seasonId +
                      QStringLiteral(" failed to load: ") + describeRequestFailure(error);
    if (superseded)
        message += QStringLiteral(" (superseded)");
    FileLogService::instance().warning(tag, message);
}

// Handlers are tried in order, so an HTTP failure gets its translated reason before the
// KestroError handler is considered. Each branch only fills `text`, which leaves one exit where
// redaction covers them all.
QString failureText(std::exception_ptr error) {
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const HttpException& failure) {
        text = httpFailureReason(failure);
    } catch (const KestroError& own) {
        // Only the plain failure reads with the prefix; derived ones carry their own wording.
        text = typeid(own) == typeid(KestroError) ? QStringLiteral("Exception: ") + own.message()
                                                  : own.message();
    } catch (...) {
        text = describeException(error);
    }
    return redactFreeText(text);
}

bool focusIsWithin(const QQuickItem* view) {
    if (!view || !view->window())
        return false;
    const QQuickItem* focused = view->window()->activeFocusItem();
    // Climbs the visual parents, starting at the focused item itself so that `view` holding the
    // focus counts too. With nothing focused the loop body never runs.
    for (const QQuickItem* item = focused; item; item = item->parentItem()) {
        if (item == view)
            return true;
    }
    return false;
}

void EpisodeLoadErrors::ensureVisible(QQuickItem* view) const {
    if (view)
        ensureFocusedVisible(view);
}

} // namespace kestro
