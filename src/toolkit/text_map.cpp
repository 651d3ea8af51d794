#include "toolkit/text_map.h"

#include <QHash>

namespace kestro {

TextMap::TextMap(std::initializer_list<Entry> entries) {
    for (const Entry& e : entries)
        insert(e.first, e.second);
}

void TextMap::insert(const QString& key, const QString& value) {
    for (Entry& e : entries_) {
        if (e.first == key) {
            e.second = value;
            return;
        }
    }
    entries_.emplace_back(key, value);
}

std::optional<QString> TextMap::value(const QString& key) const {
    for (const Entry& e : entries_) {
        if (e.first == key)
            return e.second;
    }
    return std::nullopt;
}

bool TextMap::operator==(const TextMap& other) const {
    if (entries_.size() != other.entries_.size())
        return false;
    for (const Entry& e : entries_) {
        if (other.value(e.first) != e.second)
            return false;
    }
    return true;
}

size_t qHash(const TextMap& map, size_t seed) {
    // A sum of per-entry hashes does not depend on the order of the entries.
    size_t sum = 0;
    for (const auto& [key, value] : map.entries())
        sum += ::qHashMulti(0, key, value);
    return ::qHash(sum, seed);
}

} // namespace kestro
