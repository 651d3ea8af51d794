/*
 * Joins the tag filter, the tag manager, the tag heatmap and the play history into what the tagged
 * videos page shows, and starts playback from it. start takes the filter and connects the signals;
 * from then on follow copies the filter's ids into mediaIds_ and tells QML to read again. The
 * toggles and the refresh only pass through to the filter, whose published state comes back by the
 * same path. playVideo finds the source, fills the play queue, resolves an address and then opens
 * the player, reporting a failure in a snack bar.
 */
#include "presentation/pages/tag/tagged_videos_page_model.h"

#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <exception>
#include <vector>

#include "core/formatting/formatters.h"
#include "core/localization/texts.h"
#include "core/logging/debug_console.h"
#include "data/database/database_providers.h"
#include "domain/history/history_providers.h"
#include "domain/history/history_service.h"
#include "domain/media/filename_parser.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "domain/sources/browse_notifier.h"
#include "domain/sources/m3u8/m3u8_parser.h"
#include "domain/sources/source_providers.h"
#include "domain/tag/tag_providers.h"
#include "presentation/pages/tag/tag_filter_notifier.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "presentation/widgets/tag/tag_selector_sheet_model.h"
#include "router/app_router.h"
#include "toolkit/async/after_next_frame.h"
#include "toolkit/async/await_signal.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {
namespace {

const QString kTaggedVideosPageTag = QStringLiteral("TaggedVideosPage");
constexpr std::chrono::seconds kSourcesWait{30};

// The configured source of that id, once the source list has loaded; none when it has none.
QCoro::Task<std::optional<MediaSource>> configuredSource(ProviderContainer& ref, QString sourceId) {
    SourcesStream& sources = ref.read(sourcesProvider);
    // A change signal may arrive while the list is still loading, hence the loop. Each round waits
    // up to 30 seconds anew, so the limit applies between two changes and not to the whole wait.
    while (sources.state().isLoading()) {
        QCoro::Task<bool> settling =
            awaitSignalOrTimeout(&sources, &NotifierBase::changed, kSourcesWait);
        if (!co_await std::move(settling))
            throw KestroError(QStringLiteral("The source list did not load"));
    }
    // A failed source list is thrown on, so playVideo reports its cause and not a missing source.
    if (sources.state().hasError())
        std::rethrow_exception(sources.state().error());
    if (const auto* list = sources.state().valueOrNull()) {
        for (const MediaSourceWithOrder& entry : *list) {
            if (entry.source.id == sourceId)
                co_return entry.source;
        }
    }
    co_return std::nullopt;
}

// The path fills the url place as well as the path place, since queued items are not resolved
// here. playVideo resolves an address only for the chosen item.
PlayerMediaItem queuedItemOf(const QString& mediaRefId) {
    const TaggedMediaRef ref = TaggedMediaRef::parse(mediaRefId);
    PlayerMediaItem::Extras extras;
    extras.metadata = FilenameParser::buildPlayerMetadata(ref.title, ref.path);
    return PlayerMediaItem(ref.path, ref.title, ref.sourceId, ref.path, std::move(extras));
}

} // namespace

// For example, "nas:/films/a:b/Movie.mkv" gives source "nas", path "/films/a:b/Movie.mkv", title
// "Movie.mkv" and subtitle "/films/a:b". "nas:Movie.mkv" has no subtitle, while "nas:/Movie.mkv"
// has one that is set but empty. A bare "nas" is all source id, with hasColon false and an empty
// path and title.
TaggedMediaRef TaggedMediaRef::parse(const QString& mediaRefId) {
    TaggedMediaRef ref;
    const qsizetype colon = mediaRefId.indexOf(u':');
    ref.hasColon = colon >= 0;
    ref.sourceId = ref.hasColon ? mediaRefId.left(colon) : mediaRefId;
    ref.path = ref.hasColon ? mediaRefId.mid(colon + 1) : QString();
    const qsizetype slash = ref.path.lastIndexOf(u'/');
    ref.title = slash >= 0 ? ref.path.mid(slash + 1) : ref.path;
    if (slash >= 0)
        ref.subtitle = ref.path.left(slash);
    return ref;
}

TaggedVideosPageModel::TaggedVideosPageModel(QObject* parent) : QObject(parent) {}

TaggedVideosPageModel::~TaggedVideosPageModel() = default;

ProviderContainer& TaggedVideosPageModel::container() const {
    return registryOf(this);
}

// Only stores the id. start looks at it once to decide whether to select a tag, so an id first set
// after start selects nothing.
void TaggedVideosPageModel::setTagId(const QString& id) {
    tagId_ = id;
    emit changed();
}

QStringList TaggedVideosPageModel::selectedTagIds() const {
    return filter_ ? filter_->state().selectedTagIds : QStringList();
}

// Before start there is no filter; the answer is then true, the same as the default in
// TagFilterState. The other getters answer false or empty.
bool TaggedVideosPageModel::matchAll() const {
    return !filter_ || filter_->state().matchAll;
}

bool TaggedVideosPageModel::isExpanded() const {
    return filter_ && filter_->state().isExpanded;
}

