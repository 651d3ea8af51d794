#pragma once

#include <QUrl>
#include <functional>

namespace kestro {

// Hands links to other applications: the browser for web pages, the mail program for "mailto:".
// One for the process; a test installs a recorder through ScopedInstance<UrlOpener>.
class UrlOpener {
public:
    using Handler = std::function<bool(const QUrl&)>;

    // The desktop's own handlers (QDesktopServices).
    UrlOpener();
    UrlOpener(Handler canOpen, Handler open);

    static UrlOpener& instance();

    // Whether some application takes links of this kind: a web address with a host, or a
    // "mailto:" with an address.
    bool canOpen(const QUrl& url) const { return canOpen_(url); }
    // True when the link was handed to another application.
    bool open(const QUrl& url) const { return open_(url); }

private:
    Handler canOpen_;
    Handler open_;
};

// Whether the link is one the desktop's handlers can take: http or https with a host, or
// mailto with an address.
bool isOpenableLink(const QUrl& url);

} // namespace kestro
