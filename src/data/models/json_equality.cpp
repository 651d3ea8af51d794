/*
 * Compares and hashes JSON trees by recursion, with object members matched by key instead of
 * position. Objects and arrays are handled here, and other values fall through to the library's
 * comparison. The hash follows the same rules, so a change to what counts as equal needs a
 * matching change there.
 */
#include "data/models/json_equality.h"

#include <QByteArray>
#include <QHash>

namespace kestro {

bool jsonEqualsUnordered(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b) {
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size())
            return false;
        // Keys within an object are unique, so with equal sizes it is enough to find each key of
        // `a` in `b`.
        for (const auto& [key, value] : a.items()) {
            auto other = b.find(key);
            if (other == b.end() || !jsonEqualsUnordered(value, *other))
                return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!jsonEqualsUnordered(a[i], b[i]))
                return false;
        }
        return true;
    }
    return a == b;
}

size_t jsonHashUnordered(const nlohmann::ordered_json& value, size_t seed) {
    using Json = nlohmann::ordered_json;
    switch (value.type()) {
    case Json::value_t::object: {
        // Summing the members' hashes makes the result independent of their order.
        size_t sum = 0;
        for (const auto& [key, member] : value.items()) {
            // Key and value are hashed as a pair, so {"a":1,"b":2} and {"a":2,"b":1} add different
            // terms.
            sum += qHashMulti(0, QByteArray::fromStdString(key), jsonHashUnordered(member));
        }
        return qHashMulti(seed, 1, sum);
    }
    case Json::value_t::array: {
        size_t h = ::qHash(2, seed);
        for (const auto& element : value)
            h = qHashMulti(h, jsonHashUnordered(element));
        return h;
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: {
        // Equal numbers of different kinds (5 and 5.0) must hash alike.
        const double d = value.get<double>();
        // -0.0 equals 0.0 but has other bits, so both are hashed as 0.0.
        return qHashMulti(seed, 3, d == 0 ? 0.0 : d);
    }
    case Json::value_t::string:
        return qHashMulti(seed, 4, QByteArray::fromStdString(value.get<std::string>()));
    case Json::value_t::boolean:
        return qHashMulti(seed, 5, value.get<bool>());
    default:
        return qHashMulti(seed, 6, QByteArray::fromStdString(value.dump()));
    }
}

} // namespace kestro
