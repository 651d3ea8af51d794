/*
 * Takes a raw query apart the way a server would. parseWireQuery() splits on "&" and "=" before it
 * decodes, so an escaped "%26" or "%3D" stays part of its name or value.
 */
#include "support/wire_query.h"

namespace kestro::test {

namespace {

// Returns 0 to 15, or -1 for a character that is no hex digit.
int wireHexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// The stretches between separators, empty ones included.
std::vector<std::string> splitWireText(std::string_view text, char separator) {
    std::vector<std::string> stretches;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        // For the last stretch end is npos, and substr() cuts the huge count down to what is left.
        // "a&&b" gives "a", "" and "b"; an empty text gives one empty stretch.
        stretches.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return stretches;
        start = end + 1;
    }
}

// Percent-decoding as servers do it; a "%" without two hex digits makes the request bad.
std::optional<std::string> percentDecodeWire(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must exist: "%4" fails as 0 + 2 >= 2, while "%41" passes and gives 4 *
            // 16 + 1 = 65, "A".
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = wireHexDigit(text[i + 1]);
            const int low = wireHexDigit(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<std::vector<std::pair<std::string, std::string>>>
parseWireQuery(std::string_view rawQuery) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& field : splitWireText(rawQuery, '&')) {
        if (field.empty())
            continue;
        const std::size_t equals = field.find('=');
        // Without "=" the whole field is the name and the value is empty. Only the first "="
        // separates, so "a=b=c" gives "a" and "b=c".
        const auto name = percentDecodeWire(std::string_view(field).substr(0, equals), true);
        const auto value =
            percentDecodeWire(equals == std::string::npos ? std::string_view()
                                                      : std::string_view(field).substr(equals + 1),
                          true);
        if (!name || !value)
            return std::nullopt;
        pairs.emplace_back(*name, *value);
    }
    return pairs;
}

} // namespace kestro::test
