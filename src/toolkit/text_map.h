#pragma once

#include <QHash>
#include <QString>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace kestro {

// A text-to-text map that keeps the order in which its keys were first inserted, so request
// headers keep the order the user gave them. Equality ignores that order.
class TextMap {
public:
    using Entry = std::pair<QString, QString>;

    TextMap() = default;
    TextMap(std::initializer_list<Entry> entries);

    // Replaces the value of an existing key in place, or appends the key.
    void insert(const QString& key, const QString& value);
    std::optional<QString> value(const QString& key) const;
    const std::vector<Entry>& entries() const { return entries_; }
    bool isEmpty() const { return entries_.empty(); }
    qsizetype size() const { return qsizetype(entries_.size()); }

    bool operator==(const TextMap& other) const;

private:
    // The position of `key` in entries_, or -1.
    qsizetype find(const QString& key) const;

    std::vector<Entry> entries_;
    // Positions by key, kept once the map is large enough that searching the entries one by
    // one would make filling it quadratic; empty (no allocation) for the usual few headers.
    QHash<QString, qsizetype> index_;
};

// Independent of the entry order, consistent with ==.
size_t qHash(const TextMap& map, size_t seed = 0);

} // namespace kestro
