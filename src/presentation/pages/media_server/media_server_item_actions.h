#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "domain/media/media_item.h"
#include "domain/media/playback_handle.h"
#include "domain/playback/player_media_item.h"

namespace kestro {

class ProviderContainer;
class Streamable;

// What a tap on a media-server item leads to.
enum class ItemTapAction { openCollection, openDetail, play, nothing };

// Movies, episodes and live channels are what a tap or a Play button plays.
bool isPlayableKind(MediaKind kind);

// Collections open their own page (unless `collectionsAsDetail`), other containers and movies
// the detail page, episodes and live channels play, the rest does nothing.
ItemTapAction itemTapActionOf(const MediaItem& item, bool collectionsAsDetail = false);

// The player's item for a media-server item and its handle. The queue is not touched.
PlayerMediaItem serverPlayerItemOf(const QString& sourceId, const MediaItem& item,
                                   const PlaybackHandle& handle);

// The item tap, the quick-actions rows and the playback of the media-server grids. `page` is
// the view model of the page that asks; nothing runs on once it is gone.
class MediaServerItemActions {
public:
    MediaServerItemActions(ProviderContainer& ref, QString sourceId);

    // The adapter that turns items into playback handles, once the page knows it.
    void setPlaybackAdapter(std::shared_ptr<Streamable> adapter) { playback_ = std::move(adapter); }
    bool canPlay() const { return playback_ != nullptr; }

    // Opens the item's page or plays it; `afterPlayer` runs once the player route closed.
    void handleItemTap(QPointer<QObject> page, const MediaItem& item,
                       std::function<void()> afterPlayer, bool collectionsAsDetail = false);
    void openDetail(const MediaItem& item);
    void openCollection(const MediaItem& item);
    // Asks the handle, opens the player and waits until its route closes; a failure shows
    // "Playback failed: " and the page stays as it was. A second play asked in the frame of the
    // first does nothing, so two selects in one frame open the player once.
    QCoro::Task<> playItem(QPointer<QObject> page, MediaItem item,
                           std::function<void()> afterPlayer);

    // The quick-actions menu's rows in order, as TV menu entries {"value", "label", "icon"}:
    // "play" for movies, episodes and live channels once a playback adapter is known, then
    // "details"; the first takes the focus.
    QVariantList quickActionRows(const MediaItem& item) const;
    // Runs a row of quickActionRows: "play" or "details".
    void runQuickAction(QPointer<QObject> page, const MediaItem& item, const QString& action,
                        std::function<void()> afterPlayer);

private:
    ProviderContainer& ref_;
    QString sourceId_;
    std::shared_ptr<Streamable> playback_;
    // Set from a play's start until the next frame of the page's window is drawn; shared with
    // the wait that clears it, which may outlive this object.
    std::shared_ptr<bool> openingPlayer_ = std::make_shared<bool>(false);
};

} // namespace kestro