bool TaggedVideosPageModel::isLoading() const {
    return filter_ && filter_->state().isLoading;
}

bool TaggedVideosPageModel::hasResult() const {
    return filter_ && filter_->state().filteredMediaIds.has_value();
}

// Counts mediaIds_ and not the filter's own list, so follow must renew mediaIds_ before it emits
// changed.
QString TaggedVideosPageModel::resultsText() const {
    return trIdPlural("tag.showingVideos", int(mediaIds_.size()));
}

// Names and colours are looked up at each read, so a renamed tag shows its new name. An id the
// manager no longer knows is skipped here but stays in the filter's selection.
QVariantList TaggedVideosPageModel::selectedTags() const {
    QVariantList shown;
    if (!filter_)
        return shown;
    const TagManagerState& tags = container().read(tagManagerProvider).state();
    for (const QString& id : filter_->state().selectedTagIds) {
        if (const std::optional<TagModel> tag = tags.getTagById(id)) {
            shown.append(QVariantMap{{QStringLiteral("id"), tag->id},
                                     {QStringLiteral("name"), tag->name},
                                     {QStringLiteral("colorHex"), tag->color}});
        }
    }
    return shown;
}

QVariantList TaggedVideosPageModel::panelEntries() const {
    QVariantList entries;
    if (!heatmap_ || !heatmap_->state().hasValue())
        return entries;
    for (const TagHeatmapItem& item : *heatmap_->state().valueOrNull()) {
        entries.append(QVariantMap{{QStringLiteral("id"), item.tag.id},
                                   {QStringLiteral("name"), item.tag.name},
                                   {QStringLiteral("colorHex"), item.tag.color},
                                   {QStringLiteral("mediaCount"), item.mediaCount}});
    }
    return entries;
}

void TaggedVideosPageModel::start(QQuickItem* page) {
    // The held filter also marks the model as started, so a second call neither connects again nor
    // selects the route's tag again.
    if (filter_)
        return;
    ProviderContainer* ref = &container();
    filter_ = watchTagFilter(*ref);
    connect(filter_.get(), &NotifierBase::changed, this, &TaggedVideosPageModel::follow);
    // selectedTags depends on the manager's tags as well as on the filter, so a change there must
    // also make QML read again.
    connect(&ref->read(tagManagerProvider), &NotifierBase::changed, this,
            &TaggedVideosPageModel::changed);
    heatmap_ = &ref->read(tagHeatmapProvider);
    connect(heatmap_, &NotifierBase::changed, this, &TaggedVideosPageModel::panelChanged);
    // The filter may already hold a state from before the connection, so it is taken over once by
    // hand.
    follow();
    emit panelChanged();
    if (!tagId_.isEmpty())
        spawn(selectRouteTagAfterFrame(page), kTaggedVideosPageTag);
}

void TaggedVideosPageModel::follow() {
    const QStringList ids = filter_->state().filteredMediaIds.value_or(QStringList());
    // Many publications change only the loading flag or the panel; comparing first keeps those
    // from signalling a new list.
    if (ids != mediaIds_) {
        mediaIds_ = ids;
        emit mediaIdsChanged();
    }
    emit changed();
}

// The page is held weakly because it can be destroyed during the wait.
QCoro::Task<> TaggedVideosPageModel::selectRouteTagAfterFrame(QPointer<QQuickItem> page) {
    QPointer<TaggedVideosPageModel> self(this);
    QCoro::Task<bool> drawn = afterNextFrame(page ? page->window() : nullptr, std::chrono::seconds(1));
    // The outcome is ignored: the tag is selected whether a frame came or the second ran out.
    // tagId_ is read only after the wait, so the latest value counts.
    co_await std::move(drawn);
    if (self && self->filter_)
        self->filter_->toggleTagSelection(self->tagId_);
}

void TaggedVideosPageModel::toggleTag(const QString& tagId) {
    if (filter_)
        filter_->toggleTagSelection(tagId);
}

void TaggedVideosPageModel::removeTag(const QString& tagId) {
    if (filter_)
        filter_->removeTag(tagId);
}

void TaggedVideosPageModel::setMatchAll(bool matchAll) {
    if (filter_)
        filter_->setMatchAll(matchAll);
}

void TaggedVideosPageModel::toggleExpanded() {
    if (filter_)
        filter_->toggleExpanded();
}

void TaggedVideosPageModel::clearAllTags() {
    if (filter_)
        filter_->clearAllTags();
}

void TaggedVideosPageModel::refresh() {
    // refreshNow sets refreshing_ before its first wait, and a QCoro task runs that far as soon as
    // it is called, so a second request made during a refresh is ignored.
    if (filter_ && !refreshing_)
        spawn(refreshNow(), kTaggedVideosPageTag);
}

