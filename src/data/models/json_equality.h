#pragma once

#include <nlohmann/json.hpp>

namespace kestro {

// Deep equality of JSON values that treats objects as unordered maps (ordered_json's own ==
// depends on key order); arrays compare element by element, numbers by numeric value.
bool jsonEqualsUnordered(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);
// A deep hash consistent with jsonEqualsUnordered.
size_t jsonHashUnordered(const nlohmann::ordered_json& value, size_t seed = 0);

} // namespace kestro
