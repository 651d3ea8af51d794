#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <utility>

namespace kestro {

// A source's own record behind a value, held once however often the value is copied: a
// series of hundreds of episodes passes whole between the adapter, its cache and the pages, and
// a deep copy of every record each time cost the UI thread tens of milliseconds. The record is
// immutable once held; a changed one is assigned anew.
class SharedRecord {
public:
    using Json = nlohmann::ordered_json;

    SharedRecord() = default;
    SharedRecord(Json json)
        : json_(json.is_null() ? nullptr : std::make_shared<const Json>(std::move(json))) {}

    // The record, or null when there is none.
    const Json& get() const { return json_ ? *json_ : null(); }

private:
    static const Json& null() {
        static const Json none;
        return none;
    }
    std::shared_ptr<const Json> json_;
};

} // namespace kestro
