#include "data/models/local_config.h"

#include "data/models/config_json.h"

namespace kestro {

using namespace config_json;

namespace {
constexpr const char* kLocalRecord = "LocalConfig";
} // namespace

LocalConfig LocalConfig::fromJson(const nlohmann::ordered_json& map) {
    requireObject(map, kLocalRecord);
    LocalConfig c;
    c.rootPath = requiredText(map, kLocalRecord, "rootPath");
    c.bookmarkData = optionalText(map, kLocalRecord, "bookmarkData");
    return c;
}

nlohmann::ordered_json LocalConfig::toJson() const {
    Json j = Json::object();
    j["rootPath"] = text(rootPath);
    j["bookmarkData"] = text(bookmarkData);
    return j;
}

QString LocalConfig::toString() const {
    // A bookmark is long and opaque: only whether there is one.
    return QStringLiteral("LocalConfig(rootPath: %1, bookmarkData: %2)")
        .arg(rootPath, hidden(bookmarkData));
}

size_t qHash(const LocalConfig& c, size_t seed) {
    return qHashMulti(seed, c.rootPath, hashOptional(c.bookmarkData));
}

} // namespace kestro
