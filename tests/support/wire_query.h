#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How the loopback fakes read a request's target, with their own code rather than the app's.
namespace kestro::test {

// The stretches between separators, empty ones included.
std::vector<std::string> splitWireText(std::string_view text, char separator);
// Percent-decoding as servers do it; a "%" without two hex digits makes the request bad.
std::optional<std::string> percentDecodeWire(std::string_view text, bool plusIsSpace);
// The decoded name-value pairs of a raw query in sent order ("+" is a blank); nothing when an
// escape is bad.
std::optional<std::vector<std::pair<std::string, std::string>>>
parseWireQuery(std::string_view rawQuery);

} // namespace kestro::test
