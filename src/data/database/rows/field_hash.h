#pragma once

#include <QHashFunctions>
#include <QString>
#include <optional>

#include "data/database/sql_value.h"
#include "toolkit/timestamp.h"

namespace kestro {

// Folds record fields into one hash in field order, consistent with the records' equality:
// a timestamp by instant and flag, an optional by presence and value.
class FieldHash {
public:
    explicit FieldHash(size_t seed) : hash_(seed) {}

    template <typename T> FieldHash& add(const T& value) {
        hash_ = qHashMulti(hash_, value);
        return *this;
    }
    FieldHash& add(const Timestamp& t) {
        add(qint64(t.microsSinceEpoch));
        return add(t.isUtc);
    }
    template <typename T> FieldHash& add(const std::optional<T>& value) {
        add(value.has_value());
        if (value)
            add(*value);
        return *this;
    }
    // A change set hashes its column map, since its equality compares column maps.
    FieldHash& add(const ColumnMap& columns) {
        for (const auto& [name, value] : columns) {
            add(name);
            add(qsizetype(value.index()));
            add(sqlValueText(value));
        }
        return *this;
    }

    size_t value() const { return hash_; }

private:
    size_t hash_;
};

} // namespace kestro
