#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace kestro {

// A list behind a value, held once however often the value is copied: a series' episodes pass
// whole between the adapter, its series-entry cache and the pages, and copying hundreds of items
// each time stalled the UI thread. The list is immutable once held; a changed one is assigned
// anew. Equal lists compare by their items.
template <typename T>
class SharedList {
public:
    SharedList() = default;
    SharedList(std::vector<T> items)
        : items_(items.empty() ? nullptr
                               : std::make_shared<const std::vector<T>>(std::move(items))) {}

    // The items, or an empty list when there are none.
    const std::vector<T>& items() const { return items_ ? *items_ : none(); }
    operator std::span<const T>() const { return items(); }

    auto begin() const { return items().begin(); }
    auto end() const { return items().end(); }
    std::size_t size() const { return items().size(); }
    bool empty() const { return items().empty(); }
    const T& front() const { return items().front(); }
    const T& operator[](std::size_t i) const { return items()[i]; }

    // The same held list, not merely equal items: a consumer that rebuilds on a new list asks.
    bool isSameList(const SharedList& other) const { return items_ == other.items_; }

    bool operator==(const SharedList& other) const {
        return items_ == other.items_ || items() == other.items();
    }

private:
    static const std::vector<T>& none() {
        static const std::vector<T> empty;
        return empty;
    }
    std::shared_ptr<const std::vector<T>> items_;
};

} // namespace kestro
