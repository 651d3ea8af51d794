/*
 * Turns folder pages from a source's adapter into published browse states, and listed entries into
 * playback handles. A browse fetches the adapter, lists the folder through it, and then publishes
 * path, listing and history in one step; the last-access update follows only after that. Each
 * await may outlive the notifier, so the coroutines test a guarded pointer and the disposed flag
 * before they touch members again. Playback goes through a free coroutine that needs only the
 * manager, the source id and the entry.
 */
#include "domain/sources/browse_notifier.h"

#include <QPointer>

#include "domain/capabilities/streamable.h"
#include "domain/media/media_item.h"
#include "domain/sources/source_adapter.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

// The four container kinds count as folders whatever the item's own flag says; for other kinds the
// flag decides.
bool isFolderEntry(const MediaItem& item) {
    switch (item.kind) {
    case MediaKind::folder:
    case MediaKind::collection:
    case MediaKind::series:
    case MediaKind::season:
        return true;
    default:
        return item.isFolder;
    }
}

BrowseResult browseResultOf(const FolderPage& page) {
    BrowseResult result;
    result.path = page.path;
    result.incompleteError = page.incompleteError;
    result.items.reserve(page.items.size());
    for (const MediaItem& item : page.items) {
        // An item without a path is addressed by its id, so the entry still has something to
        // browse or play by.
        const QString path = item.path.value_or(item.id);
        if (isFolderEntry(item)) {
            // The two factories take their paths in opposite order: folder has the listing's path
            // first, fromFile the entry's own.
            result.items.push_back(
                SourceItem::folder(item.title, page.path, path, item.modifiedAt));
        } else {
            result.items.push_back(
                SourceItem::fromFile(item.title, path, page.path, item.sizeBytes, item.modifiedAt));
        }
    }
    return result;
}

// A listed entry as the adapter's playback takes it: the entry's path is its id.
MediaItem playableOf(const SourceItem& entry, const QString& sourceId) {
    MediaItem item;
    item.sourceId = sourceId;
    item.id = entry.path;
    item.path = entry.path;
    item.title = entry.title;
    if (entry.durationSeconds)
        item.duration = std::chrono::seconds(*entry.durationSeconds);
    item.sizeBytes = entry.size;
    item.modifiedAt = entry.modifiedAt;
    return item;
}

} // namespace

// Since an empty change means "keep", a result can be replaced here but not cleared.
BrowseState BrowseState::copyWith(const BrowseStateChanges& changes) const {
    BrowseState next = *this;
    if (changes.currentPath)
        next.currentPath = *changes.currentPath;
    if (changes.result)
        next.result = *changes.result;
    if (changes.pathHistory)
        next.pathHistory = *changes.pathHistory;
    return next;
}

BrowseNotifier::BrowseNotifier(SourceManager& sourceManager, QString sourceId, QObject* parent)
    : Notifier<BrowseState>(BrowseState{std::move(sourceId)}, parent),
      sourceManager_(sourceManager) {}

QCoro::Task<> BrowseNotifier::init(bool updateLastAccess) {
    QPointer<BrowseNotifier> self(this);
    std::shared_ptr<SourceAdapter> adapter = co_await sourceManager_.getAdapter(state().sourceId);
    // The pointer is tested before disposed_, because the flag is a member and is gone once the
    // notifier is destroyed.
    if (!self || disposed_)
        co_return;
    co_await browseWith(std::move(adapter), QStringLiteral("/"), updateLastAccess, true, false,
                        SortOrder::nameAsc);
}

QCoro::Task<> BrowseNotifier::browse(QString path, bool updateLastAccess, bool addToHistory,
                                     bool showHidden, SortOrder sortOrder) {
    QPointer<BrowseNotifier> self(this);
    std::shared_ptr<SourceAdapter> adapter;
    try {
        adapter = co_await sourceManager_.getAdapter(state().sourceId);
    } catch (...) {
        // As a failing listing: the last good one stays shown.
        adapter.reset();
    }
    if (!adapter || !self || disposed_)
        co_return;
    co_await browseWith(std::move(adapter), std::move(path), updateLastAccess, addToHistory,
                        showHidden, sortOrder);
}

