#pragma once

// Items in the fake media server's wire shape, for tests and benches that add their own
// (FakeMediaServer::addItems).

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kestro::test {

// A stored item of the fake's wire shape. Latest answers leave folders out, so a series meant
// for a row is served as a plain item.
inline nlohmann::ordered_json browserItem(const std::string& id, const std::string& type,
                                          const std::string& parent, const std::string& created,
                                          nlohmann::ordered_json extra = nlohmann::ordered_json::object()) {
    nlohmann::ordered_json item = {{"Name", id},        {"Id", id},     {"DateCreated", created},
                                   {"IsFolder", false}, {"Type", type}, {"ParentId", parent},
                                   {"LocationType", "FileSystem"}};
    for (auto& [key, value] : extra.items())
        item[key] = value;
    return item;
}

// The user's data an added item carries for every user the fixture holds none for.
inline nlohmann::ordered_json browserUserData(long long positionSeconds, bool played,
                                              const std::string& lastPlayed, double percent = 0) {
    nlohmann::ordered_json data = {{"PlaybackPositionTicks", positionSeconds * 10'000'000LL},
                                   {"Played", played},
                                   {"IsFavorite", false},
                                   {"LastPlayedDate", lastPlayed}};
    if (percent > 0)
        data["PlayedPercentage"] = percent;
    return data;
}

// One series of `episodes` episodes in one season below `library`, each episode's user data
// given by `dataOf(n)` (null: none).
inline std::vector<nlohmann::ordered_json>
browserSeries(const std::string& id, int episodes,
              const std::function<nlohmann::ordered_json(int)>& dataOf,
              const std::string& library = "lib-shows") {
    std::vector<nlohmann::ordered_json> items;
    items.push_back(browserItem(id, "Series", library, "2024-01-01T00:00:00.0000000Z",
                                {{"IsFolder", true}}));
    items.push_back(browserItem(id + "-s1", "Season", id, "2024-01-01T00:00:00.0000000Z",
                                {{"IsFolder", true}, {"SeriesId", id}, {"IndexNumber", 1}}));
    for (int n = 1; n <= episodes; ++n) {
        nlohmann::ordered_json episode =
            browserItem(id + "-e" + std::to_string(n), "Episode", id + "-s1",
                        "2024-01-01T00:00:00.0000000Z",
                        {{"SeriesId", id}, {"SeriesName", id}, {"SeasonId", id + "-s1"},
                         {"ParentIndexNumber", 1}, {"IndexNumber", n},
                         {"RunTimeTicks", 600LL * 10'000'000LL}});
        const nlohmann::ordered_json data = dataOf(n);
        if (!data.is_null())
            episode["UserData"] = data;
        items.push_back(std::move(episode));
    }
    return items;
}

} // namespace kestro::test
