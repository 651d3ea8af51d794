/*
 * Turns the typed host, protocol and port into a server address, words the problems found in those
 * fields and moves the focus to Save after a sign-in. The validators return a message or none,
 * while mediaServerAddressFromForm does not call them and leaves refusal to the parse. The focus
 * step is a spawned coroutine that waits for a frame and then examines the item tree afresh, since
 * it may have changed meanwhile.
 */
#include "presentation/pages/source_setup/media_server_source_form_base.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <limits>
#include <utility>

#include "core/formatting/integer_text.h"
#include "core/localization/texts.h"
#include "toolkit/async/after_next_frame.h"
#include "toolkit/async/spawn.h"

namespace kestro {

namespace {

QString defaultScheme(bool isHttps) {
    return isHttps ? QStringLiteral("https") : QStringLiteral("http");
}

// The route host (RoutePageHost, RouteModalHost) the item stands in: the first ancestor with an
// AppRoute in its "route" property.
QQuickItem* routeHostOf(QQuickItem* item, QObject** route) {
    // The walk starts at the parent, so the item's own "route" is not considered. An ancestor
    // without the property yields a null object and is passed over; route is written only on a
    // match.
    for (QQuickItem* at = item->parentItem(); at; at = at->parentItem()) {
        if (auto* found = at->property("route").value<QObject*>()) {
            *route = found;
            return at;
        }
    }
    return nullptr;
}

QCoro::Task<> focusSaveAfterNextFrame(QPointer<QQuickItem> save,
                                      std::function<bool()> stillCurrent) {
    // Read before the first suspension, while the caller's null check still holds.
    QCoro::Task<bool> drawn = afterNextFrame(save->window());
    co_await std::move(drawn);
    // During the wait the button may have been destroyed, hidden or taken out of its window, and
    // the sign-in may be outdated.
    if (!stillCurrent() || !save || !save->window() || !save->isVisible())
        co_return;
    QObject* route = nullptr;
    QQuickItem* host = routeHostOf(save, &route);
    // An item outside any route host is treated as uncovered and takes the active focus directly.
    if (!host || route->property("current").toBool()) {
        save->forceActiveFocus(Qt::OtherFocusReason);
        co_return;
    }
    // Covered: Save becomes the focus item of each scope up to its route, so the route focuses
    // it when it is on top again; the route on top keeps the active focus.
    save->setFocus(true);
    // Stops short of the host, whose own focus flag is left alone: setting it could pull the
    // active focus from the route on top.
    for (QQuickItem* at = save->parentItem(); at && at != host; at = at->parentItem()) {
        if (at->flags() & QQuickItem::ItemIsFocusScope)
            at->setFocus(true);
    }
}

} // namespace

std::optional<qint64> mediaServerPortNumber(const QString& portText) {
    return parseInteger(portText.trimmed());
}

MediaServerAddress mediaServerAddressFromForm(const QString& hostText, bool isHttps,
                                              const QString& portText) {
    std::optional<int> port;
    // Text that is no integer leaves the port at none. Otherwise 0, -5 and 5000000000 all become
    // 0, while 70000 is passed on unchanged; the bounds are tested before the cast, which could
    // otherwise wrap a large number into a valid port.
    if (const auto number = mediaServerPortNumber(portText)) {
        // Out of int's range is as out of range as 70000: the parse refuses it.
        port = (*number < 1 || *number > std::numeric_limits<int>::max()) ? 0 : int(*number);
    }
    return MediaServerAddress::parse(hostText, port, defaultScheme(isHttps));
}

QString mediaServerUrlToStore(const MediaServerAddress& address,
                              const std::optional<QString>& storedUrl) {
    if (storedUrl) {
        // Compares parsed addresses, not text, so a different spelling of the same server
        // survives. A stored text that does not parse falls through to the canonical URL.
        if (const auto stored = MediaServerAddress::tryParse(*storedUrl); stored && *stored == address)
            return *storedUrl;
    }
    return address.url();
}

QString mediaServerPortHelper(const QString& hostText, bool isHttps) {
    if (MediaServerAddress::overridesPortField(hostText))
        return trId("sources.form.portFromAddress");
    return trId("sources.form.defaultPort", {QString::number(mediaServerDefaultPort(isHttps))});
}

std::optional<QString> validateMediaServerPortField(const std::optional<QString>& portText,
                                                    const QString& hostText) {
    // Has to precede the number check: a leftover "abc" in the port field must not block the form
    // when the host text sets the port.
    if (MediaServerAddress::overridesPortField(hostText))
        return std::nullopt;
    const auto number = mediaServerPortNumber(portText.value_or(QString()));
    // Both ends are included: 1 and 65535 pass, 0 and 65536 fail, and so does a missing number.
    if (number && *number >= 1 && *number <= 65535)
        return std::nullopt;
    return mediaServerUrlIssueText(MediaServerUrlIssue::invalidPort);
}

std::optional<QString> validateMediaServerHostField(const std::optional<QString>& hostText,
                                                    bool isHttps) {
    // The port field is not passed in, so its mistakes are reported by the port validator alone.
    const auto issue =
        MediaServerAddress::issueOf(hostText.value_or(QString()), defaultScheme(isHttps));
    if (!issue)
        return std::nullopt;
    return mediaServerUrlIssueText(*issue);
}

QString mediaServerUrlIssueText(MediaServerUrlIssue issue) {
    switch (issue) {
    case MediaServerUrlIssue::empty:
        return trId("sources.form.urlIssue.empty");
    case MediaServerUrlIssue::unsupportedScheme:
        return trId("sources.form.urlIssue.scheme");
    case MediaServerUrlIssue::missingHost:
        return trId("sources.form.urlIssue.noHost");
    case MediaServerUrlIssue::invalidPort:
        return trId("sources.form.urlIssue.port");
    case MediaServerUrlIssue::hasCredentials:
        return trId("sources.form.urlIssue.userInfo");
    case MediaServerUrlIssue::hasQueryOrFragment:
        return trId("sources.form.urlIssue.queryOrFragment");
    // Takes the general text after the switch. With no default label, a compiler can warn when a
    // new issue has no case here.
    case MediaServerUrlIssue::malformed:
        break;
    }
    return trId("sources.form.urlIssue.invalid");
}

void focusSaveAfterSignIn(QQuickItem* save, std::function<bool()> stillCurrent) {
    if (!save)
        return;
    // The coroutine outlives this call, so it gets a QPointer, which turns null if the button is
    // destroyed first.
    spawn(focusSaveAfterNextFrame(QPointer<QQuickItem>(save), std::move(stillCurrent)),
          QStringLiteral("focusSaveAfterSignIn"));
}

} // namespace kestro
