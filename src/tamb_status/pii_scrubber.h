#pragma once

#include <QMap>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace kestro {

// Removes file paths, e-mail addresses and credentials from texts and JSON values before they
// leave the device. A text first passes `redactFreeText` (URL user info, secret pairs, tokens),
// then the path and address steps; URLs without credentials pass unchanged. Every step scans
// a line once, so the time grows linearly with its length. Stateless and safe from any thread.
class PiiScrubber {
public:
    static QString scrub(const QString& text);
    static std::optional<QString> scrubNullable(const std::optional<QString>& text);

    // A new object with every text member scrubbed, however deep it sits in objects and
    // arrays; keys, numbers, booleans and nulls stay. An object or array nested deeper than
    // twelve levels (the given object is the first) is replaced by "<depth-limit>". A JSON
    // value is a tree, so no object can hold itself and no member is ever a cycle.
    // Throws std::invalid_argument when `map` is not an object.
    static nlohmann::ordered_json scrubMap(const nlohmann::ordered_json& map);

    static QMap<QString, QString> scrubStringMap(const QMap<QString, QString>& map);
};

} // namespace kestro
