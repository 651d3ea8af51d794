#pragma once

#include <QCoroTask>
#include <QStringList>
#include <memory>
#include <optional>

#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// The changes a TagFilterState::copyWith makes; an empty field keeps its value.
struct TagFilterChanges {
    std::optional<QStringList> selectedTagIds;
    std::optional<bool> matchAll;
    std::optional<bool> isExpanded;
    std::optional<QStringList> filteredMediaIds;
    std::optional<bool> isLoading;
};

// What the tagged videos page shows: the chosen tags in the order they were chosen, whether a
// reference must carry all of them, whether the tag panel is open, and the result. It has no
// equality, so every publication reaches the watchers.
struct TagFilterState {
    QStringList selectedTagIds;
    bool matchAll = true;
    bool isExpanded = false;
    // None until the first query finished; a list (possibly empty) ever after.
    std::optional<QStringList> filteredMediaIds;
    bool isLoading = false;

    TagFilterState copyWith(const TagFilterChanges& changes) const;
};

// The tag filter of the tagged videos page. Queries are not cancelled, but only the newest
// one publishes: a result that a later change superseded is dropped. A failing query is left
// to the spawn log and leaves the state loading.
class TagFilterNotifier : public Notifier<TagFilterState> {
public:
    explicit TagFilterNotifier(ProviderContainer& ref, QObject* parent = nullptr);

    void toggleTagSelection(const QString& tagId);
    void removeTag(const QString& tagId);
    void clearAllTags();
    void setMatchAll(bool matchAll);
    void toggleExpanded();
    // Queries again with the current selection; done when the result is in.
    QCoro::Task<> refresh();

    QCoro::Task<> applyFilter();
    QCoro::Task<> loadAllTaggedMedia();

private:
    void change(const TagFilterChanges& changes) { publish(state().copyWith(changes)); }
    // Publishes a query's result unless a newer query started meanwhile.
    void adopt(quint64 query, QStringList ids);

    ProviderContainer& ref_;
    quint64 queries_ = 0;
};

// The page's filter, made with its first load started and released when its last holder lets
// go. It has one member, under the empty key; watchTagFilter takes it.
extern const AutoDisposeFamily<TagFilterNotifier, QString> tagFilterProvider;
std::shared_ptr<TagFilterNotifier> watchTagFilter(ProviderContainer& ref);

} // namespace kestro
