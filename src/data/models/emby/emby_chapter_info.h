#pragma once

#include <QString>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>

namespace kestro {

enum class EmbyMarkerType { chapter, introStart, introEnd, creditsStart };

QString toWire(EmbyMarkerType type);   // "IntroStart", the server's text
QString toString(EmbyMarkerType type); // "EmbyMarkerType.introStart"
// "IntroStart", "IntroEnd" and "CreditsStart", compared exactly; anything else is a chapter.
EmbyMarkerType parseEmbyMarkerType(const std::optional<QString>& text);

// A chapter or a segment marker of a media source.
struct EmbyChapterInfo {
    qint64 startPositionTicks = 0;
    std::optional<QString> name;
    EmbyMarkerType markerType = EmbyMarkerType::chapter;
    std::optional<int> chapterIndex;

    // Throws MediaServerFormatError on a value of another JSON type.
    static EmbyChapterInfo fromServer(const nlohmann::ordered_json& json);
    // Under the server's own keys.
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const EmbyChapterInfo&) const = default;
};
size_t qHash(const EmbyChapterInfo& chapter, size_t seed = 0);

} // namespace kestro
