#pragma once

#include <QCoroTask>
#include <QMetaType>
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
#include "domain/sources/m3u8/m3u8_playlist.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/text_map.h"

namespace kestro {

// Request headers as the live player route carries them: a map of texts.
QVariantMap liveHeadersToVariant(const TextMap& headers);

// One line of a live channel: a stream URL with its label and request headers.
struct LiveSource {
    QString url;
    // The playlist's "$" label, or an HLS variant's quality label.
    std::optional<QString> label;
    // Empty when the entry named none.
    SharedTextMap headers;

    bool operator==(const LiveSource&) const = default;
    // {"url", "label" (when set), "headers" (a map, when any)}.
    QVariantMap toVariant() const;
    // Absent when the map has no text "url".
    static std::optional<LiveSource> fromVariant(const QVariant& value);
};

// One channel of an opened IPTV source: the entries of one group that share a name key, each
// distinct URL a line.
struct LiveChannel {
    // The name of the first entry that formed the channel.
    QString name;
    QString group;
    // At least one, in order of first appearance; the first is the one to try first.
    std::vector<LiveSource> sources;
    // The first non-empty one among the merged entries.
    std::optional<QString> tvgId;

    qsizetype sourceCount() const { return qsizetype(sources.size()); }
    bool hasMultipleSources() const { return sources.size() >= 2; }
    // Null when the index is out of range.
    const LiveSource* getSource(qsizetype index) const {
        return index >= 0 && index < sourceCount() ? &sources[size_t(index)] : nullptr;
    }

    bool operator==(const LiveChannel&) const = default;
    // {"name", "group", "tvgId" (when known), "sources"}, as the live player route takes it.
    QVariantMap toVariant() const;
    // Absent without a text "name" or without one well-formed line; malformed lines are skipped.
    static std::optional<LiveChannel> fromVariant(const QVariant& value);
};

struct LiveChannelGroup {
    QString name;
    // Never empty.
    std::vector<LiveChannel> channels;

    bool operator==(const LiveChannelGroup&) const = default;
    // {"name", "channels"}.
    QVariantMap toVariant() const;
    // Absent without a text "name" or without one well-formed channel.
    static std::optional<LiveChannelGroup> fromVariant(const QVariant& value);
};

// The groups of an open, shared: the live player page and its overlays read one list that a
// route hands over without copying it. Never null.
using LiveChannelGroupList = std::shared_ptr<const std::vector<LiveChannelGroup>>;

LiveChannelGroupList makeLiveChannelGroupList(std::vector<LiveChannelGroup> groups = {});
QVariantList toVariant(const LiveChannelGroupList& groups);
// The list itself when the value holds one; else read from a list of group maps, skipping
// malformed entries.
LiveChannelGroupList liveChannelGroupsFromVariant(const QVariant& value);

// What a successful open hands the live player page.
struct LiveOpenArgs {
    LiveChannelGroupList channelGroups = makeLiveChannelGroupList();
    QString sourceId;
    std::optional<TextMap> httpHeaders;
    std::optional<QString> epgUrl;
    // The playlist adapter's revision when it opened; 0 for a direct stream.
    qint64 playlistRevision = 0;

    // Compares the groups, not the pointers.
    bool operator==(const LiveOpenArgs& other) const {
        return *channelGroups == *other.channelGroups && sourceId == other.sourceId &&
               httpHeaders == other.httpHeaders && epgUrl == other.epgUrl &&
               playlistRevision == other.playlistRevision;
    }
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

Q_DECLARE_METATYPE(kestro::LiveChannelGroupList)
