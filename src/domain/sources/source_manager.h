#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <vector>

#include "data/models/media_source.h"
#include "domain/sources/source_adapter.h"

namespace kestro {

// One entry of the home grid's reorder list.
struct MediaLibraryReorderEntry {
    QString id;
    bool isSource = false;
    bool operator==(const MediaLibraryReorderEntry&) const = default;
};

// The per-source adapter cache and the operations on stored sources.
class SourceManager {
public:
    virtual ~SourceManager() = default;

    // The source's cached adapter, else one made through the source registry and cached.
    // Fails with "Source not found: " + id, or CredentialsUnavailableException when the
    // source's credentials block an adapter.
    virtual QCoro::Task<std::shared_ptr<SourceAdapter>> getAdapter(QString sourceId) = 0;
    // Every stored source with its secrets merged from the vault, in store order.
    virtual QCoro::Task<std::vector<MediaSource>> getAllSources() = 0;
    // Moves the entry at `oldIndex` to `newIndex` and writes each entry's list index as its
    // sort order; indexes outside the list change nothing.
    virtual QCoro::Task<> reorderMediaLibrary(std::vector<MediaLibraryReorderEntry> entries,
                                              int oldIndex, int newIndex) = 0;
};

} // namespace kestro
