#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "data/models/media_source.h"
#include "toolkit/subscription.h"

namespace kestro {

// A stored source with its secrets merged in, and its stored sort order.
struct MediaSourceWithOrder {
    MediaSource source;
    qint64 sortOrder = 0;
    bool operator==(const MediaSourceWithOrder&) const = default;
};

// Turns "sources" rows into sources and back, with their secrets sealed apart.
class SourceRepository {
public:
    virtual ~SourceRepository() = default;

    // Follows the ordered source list; every emission is hydrated, and the list is emitted
    // again when the vault's status changes. Ends when the subscription is destroyed.
    [[nodiscard]] virtual std::unique_ptr<Subscription>
    watchAllOrdered(std::function<void(const std::vector<MediaSourceWithOrder>&)> onResult,
                    std::function<void(std::exception_ptr)> onError) = 0;
};

} // namespace kestro