QCoro::Task<> TaggedVideosPageModel::refreshNow() {
    QPointer<TaggedVideosPageModel> self(this);
    // This own reference keeps the filter alive until the reload ends, even when the page lets go
    // of its reference first.
    std::shared_ptr<TagFilterNotifier> filter = filter_;
    refreshing_ = true;
    emit changed();
    try {
        QCoro::Task<> reloading = filter->refresh();
        co_await std::move(reloading);
    } catch (...) {
        // The flag must be cleared on failure too, or refresh would ignore every later request.
        // The exception is then passed on to the spawn.
        if (self) {
            self->refreshing_ = false;
            emit self->changed();
        }
        throw;
    }
    if (self) {
        self->refreshing_ = false;
        emit self->changed();
    }
}

QVariantMap TaggedVideosPageModel::cardOf(const QString& mediaRefId) const {
    const TaggedMediaRef ref = TaggedMediaRef::parse(mediaRefId);
    QVariantMap card{{QStringLiteral("title"), ref.title},
                     {QStringLiteral("subtitle"), ref.subtitle.value_or(QString())}};
    ProviderContainer* registry = &container();
    // Without a database provider the history is not read and the card carries only its texts.
    if (!registry->exists(databaseProvider))
        return card;
    for (const HistoryItem& item : registry->read(historyProvider).state().recentHistory) {
        if (item.mediaRefId != mediaRefId)
            continue;
        if (item.progress() > 0) {
            card.insert(QStringLiteral("progress"), item.progress());
            card.insert(QStringLiteral("progressText"), Formatters::formatProgress(item.progress()));
        }
        // The first entry for the reference decides, even when its progress is 0 and the card gets
        // no progress keys.
        break;
    }
    return card;
}

// The list is passed as a copy, so the queue matches what was listed at the time of the call even
// if the filter publishes a new result while the source is being looked up.
void TaggedVideosPageModel::play(const QString& mediaRefId) {
    spawn(playVideo(mediaRefId, mediaIds_), kTaggedVideosPageTag);
}

QCoro::Task<> TaggedVideosPageModel::playVideo(QString mediaRefId, QStringList list) {
    const TaggedMediaRef chosen = TaggedMediaRef::parse(mediaRefId);
    // Without a colon there is no path to play, so nothing happens and no message is shown.
    if (!chosen.hasColon)
        co_return;
    ProviderContainer* ref = &container();
    QPointer<TaggedVideosPageModel> self(this);
    try {
        QCoro::Task<std::optional<MediaSource>> finding = configuredSource(*ref, chosen.sourceId);
        const std::optional<MediaSource> source = co_await std::move(finding);
        if (!source)
            throw KestroError(QStringLiteral("Source not found"));
        std::vector<PlayerMediaItem> items;
        items.reserve(std::size_t(list.size()));
        for (const QString& id : list)
            items.push_back(queuedItemOf(id));
        // indexOf gives -1 for a reference that is not in the list, and the queue then starts at
        // 0. In [a, b, c], choosing b starts at 1.
        const int start = int(std::max<qsizetype>(list.indexOf(mediaRefId), 0));
        // The queue is set before the address is resolved, so it stays in place when resolving
        // fails or the page closes meanwhile.
        ref->read(playQueueProvider).setQueue(std::move(items), start);

        PlayerMediaItem::Extras extras;
        extras.metadata = FilenameParser::buildPlayerMetadata(chosen.title, chosen.path);
        QString url;
        // An IPTV reference stored as its stream address plays it; a channel path
        // ("/<group>/<channel id>") goes through the playlist like every other kind's path.
        if (source->type == SourceType::m3u8 && M3u8Parser::isStreamUrl(chosen.path)) {
            url = chosen.path;
        } else {
            SourceItem entry = SourceItem::fromFile(chosen.title, chosen.path);
            QCoro::Task<PlaybackHandle> resolving =
                playbackHandleOf(ref->read(sourceManagerProvider), chosen.sourceId, entry);
            PlaybackHandle handle = co_await std::move(resolving);
            // The address is copied out before the handle is moved into the extras; after the move
            // its url could no longer be relied on.
            url = handle.url;
            extras.playbackHandle = std::move(handle);
        }
        // Resolving can take a while, and a page that has been left must not open the player.
        if (!self)
            co_return;
        ref->read(routerProvider)
            .goToPlayer(QVariant::fromValue(PlayerMediaItem(url, chosen.title, chosen.sourceId,
                                                            chosen.path, std::move(extras))));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Logged before the page is checked, so a failure leaves a trace even when nobody is there
        // to see the snack bar.
        debugConsole(QStringLiteral("Error playing video: ") + describeException(error));
        if (!self)
            co_return;
        ref->read(routerProvider)
            .snackBars()
            .show({.text = trId("player.failedPlay", {failureText(error)}), .floating = true});
    }
}

// The title is parsed from the reference itself, so the sheet needs no lookup of the file.
void TaggedVideosPageModel::showTagSelector(const QString& mediaRefId) {
    QCoro::Task<std::optional<bool>> showing = TagSelectorSheet::show(
        container().read(routerProvider), mediaRefId, TaggedMediaRef::parse(mediaRefId).title);
    // The list is not queried again: a changed reference shows after a refresh.
    spawn(std::move(showing), kTaggedVideosPageTag);
}

} // namespace kestro
