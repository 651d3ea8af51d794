/*
 * Turns a font face into a JSON object whose keys keep their written order; a face without locales
 * still gets an empty array, not null.
 */
#include "domain/diagnostics/cjk_font_info.h"

namespace kestro {

nlohmann::ordered_json CjkFontInfo::toJson() const {
    nlohmann::ordered_json locales = nlohmann::ordered_json::array();
    for (const QString& locale : this->locales)
        locales.push_back(locale.toStdString());
    return {{"file", file.toStdString()},
            {"locales", std::move(locales)},
            {"ttcIndex", ttcIndex},
            {"sizeBytes", sizeBytes},
            {"matchedBy", matchedBy.toStdString()}};
}

} // namespace kestro
