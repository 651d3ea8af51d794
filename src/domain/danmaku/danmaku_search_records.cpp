#include "domain/danmaku/danmaku_search_records.h"

#include "domain/media/media_value_forms.h"

namespace kestro {

using namespace media_forms;

QString DanmakuSearchEpisode::toString() const {
    return recordText("DanmakuSearchEpisode", {QStringLiteral("episodeId: ") + text(episodeId),
                                               QStringLiteral("episodeTitle: ") + text(episodeTitle)});
}

nlohmann::ordered_json DanmakuSearchEpisode::toJson() const {
    Json j = Json::object();
    j["episodeId"] = json(episodeId);
    j["episodeTitle"] = json(episodeTitle);
    return j;
}

size_t qHash(const DanmakuSearchEpisode& episode, size_t seed) {
    return ValueHash("DanmakuSearchEpisode", seed)
        .add(episode.episodeId)
        .add(episode.episodeTitle)
        .value();
}

QString DanmakuSearchAnime::toString() const {
    return recordText("DanmakuSearchAnime",
                      {QStringLiteral("animeId: ") + text(animeId),
                       QStringLiteral("animeTitle: ") + text(animeTitle),
                       QStringLiteral("type: ") + text(type),
                       QStringLiteral("typeDescription: ") + text(typeDescription),
                       QStringLiteral("episodes: ") + text(episodes)});
}

nlohmann::ordered_json DanmakuSearchAnime::toJson() const {
    Json j = Json::object();
    j["animeId"] = json(animeId);
    j["animeTitle"] = json(animeTitle);
    j["type"] = json(type);
    j["typeDescription"] = json(typeDescription);
    j["episodes"] = json(episodes);
    return j;
}

size_t qHash(const DanmakuSearchAnime& anime, size_t seed) {
    return ValueHash("DanmakuSearchAnime", seed)
        .add(anime.animeId)
        .add(anime.animeTitle)
        .add(anime.type)
        .add(anime.typeDescription)
        .add(anime.episodes)
        .value();
}

QString DanmakuMatchResult::toString() const {
    return recordText("DanmakuMatchResult", {QStringLiteral("episodeId: ") + text(episodeId),
                                             QStringLiteral("animeTitle: ") + text(animeTitle),
                                             QStringLiteral("episodeTitle: ") + text(episodeTitle)});
}

nlohmann::ordered_json DanmakuMatchResult::toJson() const {
    Json j = Json::object();
    j["episodeId"] = json(episodeId);
    j["animeTitle"] = json(animeTitle);
    j["episodeTitle"] = json(episodeTitle);
    return j;
}

size_t qHash(const DanmakuMatchResult& match, size_t seed) {
    return ValueHash("DanmakuMatchResult", seed)
        .add(match.episodeId)
        .add(match.animeTitle)
        .add(match.episodeTitle)
        .value();
}

} // namespace kestro
