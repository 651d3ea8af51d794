#include "toolkit/state/provider_container.h"

#include <algorithm>

namespace kestro {

void ProviderContainer::removeEntry(const Key& key) {
    auto found = entries_.find(key);
    if (found == entries_.end())
        return;
    Entry entry = std::move(found->second);
    entries_.erase(found);
    if (entry.dispose)
        entry.dispose();
}

void ProviderContainer::dispose() {
    std::vector<Entry> ordered;
    ordered.reserve(entries_.size());
    for (auto& [key, entry] : entries_)
        ordered.push_back(std::move(entry));
    entries_.clear();
    watched_.clear();
    std::sort(ordered.begin(), ordered.end(),
              [](const Entry& a, const Entry& b) { return a.order > b.order; });
    for (auto& entry : ordered) {
        if (entry.dispose)
            entry.dispose();
        entry.value.reset();
    }
}

} // namespace kestro
