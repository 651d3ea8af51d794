/*
 * Filters links by scheme and hands them to the desktop through two replaceable functions. open()
 * does not consult canOpen(), so a caller that wants the filter asks first.
 */
#include "presentation/pages/settings/url_opener.h"

#include <QDesktopServices>

namespace kestro {

bool isOpenableLink(const QUrl& url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    if (scheme == QStringLiteral("mailto"))
        return !url.path().isEmpty();
    return (scheme == QStringLiteral("https") || scheme == QStringLiteral("http")) &&
           !url.host().isEmpty();
}

UrlOpener::UrlOpener()
    : canOpen_(isOpenableLink), open_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

UrlOpener::UrlOpener(Handler canOpen, Handler open)
    : canOpen_(std::move(canOpen)), open_(std::move(open)) {}

UrlOpener& UrlOpener::instance() {
    static UrlOpener opener;
    return opener;
}

} // namespace kestro
