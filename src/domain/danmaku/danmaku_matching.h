#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <optional>
#include <vector>

#include "domain/danmaku/danmaku_comment.h"
#include "domain/danmaku/danmaku_search_records.h"

namespace kestro {

// The facts of the played item that matching reads from the player's metadata.
struct DanmakuMediaFacts {
    // The media kind's name: "episode", "movie", ...
    std::optional<QString> kind;
    std::optional<QString> seriesName;
    std::optional<qint64> seasonNumber;
    std::optional<qint64> episodeNumber;
    std::optional<qint64> productionYear;
    std::optional<qint64> durationSeconds;
    std::optional<QString> episodeName;

    // "embyType", "seriesName", "seasonNumber", "episodeNumber", "productionYear",
    // "durationSeconds" and "episodeName"; a key of another type reads as absent.
    static DanmakuMediaFacts fromMetadata(const QVariantMap& metadata);
    bool operator==(const DanmakuMediaFacts&) const = default;
};

// One line of a matching step's log.
struct DanmakuMatchLogLine {
    QString message;
    bool isError = false;
    bool operator==(const DanmakuMatchLogLine&) const = default;
};

// Without bracketed parts and "from ..." credits, blanks collapsed, trimmed, lower-case.
QString normalizeDanmakuTitle(const QString& title);
// Without 【...】 and [...] parts, blanks collapsed, trimmed, lower-case.
QString normalizeDanmakuEpisodeTitle(const QString& title);
// The part of an episode name that names the episode: no extension, series name or number.
QString cleanDanmakuEpisodeName(const QString& name, const QString& seriesName);
// Jaccard similarity of the texts' sets of adjacent UTF-16 code-unit pairs.
double danmakuBigramSimilarity(const QString& a, const QString& b);
// The season an anime title names ("第二季", "Season 2", "S2"), if any.
std::optional<qint64> danmakuSeasonOfTitle(const QString& title);
// How well a search result fits the item searched for by `query`.
double danmakuAnimeScore(const DanmakuSearchAnime& anime, const QString& query,
                         const DanmakuMediaFacts& facts);

// Whether an episode title names one episode number, its patterns compiled once.
class DanmakuEpisodeNumberTest {
public:
    DanmakuEpisodeNumberTest(qint64 episodeNumber, std::optional<qint64> seasonNumber);
    bool matches(const QString& episodeTitle) const;

private:
    std::optional<qint64> season_;
    QRegularExpression seasonEpisode_;
    std::vector<QRegularExpression> patterns_;
};

// 30 when the number test passes, plus 50 × the similarity of the title to the cleaned name.
double danmakuEpisodeScore(const QString& episodeTitle, const QString& cleanedName,
                           const DanmakuEpisodeNumberTest* numberTest);

// The best episode among the search results, with the log of the choice.
struct DanmakuPick {
    std::optional<DanmakuMatchResult> match;
    std::vector<DanmakuMatchLogLine> log;
};
DanmakuPick pickDanmakuEpisode(const std::vector<DanmakuSearchAnime>& animes, const QString& query,
                               const DanmakuMediaFacts& facts, bool episodeSearch,
                               const QString& cleanedName);

// The file name a film or episode would have, for the server's match by name.
QString danmakuFallbackFileName(const DanmakuMediaFacts& facts, const QString& title);
// At most five distinct keywords of a search text.
QStringList splitDanmakuKeywords(const QString& query);
// The keyword the search sheet proposes: the series name, else the cleaned title.
QString defaultDanmakuSearchKeyword(const DanmakuMediaFacts& facts, const QString& title);
// Generated comments for a media duration: six a second, the same list for the same duration.
std::vector<DanmakuComment> syntheticDanmaku(std::chrono::milliseconds duration);

} // namespace kestro
