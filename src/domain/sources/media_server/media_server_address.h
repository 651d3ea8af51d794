#pragma once

#include <QString>
#include <cstddef>
#include <optional>

#include "toolkit/kestro_error.h"

namespace kestro {

// Why a typed text is not a media-server address.
enum class MediaServerUrlIssue {
    empty,
    unsupportedScheme,
    missingHost,
    invalidPort,
    hasCredentials,
    hasQueryOrFragment,
    malformed
};

QString toWire(MediaServerUrlIssue issue);   // "invalidPort"
QString toString(MediaServerUrlIssue issue); // "MediaServerUrlIssue.invalidPort"

class MediaServerUrlException : public KestroError {
public:
    explicit MediaServerUrlException(MediaServerUrlIssue issue);
    MediaServerUrlIssue issue() const { return issue_; }

private:
    MediaServerUrlIssue issue_;
};

// The parsed, normalised address of an Emby or Jellyfin server: a scheme, a host, a port and a
// path, nothing else. Two addresses are equal when their canonical URLs are.
class MediaServerAddress {
public:
    // Parses what a user typed into a host field; `port` is the separate port field, used only
    // when the text names neither a scheme nor a port. `defaultScheme` ("http" or "https")
    // applies when the text names none. The address of the server's web client is cut back to
    // the server's base. Throws MediaServerUrlException, and nothing else.
    static MediaServerAddress parse(const QString& text, std::optional<int> port,
                                    const QString& defaultScheme);
    // parse(text, no port, "http"), or nothing when the text is not an address.
    static std::optional<MediaServerAddress> tryParse(const QString& text);
    // The issue of parse(text, no port, defaultScheme); nothing when it parses.
    static std::optional<MediaServerUrlIssue> issueOf(const QString& text,
                                                      const QString& defaultScheme);
    // Whether the text itself decides the port (a scheme or a port typed into it), so that the
    // separate port field is not used.
    static bool overridesPortField(const QString& text);
    // The stored URL text trimmed and without trailing slashes; never fails.
    static QString requestBase(const QString& text);

    // "http" or "https".
    const QString& scheme() const { return scheme_; }
    // Lower case; an IPv6 literal without its brackets.
    const QString& host() const { return host_; }
    int port() const { return port_; }
    // Empty, or percent-encoded segments after a slash each, without a trailing slash.
    const QString& path() const { return path_; }

    bool isIpv6() const { return host_.contains(u':'); }
    // The canonical text; the port is left out when it is the scheme's default.
    QString url() const;
    // What a form puts back into its host field: the host (in brackets for IPv6) and the path.
    QString hostFieldText() const;
    // "MediaServerAddress(<url>)".
    QString toString() const;

    bool operator==(const MediaServerAddress& other) const { return url() == other.url(); }

private:
    MediaServerAddress(QString scheme, QString host, int port, QString path);
    QString hostInUrl() const;

    QString scheme_;
    QString host_;
    int port_;
    QString path_;
};

size_t qHash(const MediaServerAddress& address, size_t seed = 0);

} // namespace kestro
