/*
 * Holds the tag selection and turns it into a list of media ids, published together as one state.
 * A changed selection is published before its query starts, because applyFilter reads the
 * selection back from the state; with nothing selected, all tagged media is loaded instead. Both
 * kinds of query take a number from the counter queries_ and hand their ids to adopt. The previous
 * ids stay in the state while a query runs.
 */
#include "presentation/pages/tag/tag_filter_notifier.h"

#include <QPointer>

#include "domain/tag/tag_providers.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "toolkit/async/spawn.h"

namespace kestro {
namespace {

const QString kTagFilterNotifierTag = QStringLiteral("TagFilter");

} // namespace

// A set field applies even when it holds false or an empty list, which is how clearAllTags empties
// the selection. filteredMediaIds can be replaced this way but not put back to none.
TagFilterState TagFilterState::copyWith(const TagFilterChanges& changes) const {
    TagFilterState next = *this;
    if (changes.selectedTagIds)
        next.selectedTagIds = *changes.selectedTagIds;
    if (changes.matchAll)
        next.matchAll = *changes.matchAll;
    if (changes.isExpanded)
        next.isExpanded = *changes.isExpanded;
    if (changes.filteredMediaIds)
        next.filteredMediaIds = *changes.filteredMediaIds;
    if (changes.isLoading)
        next.isLoading = *changes.isLoading;
    return next;
}

TagFilterNotifier::TagFilterNotifier(ProviderContainer& ref, QObject* parent)
    : Notifier<TagFilterState>({}, parent), ref_(ref) {}

// A tag chosen again goes to the end: with [a, b], toggling a twice gives [b] and then [b, a].
void TagFilterNotifier::toggleTagSelection(const QString& tagId) {
    QStringList selected = state().selectedTagIds;
    if (!selected.removeOne(tagId))
        selected.append(tagId);
    change({.selectedTagIds = selected});
    spawn(applyFilter(), kTagFilterNotifierTag);
}

void TagFilterNotifier::removeTag(const QString& tagId) {
    QStringList selected = state().selectedTagIds;
    selected.removeAll(tagId);
    change({.selectedTagIds = selected});
    spawn(applyFilter(), kTagFilterNotifierTag);
}

void TagFilterNotifier::clearAllTags() {
    change({.selectedTagIds = QStringList()});
    spawn(loadAllTaggedMedia(), kTagFilterNotifierTag);
}

void TagFilterNotifier::setMatchAll(bool matchAll) {
    change({.matchAll = matchAll});
    // With no tag selected the mode cannot alter the result, so no query is started.
    if (!state().selectedTagIds.isEmpty())
        spawn(applyFilter(), kTagFilterNotifierTag);
}

void TagFilterNotifier::toggleExpanded() {
    change({.isExpanded = !state().isExpanded});
}

QCoro::Task<> TagFilterNotifier::refresh() {
    // The empty case is decided here because applyFilter only spawns that load and returns, which
    // would end the refresh before the result is in.
    if (state().selectedTagIds.isEmpty()) {
        QCoro::Task<> loading = loadAllTaggedMedia();
        co_await std::move(loading);
    } else {
        QCoro::Task<> filtering = applyFilter();
        co_await std::move(filtering);
    }
}

QCoro::Task<> TagFilterNotifier::applyFilter() {
    if (state().selectedTagIds.isEmpty()) {
        spawn(loadAllTaggedMedia(), kTagFilterNotifierTag);
        co_return;
    }
    // The notifier can be released during the wait, so afterwards it is reached only through this
    // pointer.
    QPointer<TagFilterNotifier> alive(this);
    const quint64 query = ++queries_;
    change({.isLoading = true});
    QCoro::Task<QStringList> filtering = ref_.read(tagManagerProvider)
                                             .filterMediaByTags(state().selectedTagIds,
                                                                state().matchAll);
    QStringList ids = co_await std::move(filtering);
    if (alive)
        alive->adopt(query, std::move(ids));
}

QCoro::Task<> TagFilterNotifier::loadAllTaggedMedia() {
    QPointer<TagFilterNotifier> alive(this);
    const quint64 query = ++queries_;
    change({.isLoading = true});
    QCoro::Task<QStringList> loading = ref_.read(tagManagerProvider).getAllTaggedMediaIds();
    QStringList ids = co_await std::move(loading);
    if (alive)
        alive->adopt(query, std::move(ids));
}

void TagFilterNotifier::adopt(quint64 query, QStringList ids) {
    // If query 4 starts while 3 is running, the ids of 3 are dropped here and isLoading stays true
    // until 4 delivers.
    if (query != queries_)
        return;
    change({.filteredMediaIds = ids, .isLoading = false});
    // Without the thumbnail subsystem nothing is queued.
    if (!ids.isEmpty() && ref_.exists(smbThumbnailServiceProvider))
        ref_.read(smbThumbnailServiceProvider).enqueueMediaRefItems(ids);
}

const AutoDisposeFamily<TagFilterNotifier, QString> tagFilterProvider{
    "tagFilterProvider", [](ProviderContainer& ref, const QString&) {
        auto notifier = std::make_shared<TagFilterNotifier>(ref);
        spawn(notifier->loadAllTaggedMedia(), kTagFilterNotifierTag);
        return notifier;
    }};

std::shared_ptr<TagFilterNotifier> watchTagFilter(ProviderContainer& ref) {
    return ref.watch(tagFilterProvider, QString());
}

} // namespace kestro
