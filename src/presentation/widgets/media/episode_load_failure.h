#pragma once

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <exception>

namespace kestro {

// The reason a load failed, in the user's words: a timeout, a refused status ("HTTP 503"), an
// unreachable server, or "Something went wrong" for every other failure.
QString episodeLoadFailureReason(std::exception_ptr error);

// One WARN line under `tag`: "episodes of season <id> failed to load: HTTP 503", with
// " (superseded)" when a newer load had replaced this one. Names the failure, never its text.
void logEpisodeLoadFailure(const QString& tag, const QString& seasonId, std::exception_ptr error,
                           bool superseded);

// A failure as notices and "Error: " lines show it: the reason for an HTTP client failure,
// "Exception: " + message for a plain failure, any other failure's own text; always redacted.
QString failureText(std::exception_ptr error);

// Whether the window's focused item is `view` or lies inside it; false with nothing focused.
bool focusIsWithin(const QQuickItem* view);

// The error view's helpers for QML.
class EpisodeLoadErrors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE bool focusIsWithin(QQuickItem* view) const { return kestro::focusIsWithin(view); }
    // Scrolls the Flickables around `view` so that it shows, over 200 ms.
    Q_INVOKABLE void ensureVisible(QQuickItem* view) const;
};

} // namespace kestro
