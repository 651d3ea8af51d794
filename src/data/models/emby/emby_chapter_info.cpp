/*
 * Converts one chapter between the server's JSON and EmbyChapterInfo. fromServer reads through
 * EmbyJsonObject, which throws on a wrong type, and fills missing keys with defaults; toJson
 * writes the same four keys back, so its result can go through fromServer again. The hash is taken
 * over toJson, while toString uses the field table.
 */
#include "data/models/emby/emby_chapter_info.h"

#include "data/database/record_fields.h"
#include "data/models/emby/emby_json.h"

namespace kestro {

namespace {
// Used by toString only; the JSON keys are written by hand in toJson, so a new field has to be
// added in both places.
constexpr auto kChapterFields = valueFields<EmbyChapterInfo>(
    "EmbyChapterInfo", valueField("startPositionTicks", &EmbyChapterInfo::startPositionTicks),
    valueField("name", &EmbyChapterInfo::name),
    valueField("markerType", &EmbyChapterInfo::markerType),
    valueField("chapterIndex", &EmbyChapterInfo::chapterIndex));
} // namespace

QString toWire(EmbyMarkerType type) {
    switch (type) {
    case EmbyMarkerType::introStart:
        return QStringLiteral("IntroStart");
    case EmbyMarkerType::introEnd:
        return QStringLiteral("IntroEnd");
    case EmbyMarkerType::creditsStart:
        return QStringLiteral("CreditsStart");
    // Leaves the switch for the last return, which also answers for a value outside the enum.
    case EmbyMarkerType::chapter:
        break;
    }
    return QStringLiteral("Chapter");
}

QString toString(EmbyMarkerType type) {
    switch (type) {
    case EmbyMarkerType::introStart:
        return QStringLiteral("EmbyMarkerType.introStart");
    case EmbyMarkerType::introEnd:
        return QStringLiteral("EmbyMarkerType.introEnd");
    case EmbyMarkerType::creditsStart:
        return QStringLiteral("EmbyMarkerType.creditsStart");
    case EmbyMarkerType::chapter:
        break;
    }
    return QStringLiteral("EmbyMarkerType.chapter");
}

// An empty optional equals none of the three texts, so a missing or null marker type ends as
// chapter too.
EmbyMarkerType parseEmbyMarkerType(const std::optional<QString>& text) {
    if (text == QStringLiteral("IntroStart"))
        return EmbyMarkerType::introStart;
    if (text == QStringLiteral("IntroEnd"))
        return EmbyMarkerType::introEnd;
    if (text == QStringLiteral("CreditsStart"))
        return EmbyMarkerType::creditsStart;
    return EmbyMarkerType::chapter;
}

EmbyChapterInfo EmbyChapterInfo::fromServer(const nlohmann::ordered_json& json) {
    const EmbyJsonObject o(json, "EmbyChapterInfo");
    EmbyChapterInfo chapter;
    chapter.startPositionTicks = o.integer("StartPositionTicks").value_or(0);
    chapter.name = o.text("Name");
    chapter.markerType = parseEmbyMarkerType(o.text("MarkerType"));
    // Stays empty when the key is missing; a number beyond int, such as 3000000000, throws.
    chapter.chapterIndex = o.integer32("ChapterIndex");
    return chapter;
}

// The server's keys, so that a stored chapter reads back as the server sent it.
nlohmann::ordered_json EmbyChapterInfo::toJson() const {
    // An ordered object keeps the order of insertion, and qHash works on the dumped text, so
    // reordering these lines changes the hashes.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["StartPositionTicks"] = startPositionTicks;
    json["Name"] = embyJson(name);
    json["MarkerType"] = embyJson(markerType);
    json["ChapterIndex"] = embyJson(chapterIndex);
    return json;
}

QString EmbyChapterInfo::toString() const {
    return valueText(kChapterFields, *this, embyTextOf);
}

// Equal chapters dump to the same text and therefore get the same hash for the same seed.
size_t qHash(const EmbyChapterInfo& chapter, size_t seed) {
    return embyHash(chapter.toJson(), seed);
}

} // namespace kestro