// Holding the adapter by value keeps the object behind the folders pointer alive while the listing
// is awaited, even if the manager lets go of it meanwhile.
QCoro::Task<> BrowseNotifier::browseWith(std::shared_ptr<SourceAdapter> adapter, QString path,
                                         bool updateLastAccess, bool addToHistory, bool showHidden,
                                         SortOrder sortOrder) {
    auto* folders = dynamic_cast<FolderBrowsable*>(adapter.get());
    // An adapter that cannot list folders ends the call quietly, with the state unchanged.
    if (!folders)
        co_return;
    QPointer<BrowseNotifier> self(this);
    // Copied up front so that the last-access update, which runs after publishing, reads no member
    // of a notifier that may be gone by then.
    const QString sourceId = state().sourceId;
    // The manager is held by reference: it outlives every state holder of the registry.
    SourceManager& manager = sourceManager_;
    std::optional<FolderPage> page;
    try {
        page = co_await folders->browseFolder(path, sortOrder, showHidden);
    } catch (...) {
        page.reset();
    }
    if (!page || !self || disposed_)
        co_return;
    QStringList history = state().pathHistory;
    // Listing the current folder again adds no entry: from ["/"], browsing "/a" twice gives ["/",
    // "/a"], and the first root listing leaves ["/"] as it is.
    if (addToHistory && path != state().currentPath)
        history.append(path);
    BrowseStateChanges changes;
    changes.currentPath = path;
    changes.result = browseResultOf(*page);
    changes.pathHistory = history;
    // One publish carries all three fields, so a listener does not see the new path beside the old
    // listing.
    publish(state().copyWith(changes));
    if (!updateLastAccess)
        co_return;
    try {
        co_await manager.updateLastAccess(sourceId);
    } catch (...) {
        // The listing stays; only the "recently used" order misses this visit.
        bestEffort(FailureLevel::debug, QStringLiteral("BrowseNotifier"),
                   QStringLiteral("Updating the last access"));
    }
}

QCoro::Task<PlaybackHandle> playbackHandleOf(SourceManager& manager, QString sourceId,
                                             SourceItem entry) {
    // The local share keeps the adapter object alive until its handle has arrived. A null adapter
    // would fail the cast below and throw like one without playback.
    const std::shared_ptr<SourceAdapter> adapter = co_await manager.getAdapter(sourceId);
    auto* streamable = dynamic_cast<Streamable*>(adapter.get());
    if (!streamable)
        throw KestroError(QStringLiteral("the source cannot play its items"));
    PlaybackHandle handle = co_await streamable->getPlaybackHandle(playableOf(entry, sourceId));
    co_return handle;
}

QCoro::Task<PlaybackHandle> BrowseNotifier::getPlaybackHandle(SourceItem item) {
    // The id and the entry become the coroutine's own parameters, so nothing after this statement
    // reads the notifier.
    QCoro::Task<PlaybackHandle> resolving =
        playbackHandleOf(sourceManager_, state().sourceId, std::move(item));
    PlaybackHandle handle = co_await std::move(resolving);
    co_return handle;
}

void BrowseNotifier::dispose() {
    disposed_ = true;
}

const ProviderFamily<BrowseNotifier, QString> browseNotifierProvider{
    "browseNotifierProvider", [](ProviderContainer& container, const QString& sourceId) {
        auto notifier =
            std::make_shared<BrowseNotifier>(container.read(sourceManagerProvider), sourceId);
        // The notifier is returned without waiting for the listing, so a first reader must expect
        // a state whose result is still empty.
        spawn(notifier->init(), QStringLiteral("BrowseNotifier init"));
        return notifier;
    }};

} // namespace kestro
