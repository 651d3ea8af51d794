#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "data/models/tag_model.h"
#include "domain/tag/tag_manager.h"
#include "toolkit/state/async_value.h"
#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

class AppDatabase;
class QueryWatch;

// The tags of one media reference, following the database.
class MediaTagsStream : public Notifier<AsyncValue<std::vector<TagModel>>> {
public:
    MediaTagsStream(AppDatabase& db, const QString& mediaRefId);
    ~MediaTagsStream() override;

private:
    std::unique_ptr<QueryWatch> watch_;
};

// The tag filter's counts, computed once at first use.
class TagHeatmap : public Notifier<AsyncValue<std::vector<TagHeatmapItem>>> {
public:
    explicit TagHeatmap(TagManager& tags);

private:
    QCoro::Task<> compute(TagManager& tags);
};

extern const Provider<TagManager> tagManagerProvider;
// One tag of the manager's current state, by id; none for an unknown id.
extern const ProviderFamily<ValueNotifier<std::optional<TagModel>>, QString> tagProvider;
// The tags of one media reference, by its id.
extern const ProviderFamily<MediaTagsStream, QString> watchMediaTagsProvider;
extern const Provider<TagHeatmap> tagHeatmapProvider;

} // namespace kestro
