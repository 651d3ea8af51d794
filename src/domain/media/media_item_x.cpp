/*
 * Flattens an item into the metadata map for the player, starting with its kind and adding other
 * keys only where there is a value, so a reader must expect missing keys.
 */
#include "domain/media/media_item_x.h"

#include "domain/media/media_value_forms.h"

namespace kestro {

using namespace media_forms;

nlohmann::ordered_json toPlayerMetadata(const MediaItem& item,
                                        const std::optional<QString>& episodeName,
                                        std::optional<int> totalSeasons) {
    Json map = Json::object();
    map["embyType"] = json(item.kind);
    // Tests presence, not the value: season 0 is still written.
    const auto addPresent = [&map](const char* key, const auto& value) {
        if (value)
            map[key] = json(*value);
    };
    addPresent("seriesId", item.seriesId);
    addPresent("seriesName", item.seriesName);
    addPresent("seasonId", item.seasonId);
    addPresent("seasonNumber", item.seasonNumber);
    addPresent("episodeNumber", item.episodeNumber);
    addPresent("productionYear", item.productionYear);
    // duration_cast cuts toward zero: 90,999,999 microseconds give 90, and anything under a second
    // gives 0, which is still written.
    if (item.duration)
        map["durationSeconds"] =
            qint64(std::chrono::duration_cast<std::chrono::seconds>(*item.duration).count());
    if (!item.providerIds.empty())
        map["providerIds"] = json(item.providerIds);
    addPresent("totalSeasons", totalSeasons);
    addPresent("episodeName", episodeName);
    return map;
}

} // namespace kestro
