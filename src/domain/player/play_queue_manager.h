#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "data/models/playback_origin.h"
#include "domain/playback/player_media_item.h"
#include "toolkit/state/notifier.h"

namespace kestro {

struct SourceItem;

// Stored by the queue; what it does at the end of an item is the player page's business.
enum class RepeatMode { off, one, all };

// "RepeatMode.off", "RepeatMode.one", "RepeatMode.all".
QString toString(RepeatMode mode);

// The items the player page plays one after another, and which of them is current.
struct PlayQueueState {
    std::vector<PlayerMediaItem> items;
    // -1 before any queue was set.
    int currentIndex = -1;
    // False for a queue of a single item; the player page reads it at the end of an item.
    bool autoContinue = true;
    RepeatMode repeatMode = RepeatMode::off;
    // The source the items come from.
    std::optional<QString> sourceId;
    // The folder the queue was built from.
    std::optional<QString> directoryPath;

    int length() const { return int(items.size()); }
    // The item at currentIndex; none outside the queue.
    std::optional<PlayerMediaItem> currentItem() const;
    bool hasNext() const { return currentIndex < length() - 1; }
    // Item i's watched flag; false outside the queue.
    bool isWatchedAt(int i) const;
    // "3 / 12" for the third of twelve items; empty for an empty queue.
    QString positionDisplay() const;

    // Members given replace; the rest (autoContinue, sourceId, directoryPath among them) stay.
    struct Changes {
        std::optional<std::vector<PlayerMediaItem>> items;
        std::optional<int> currentIndex;
        std::optional<RepeatMode> repeatMode;
    };
    PlayQueueState copyWith(Changes changes) const;

    bool operator==(const PlayQueueState&) const = default;
};

// The app's one play queue. Every change publishes a new snapshot; the moves answer the new
// current item, or none when they did not move. It never wraps around and never opens
// anything. Building a new queue resets the repeat mode to off.
class PlayQueueManager : public Notifier<PlayQueueState> {
    Q_OBJECT
public:
    // Where a prepared list comes from.
    struct QueueOrigin {
        std::optional<QString> directoryPath;
        std::optional<QString> sourceId;
    };
    // The URL to store for a folder entry.
    using UrlFor = std::function<QString(const SourceItem&)>;
    struct Advance {
        PlayerMediaItem item;
        // Watched items passed over on the way.
        int skipped = 0;
    };

    explicit PlayQueueManager(QObject* parent = nullptr);

    // The queue of one item, which does not continue by itself.
    void setSingleItem(PlayerMediaItem item);
    // A prepared list (a season, the favourites), starting at startIndex within it. An empty
    // list is the initial state again.
    void setQueue(std::vector<PlayerMediaItem> items, int startIndex, QueueOrigin origin = {});
    // The queue from a folder listing: the tapped entry and the folder's entries of its kind
    // (audio for an audio entry, otherwise video), in listing order; the tapped entry alone
    // when the listing lacks it.
    void initQueue(const SourceItem& tapped, const std::vector<SourceItem>& folderItems,
                   const QString& folderPath, const UrlFor& urlFor, PlaybackOrigin origin,
                   const std::optional<QString>& sourceId);

    std::optional<PlayerMediaItem> next();
    std::optional<PlayerMediaItem> previous();
    std::optional<PlayerMediaItem> goToIndex(int index);
    // On to the next unwatched item, or the next one when every later item is watched.
    std::optional<Advance> autoAdvance();
    // Removing the current item makes the following one current (the last one, at the end).
    void removeAt(int index);
    void removeCurrent();
    void setRepeatMode(RepeatMode mode);

private:
    std::optional<PlayerMediaItem> moveTo(int index);
};

} // namespace kestro
