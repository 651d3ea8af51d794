#include "toolkit/text_map.h"

namespace kestro {

namespace {

// Below this many entries a linear search beats hashing.
constexpr size_t kIndexedFrom = 16;

} // namespace

TextMap::TextMap(std::initializer_list<Entry> entries) {
    for (const Entry& e : entries)
        insert(e.first, e.second);
}

qsizetype TextMap::find(const QString& key) const {
    if (entries_.size() < kIndexedFrom) {
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].first == key)
                return qsizetype(i);
        }
        return -1;
    }
    return index_.value(key, -1);
}

void TextMap::insert(const QString& key, const QString& value) {
    if (const qsizetype at = find(key); at >= 0) {
        entries_[size_t(at)].second = value;
        return;
    }
    entries_.emplace_back(key, value);
    if (entries_.size() == kIndexedFrom) {
        index_.reserve(qsizetype(kIndexedFrom) * 2);
        for (size_t i = 0; i < entries_.size(); ++i)
            index_.insert(entries_[i].first, qsizetype(i));
    } else if (entries_.size() > kIndexedFrom) {
        index_.insert(key, qsizetype(entries_.size() - 1));
    }
}

std::optional<QString> TextMap::value(const QString& key) const {
    if (const qsizetype at = find(key); at >= 0)
        return entries_[size_t(at)].second;
    return std::nullopt;
}

bool TextMap::operator==(const TextMap& other) const {
    if (entries_.size() != other.entries_.size())
        return false;
    for (const Entry& e : entries_) {
        const qsizetype at = other.find(e.first);
        if (at < 0 || other.entries_[size_t(at)].second != e.second)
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
