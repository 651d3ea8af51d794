#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "data/models/media_source.h"
#include "domain/epg/live_open_progress.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/text_map.h"

namespace kestro {

// One channel of an opened IPTV source.
struct LiveChannel {
    QString name;
    std::optional<QString> tvgId; // absent when the playlist names none
    // Its lines, the first being the one to try first.
    QStringList urls;

    bool operator==(const LiveChannel&) const = default;
    // {"name", "tvgId" (when known), "urls"}, as the live player route takes it.
    QVariantMap toVariant() const {
        QVariantMap map{{QStringLiteral("name"), name}, {QStringLiteral("urls"), urls}};
        if (tvgId)
            map.insert(QStringLiteral("tvgId"), *tvgId);
        return map;
    }
};

struct LiveChannelGroup {
    QString name;
    std::vector<LiveChannel> channels;

    bool operator==(const LiveChannelGroup&) const = default;
    // {"name", "channels"}.
    QVariantMap toVariant() const {
        QVariantList list;
        for (const LiveChannel& channel : channels)
            list << channel.toVariant();
        return {{QStringLiteral("name"), name}, {QStringLiteral("channels"), list}};
    }
};

// What a successful open hands the live player page.
struct LiveOpenArgs {
    std::vector<LiveChannelGroup> channelGroups;
    QString sourceId;
    std::optional<TextMap> httpHeaders;
    std::optional<QString> epgUrl;
    // The playlist adapter's revision when it opened; 0 for a direct stream.
    qint64 playlistRevision = 0;

    bool operator==(const LiveOpenArgs&) const = default;
};

enum class LiveOpenFailure { cancelled, loadError, emptyPlaylist, noChannels, timeout };
// "LiveOpenFailure.timeout".
inline QString toString(LiveOpenFailure failure) {
    switch (failure) {
    case LiveOpenFailure::cancelled:
        return QStringLiteral("LiveOpenFailure.cancelled");
    case LiveOpenFailure::loadError:
        return QStringLiteral("LiveOpenFailure.loadError");
    case LiveOpenFailure::emptyPlaylist:
        return QStringLiteral("LiveOpenFailure.emptyPlaylist");
    case LiveOpenFailure::noChannels:
        return QStringLiteral("LiveOpenFailure.noChannels");
    case LiveOpenFailure::timeout:
        return QStringLiteral("LiveOpenFailure.timeout");
    }
    return {};
}

struct LiveOpenReady {
    LiveOpenArgs args;
};
struct LiveOpenFailed {
    LiveOpenFailure failure = LiveOpenFailure::loadError;
    // The error, for loadError.
    std::exception_ptr detail;
};
using LiveOpenResult = std::variant<LiveOpenReady, LiveOpenFailed>;

// The caller's texts: the group name of a single group (and a direct stream's channel group),
// and the name of a direct stream's one line.
struct LiveOpenLabels {
    QString groupLabel;
    QString autoLineLabel;
    bool operator==(const LiveOpenLabels&) const = default;
};

// A one-shot cancellation: cancel() signals it once, later calls do nothing.
class OpenCancelToken {
public:
    void cancel() { cancelled_.complete(); }
    bool isCancelled() const { return cancelled_.isDone(); }
    // Done when cancelled, for work that waits on it.
    SharedFuture<void> whenCancelled() const { return cancelled_.future(); }
    // cancel() as a callback that may outlive the caller's reference.
    static std::function<void()> cancelOf(const std::shared_ptr<OpenCancelToken>& token) {
        return [token] { token->cancel(); };
    }

private:
    SharedFuture<void>::Promise cancelled_;
};

// Turns a saved IPTV source into what the live player page needs. It never throws: every
// outcome, a cancellation included, is a LiveOpenResult.
class LiveOpenLoader {
public:
    virtual ~LiveOpenLoader() = default;
    virtual QCoro::Task<LiveOpenResult>
    load(MediaSource source, std::shared_ptr<OpenCancelToken> token, LiveOpenLabels labels,
         std::function<void(const LiveOpenProgress&)> onProgress) = 0;
};

} // namespace kestro
