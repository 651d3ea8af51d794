#include "domain/player/play_queue_manager.h"

#include <algorithm>

#include "domain/history/next_playback_index.h"
#include "domain/media/filename_parser.h"
#include "domain/sources/source_item.h"

namespace kestro {

namespace {

// Within 0 .. n - 1, and 0 for an empty list (where std::clamp's bounds would cross).
int clampIndex(int index, int length) { return std::max(0, std::min(index, length - 1)); }

// The media server's "played" mark that folder entries of server items carry.
bool isWatchedEntry(const SourceItem& entry) {
    const auto userData = entry.metadata.find("userData");
    if (userData == entry.metadata.end() || !userData->is_object())
        return false;
    const auto played = userData->find("played");
    return played != userData->end() && played->is_boolean() && played->get<bool>();
}

} // namespace

QString toString(RepeatMode mode) {
    switch (mode) {
    case RepeatMode::off:
        return QStringLiteral("RepeatMode.off");
    case RepeatMode::one:
        return QStringLiteral("RepeatMode.one");
    case RepeatMode::all:
        return QStringLiteral("RepeatMode.all");
    }
    return {};
}

std::optional<PlayerMediaItem> PlayQueueState::currentItem() const {
    if (currentIndex < 0 || currentIndex >= length())
        return std::nullopt;
    return items[size_t(currentIndex)];
}

bool PlayQueueState::isWatchedAt(int i) const {
    return i >= 0 && i < length() && items[size_t(i)].isWatched();
}

QString PlayQueueState::positionDisplay() const {
    if (items.empty())
        return QString();
    return QString::number(currentIndex + 1) + QStringLiteral(" / ") + QString::number(length());
}

PlayQueueState PlayQueueState::copyWith(Changes changes) const {
    PlayQueueState next = *this;
    if (changes.items)
        next.items = std::move(*changes.items);
    if (changes.currentIndex)
        next.currentIndex = *changes.currentIndex;
    if (changes.repeatMode)
        next.repeatMode = *changes.repeatMode;
    return next;
}

PlayQueueManager::PlayQueueManager(QObject* parent) : Notifier<PlayQueueState>({}, parent) {}

void PlayQueueManager::setSingleItem(PlayerMediaItem item) {
    PlayQueueState next;
    next.sourceId = item.sourceId();
    next.items.push_back(std::move(item));
    next.currentIndex = 0;
    next.autoContinue = false;
    publish(std::move(next));
}

void PlayQueueManager::setQueue(std::vector<PlayerMediaItem> items, int startIndex,
                                QueueOrigin origin) {
    if (items.empty()) {
        publish(PlayQueueState{});
        return;
    }
    PlayQueueState next;
    next.currentIndex = clampIndex(startIndex, int(items.size()));
    next.items = std::move(items);
    next.sourceId = std::move(origin.sourceId);
    next.directoryPath = std::move(origin.directoryPath);
    publish(std::move(next));
}

void PlayQueueManager::initQueue(const SourceItem& tapped,
                                 const std::vector<SourceItem>& folderItems,
                                 const QString& folderPath, const UrlFor& urlFor,
                                 PlaybackOrigin origin, const std::optional<QString>& sourceId) {
    const MediaType kind = tapped.type == MediaType::audio ? MediaType::audio : MediaType::video;
    const bool listed = std::any_of(folderItems.begin(), folderItems.end(),
                                    [&](const SourceItem& e) { return e.path == tapped.path; });
    std::vector<const SourceItem*> kept;
    if (listed) {
        for (const SourceItem& entry : folderItems) {
            if (entry.path == tapped.path || entry.type == kind)
                kept.push_back(&entry);
        }
    } else {
        kept.push_back(&tapped);
    }
    PlayQueueState next;
    const auto first = std::find_if(kept.begin(), kept.end(), [&](const SourceItem* e) {
        return e->path == tapped.path;
    });
    next.currentIndex = first == kept.end() ? 0 : int(first - kept.begin());
    for (const SourceItem* entry : kept) {
        next.items.emplace_back(
            urlFor(*entry), entry->title, sourceId, entry->path,
            PlayerMediaItem::Extras{
                .subtitle = folderPath,
                .metadata = FilenameParser::buildPlayerMetadata(entry->title, entry->path,
                                                                entry->durationSeconds),
                .isWatched = isWatchedEntry(*entry),
                .origin = origin,
            });
    }
    next.sourceId = sourceId;
    next.directoryPath = folderPath;
    publish(std::move(next));
}

std::optional<PlayerMediaItem> PlayQueueManager::moveTo(int index) {
    publish(state().copyWith({.currentIndex = index}));
    return state().currentItem();
}

std::optional<PlayerMediaItem> PlayQueueManager::next() {
    if (state().currentIndex >= state().length() - 1)
        return std::nullopt;
    return moveTo(state().currentIndex + 1);
}

std::optional<PlayerMediaItem> PlayQueueManager::previous() {
    if (state().currentIndex < 1)
        return std::nullopt;
    return moveTo(state().currentIndex - 1);
}

std::optional<PlayerMediaItem> PlayQueueManager::goToIndex(int index) {
    if (index < 0 || index >= state().length())
        return std::nullopt;
    return moveTo(index);
}

std::optional<PlayQueueManager::Advance> PlayQueueManager::autoAdvance() {
    const int from = state().currentIndex;
    const PlayQueueState& current = state();
    const std::optional<int> target = nextPlaybackIndex(
        from, [&current](int i) { return current.isWatchedAt(i); }, current.length());
    if (!target)
        return std::nullopt;
    std::optional<PlayerMediaItem> item = moveTo(*target);
    if (!item)
        return std::nullopt;
    return Advance{std::move(*item), *target - from - 1};
}

void PlayQueueManager::removeAt(int index) {
    const int length = state().length();
    if (index < 0 || index >= length)
        return;
    std::vector<PlayerMediaItem> items = state().items;
    items.erase(items.begin() + index);
    const int remaining = int(items.size());
    int current = state().currentIndex;
    if (index < current)
        --current;
    else if (index == current && current >= remaining)
        current = remaining - 1;
    publish(state().copyWith({.items = std::move(items), .currentIndex = clampIndex(current, remaining)}));
}

void PlayQueueManager::removeCurrent() { removeAt(state().currentIndex); }

void PlayQueueManager::setRepeatMode(RepeatMode mode) {
    publish(state().copyWith({.repeatMode = mode}));
}

} // namespace kestro
