/*
 * Turns a media item into one time-ordered comment list by asking the enabled servers one after
 * another, publishing a fresh state as it goes. For each server a load gets an episode id from the
 * stored binding or from matchByMetadata, then its comments through cachedOrFetched; bindEpisode
 * already has the id and goes straight to the server. Loads, binds, unbinds, skips and clears
 * share one generation counter, and starting one raises it. After a co_await the notifier may be
 * gone or the operation outdated, so resumed code checks its QPointer first and then its own
 * generation before publishing. The manual search takes no generation and publishes nothing.
 */
#include "domain/danmaku/danmaku_notifier.h"

#include <QPointer>
#include <QSet>
#include <algorithm>

#include "data/database/app_database.h"
#include "data/database/daos/danmaku_dao.h"
#include "domain/danmaku/danmaku_server_repository.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/run_on.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kDanmakuNotifierTag = QStringLiteral("Danmaku");

// Comments of several servers, or one server's answer, in time order.
std::vector<DanmakuComment> commentsByTime(std::vector<DanmakuComment> comments) {
    // The sort has to be stable: two comments with the same time keep the order in which their
    // servers were appended, so repeated loads give the same list.
    std::stable_sort(comments.begin(), comments.end(),
                     [](const DanmakuComment& a, const DanmakuComment& b) { return a.time < b.time; });
    return comments;
}

// One server's comments after the ones before; the first server's list is taken whole.
void appendComments(std::vector<DanmakuComment>& all, std::vector<DanmakuComment> more) {
    // An empty answer leaves `all` empty, so the next server comes through here too: with answers
    // of 0, 300 and 200 comments, the 300 are taken over as one buffer and the 200 are moved in
    // behind them.
    if (all.empty()) {
        all = std::move(more);
        return;
    }
    all.insert(all.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

QString danmakuServerPrefix(const DanmakuServerRow& server) {
    return QLatin1Char('[') + server.name + QLatin1Char(']');
}

// Calculates in microseconds: the cache lifetime of 604'800 s adds 604'800'000'000, which needs 64
// bits. The isUtc flag is carried over, so the result is the same kind of time as the input.
Timestamp danmakuExpiryAfter(const Timestamp& t, std::chrono::seconds seconds) {
    return Timestamp::fromMicros(t.microsSinceEpoch + qint64(seconds.count()) * 1'000'000, t.isUtc);
}

QString quotedForLog(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// What the searches of one manual search found so far, in the order the answers came.
struct DanmakuSearchMerge {
    std::vector<DanmakuSearchAnime> found;
    // Holds the animeId of each entry in `found`; the two must be changed together.
    QSet<qint64> ids;
    // The first failure. searchAnime rethrows it when `found` stayed empty.
    std::exception_ptr failure;
};

// Runs one keyword on one server and adds the answer to the shared merge. The parameters are taken
// by value because the coroutine outlives the loop iteration that starts it. Exceptions end up in
// the merge instead of the task, so searchAnime can await its tasks one by one without being
// thrown out halfway.
QCoro::Task<> searchInto(std::shared_ptr<DanmakuApiClient> client, QString keyword,
                         std::shared_ptr<DanmakuSearchMerge> merge) {
    try {
        QCoro::Task<std::vector<DanmakuSearchAnime>> searching = client->searchAnime(keyword);
        std::vector<DanmakuSearchAnime> animes = co_await std::move(searching);
        for (DanmakuSearchAnime& anime : animes) {
            // The first answer to bring an id wins, even when a later one comes from another
            // server. There is no co_await between this test and the insert, so another search
            // resuming on the same thread cannot slip in between.
            if (merge->ids.contains(anime.animeId))
                continue;
            merge->ids.insert(anime.animeId);
            merge->found.push_back(std::move(anime));
        }
    } catch (...) {
        if (!merge->failure)
            merge->failure = std::current_exception();
    }
}

} // namespace

DanmakuState DanmakuState::copyWith(const DanmakuStateChanges& changes) const {
    DanmakuState next = *this;
    if (changes.comments)
        next.comments = *changes.comments;
    next.isLoading = changes.isLoading.value_or(isLoading);
    next.loadAttempted = changes.loadAttempted.value_or(loadAttempted);
    // An absent matchResult means "keep", so it cannot also mean "empty". That is what clearMatch
    // is for, and it is applied last so that it wins.
    if (changes.matchResult)
        next.matchResult = changes.matchResult;
    if (changes.logs)
        next.logs = *changes.logs;
    if (changes.clearMatch)
        next.matchResult = std::nullopt;
    return next;
}

// A repository passed in stays the caller's and must outlive the notifier, as must the database.
// Otherwise ownRepository_ holds the one created here, and repository_ points to a valid object in
// both cases.
DanmakuNotifier::DanmakuNotifier(AppDatabase& db, DanmakuServerRepository* repository)
    : db_(db), repository_(repository) {
    if (!repository_) {
        ownRepository_ = std::make_unique<DanmakuServerRepository>(db_, nullptr);
        repository_ = ownRepository_.get();
    }
}

DanmakuNotifier::~DanmakuNotifier() {
    dispose();
}

// Clients are disposed explicitly because a suspended coroutine may hold its own shared_ptr;
// emptying the map would not end those. A second call finds the map empty and does nothing.
void DanmakuNotifier::dispose() {
    for (auto& [id, client] : clients_)
        client->dispose();
    clients_.clear();
}

DanmakuServerRepository& DanmakuNotifier::repository() {
    return *repository_;
}

// The new number is current at once: going from 4 to 5 makes isCurrent(4) false for whatever is
// still suspended with 4.
int DanmakuNotifier::nextGeneration() {
    return ++generation_;
}

void DanmakuNotifier::change(const DanmakuStateChanges& changes) {
    publish(state().copyWith(changes));
}

// Lines from an outdated operation are dropped, so they cannot mix with the log of the newer one.
// Each accepted line copies the list and publishes a state of its own.
void DanmakuNotifier::log(int generation, const QString& message, bool isError) {
    if (!isCurrent(generation))
        return;
    std::vector<DanmakuLogEntry> logs = state().logs;
    logs.push_back(DanmakuLogEntry{Clock::instance().now().toLocal(), message, isError});
    change({.logs = std::move(logs)});
}

// Returns the client kept for this server id, or replaces it when the address or the header has
// changed. `held` refers to the map's slot, which operator[] creates as null for an unknown id, so
// assigning to it below updates the map.
std::shared_ptr<DanmakuApiClient> DanmakuNotifier::clientFor(const DanmakuServerRow& server) {
    std::shared_ptr<DanmakuApiClient>& held = clients_[server.id];
    if (held && held->baseUrl() == server.baseUrl && held->headerName() == server.headerName &&
        held->headerValue() == server.headerValue)
        return held;
    // The old client may still be shared by a running request, so dropping the map's pointer would
    // not be enough to close it.
    if (held)
        held->dispose();
    held = std::make_shared<DanmakuApiClient>(server.baseUrl, server.headerName, server.headerValue);
    return held;
}

// ---- loading

QCoro::Task<> DanmakuNotifier::loadDanmaku(QString mediaRefId, QVariantMap metadata, QString title) {
    QPointer<DanmakuNotifier> self(this);
    // The number must be taken before the first log call, because log compares against it.
    const int generation = nextGeneration();
    // Comments, matchResult and loadAttempted keep their earlier values while the load runs; just
    // the log starts afresh.
    change({.isLoading = true, .logs = std::vector<DanmakuLogEntry>{}});
    log(generation, QStringLiteral("Starting danmaku load for: ") + title);
    const DanmakuMediaFacts facts = DanmakuMediaFacts::fromMetadata(metadata);
    // The handler at the end just stores the exception here. Reporting it touches the notifier,
    // which must first be checked for being alive and current.
    std::exception_ptr fatal;
    try {
        QCoro::Task<std::vector<DanmakuServerRow>> reading = repository().getEnabledUsable();
        const std::vector<DanmakuServerRow> servers = co_await std::move(reading);
        if (!self || !isCurrent(generation))
            co_return;
        if (servers.empty()) {
            log(generation, QStringLiteral("No enabled danmaku servers"), true);
            // The empty list replaces what an earlier load may have left in the state.
            change({.comments = SharedList<DanmakuComment>{}, .isLoading = false,
                    .loadAttempted = true});
            co_return;
        }
        log(generation, QStringLiteral("Found %1 enabled server(s)").arg(servers.size()));
        std::vector<DanmakuComment> all;
        for (const DanmakuServerRow& server : servers) {
            // Kept per server, so that one failing server costs a log line and the loop goes on to
            // the next. It is logged after the check below, since the failing await may have
            // outlasted the notifier.
            std::exception_ptr failure;
            try {
                QCoro::Task<std::vector<DanmakuComment>> loading =
                    loadFromServer(generation, server, mediaRefId, facts, title);
                std::vector<DanmakuComment> comments = co_await std::move(loading);
                appendComments(all, std::move(comments));
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self || !isCurrent(generation))
                co_return;
            if (failure)
                log(generation, danmakuServerPrefix(server) + QStringLiteral(" Error: ") +
                                    describeException(failure),
                    true);
        }
        // Sorting runs on the parsing pool. The list is moved into the job, and the lambda is
        // mutable so that it can be moved on into commentsByTime; `all` must not be used after
        // this.
        QCoro::Task<std::vector<DanmakuComment>> sorting =
            runOn(danmakuParsing(), [all = std::move(all)]() mutable { return commentsByTime(std::move(all)); });
        std::vector<DanmakuComment> sorted = co_await std::move(sorting);
        if (!self || !isCurrent(generation))
            co_return;
        log(generation, sorted.empty()
                            ? QStringLiteral("No danmaku found for this video")
                            : QStringLiteral("Total: %1 comments loaded").arg(sorted.size()));
        // Finding nothing also counts as an attempted load: the state then has an empty list with
        // loadAttempted true.
        change({.comments = SharedList<DanmakuComment>(std::move(sorted)), .isLoading = false,
                .loadAttempted = true});
        co_return;
    } catch (...) {
        fatal = std::current_exception();
    }
    if (!self || !isCurrent(generation))
        co_return;
    log(generation, QStringLiteral("Fatal error: ") + describeException(fatal), true);
    // Just isLoading changes here, so comments that were in the state before the load stay.
    change({.isLoading = false});
}

// An empty result can mean an outdated operation, no match or an episode without comments. The
// caller tells the first case apart by repeating the generation check; the other two are treated
// alike.
QCoro::Task<std::vector<DanmakuComment>>
DanmakuNotifier::loadFromServer(int generation, DanmakuServerRow server, QString mediaRefId,
                                DanmakuMediaFacts facts, QString title) {
    QPointer<DanmakuNotifier> self(this);
    const QString prefix = danmakuServerPrefix(server);
    // The shared_ptr keeps the client object alive across the awaits below, even if clientFor puts
    // another one into the map meanwhile.
    const std::shared_ptr<DanmakuApiClient> client = clientFor(server);
    log(generation, prefix + QStringLiteral(" Checking match cache..."));
    QCoro::Task<std::optional<DanmakuMatchRow>> reading =
        db_.danmakuDao().getMatch(mediaRefId, server.id);
    const std::optional<DanmakuMatchRow> binding = co_await std::move(reading);
    if (!self || !isCurrent(generation))
        co_return {};
    qint64 episodeId = 0;
    // A stored binding skips the search altogether. Its titles may be null in the database and
    // become empty strings.
    if (binding) {
        const DanmakuMatchResult match{binding->episodeId, binding->animeTitle.value_or(QString()),
                                       binding->episodeTitle.value_or(QString())};
        log(generation, prefix + QStringLiteral(" Cache hit: ") + match.animeTitle +
                            QStringLiteral(" - ") + match.episodeTitle);
        // Published before the comments arrive. With several servers each match overwrites the
        // previous one, so the state ends up with that of the last server that had one.
        change({.matchResult = match});
        episodeId = match.episodeId;
    } else {
        log(generation, prefix + QStringLiteral(" No cache, matching by metadata..."));
        QCoro::Task<std::optional<DanmakuMatchResult>> matching =
            matchByMetadata(generation, client, facts, title);
        const std::optional<DanmakuMatchResult> match = co_await std::move(matching);
        if (!self || !isCurrent(generation))
            co_return {};
        if (!match) {
            log(generation, prefix + QStringLiteral(" No match found"), true);
            co_return {};
        }
        log(generation, prefix + QStringLiteral(" Matched: ") + match->animeTitle +
                            QStringLiteral(" - ") + match->episodeTitle);
        // The row id joins item and server, "m1" and "s2" giving "m1:s2". bindEpisode builds it
        // the same way, so a later manual choice addresses the same row. Saving before the
        // comments are fetched keeps the match even if that fetch fails.
        QCoro::Task<> saving = db_.danmakuDao().upsertMatch(DanmakuMatchesCompanion::insert(
            mediaRefId + QLatin1Char(':') + server.id, mediaRefId, server.id, match->episodeId,
            Clock::instance().now().toLocal(), match->animeTitle, match->episodeTitle));
        co_await std::move(saving);
        if (!self || !isCurrent(generation))
            co_return {};
        change({.matchResult = *match});
        episodeId = match->episodeId;
    }
    QCoro::Task<std::vector<DanmakuComment>> loading =
        cachedOrFetched(generation, server, client, episodeId);
    co_return co_await std::move(loading);
}

// Answers from the cache while the entry is fresh, otherwise asks the server and stores the
// answer. Failures are thrown on to loadDanmaku, which logs them under the server's name.
QCoro::Task<std::vector<DanmakuComment>>
DanmakuNotifier::cachedOrFetched(int generation, DanmakuServerRow server,
                                 std::shared_ptr<DanmakuApiClient> client, qint64 episodeId) {
    QPointer<DanmakuNotifier> self(this);
    const QString prefix = danmakuServerPrefix(server);
    QCoro::Task<std::optional<DanmakuCacheRow>> reading =
        db_.danmakuDao().getCachedComments(server.id, episodeId);
    const std::optional<DanmakuCacheRow> cached = co_await std::move(reading);
    if (!self || !isCurrent(generation))
        co_return {};
    // An entry whose expiry equals the present moment is already stale. A fresh entry with zero
    // comments is a hit as well, so an empty answer is not asked for again until it expires.
    if (cached && cached->expiresAt > Clock::instance().now()) {
        log(generation, prefix + QStringLiteral(" Using cached comments: ") +
                            QString::number(cached->commentCount));
        // The job gets its own copies of the text and the id, so it does not depend on this
        // coroutine's frame while it runs on the pool.
        QCoro::Task<std::vector<DanmakuComment>> decoding =
            runOn(danmakuParsing(), [text = cached->commentsJson, serverId = server.id] {
                return readDanmakuCache(text, serverId);
            });
        co_return co_await std::move(decoding);
    }
    log(generation, prefix + QStringLiteral(" Fetching comments from API..."));
    QCoro::Task<std::vector<DanmakuComment>> fetching = client->getComments(episodeId, server.id);
    std::vector<DanmakuComment> comments = co_await std::move(fetching);
    if (!self || !isCurrent(generation))
        co_return {};
    log(generation, prefix + QStringLiteral(" Got %1 comments").arg(comments.size()));
    // Must be awaited before `comments` is returned, because the encoding job reads that very
    // vector.
    QCoro::Task<> caching = writeCache(server.id, episodeId, comments);
    co_await std::move(caching);
    co_return comments;
}

QCoro::Task<> DanmakuNotifier::writeCache(QString serverId, qint64 episodeId,
                                          const std::vector<DanmakuComment>& comments) {
    QPointer<DanmakuNotifier> self(this);
    const qint64 count = qint64(comments.size());
    const std::vector<DanmakuComment>* source = &comments;
    QCoro::Task<QString> encoding =
        runOn(danmakuParsing(), [source] { return danmakuCacheText(*source); });
    const QString text = co_await std::move(encoding);
    // The generation is deliberately left out of this test: the comments belong to a server and an
    // episode, not to the current item, so they are worth storing even when a newer operation has
    // begun.
    if (!self)
        co_return;
    // One reading of the clock serves both timestamps, so they lie exactly kCacheLifetime apart.
    const Timestamp now = Clock::instance().now();
    QCoro::Task<> writing = db_.danmakuDao().upsertCache(DanmakuCachesCompanion::insert(
        DanmakuDao::cacheId(serverId, episodeId), serverId, episodeId, text, count, now,
        danmakuExpiryAfter(now, kCacheLifetime)));
    co_await std::move(writing);
}

// Searches by series or title and lets pickDanmakuEpisode choose from the answer; a movie without
// a pick then gets a second try by file name. Request failures are logged here and returned as no
// match, so the caller sees no exception from them.
QCoro::Task<std::optional<DanmakuMatchResult>>
DanmakuNotifier::matchByMetadata(int generation, std::shared_ptr<DanmakuApiClient> client,
                                 DanmakuMediaFacts facts, QString title) {
    QPointer<DanmakuNotifier> self(this);
    const QString series = facts.seriesName.value_or(QString());
    // Without an episode name the title is cleaned instead.
    const QString cleanedName = cleanDanmakuEpisodeName(facts.episodeName.value_or(title), series);
    QString query = title;
    bool episodeSearch = false;
    // An episode of series "Foo" searches "Foo" with episodeSearch on, even if its number is
    // absent. Another kind with a series, or an absent kind, also searches "Foo", but with
    // episodeSearch on just when a number is known. Movies and items without a series search by
    // title.
    if (facts.kind == QStringLiteral("episode") && !series.isEmpty()) {
        query = series;
        episodeSearch = true;
    } else if (facts.kind != QStringLiteral("movie") && !series.isEmpty()) {
        query = series;
        episodeSearch = facts.episodeNumber.has_value();
    }
    const auto orNullText = [](const auto& value) {
        if (!value)
            return QStringLiteral("null");
        // The branch is chosen at compile time because QString::number has no overload for a
        // QString; an ordinary if would not compile for the text fields.
        if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, QString>)
            return *value;
        else
            return QString::number(*value);
    };
    log(generation, QStringLiteral("Metadata: embyType=") + orNullText(facts.kind) +
                        QStringLiteral(", series=") + orNullText(facts.seriesName) +
                        QStringLiteral(", season=") + orNullText(facts.seasonNumber) +
                        QStringLiteral(", ep=") + orNullText(facts.episodeNumber) +
                        QStringLiteral(", year=") + orNullText(facts.productionYear) +
                        QStringLiteral(", epName=") +
                        quotedForLog(cleanedName.isEmpty() ? QStringLiteral("-") : cleanedName));
    log(generation, QStringLiteral("Searching ") + quotedForLog(query) +
                        (episodeSearch ? QStringLiteral(" EP") + orNullText(facts.episodeNumber)
                                       : QString()));
    std::vector<DanmakuSearchAnime> animes;
    std::exception_ptr searchFailure;
    try {
        QCoro::Task<std::vector<DanmakuSearchAnime>> searching = client->searchAnime(query);
        animes = co_await std::move(searching);
    } catch (...) {
        searchFailure = std::current_exception();
    }
    if (!self || !isCurrent(generation))
        co_return std::nullopt;
    // A failed search ends the matching, for movies too. Only a search that was answered, but led
    // to no pick, reaches the file name fallback.
    if (searchFailure) {
        log(generation, QStringLiteral("Search failed: ") + describeException(searchFailure), true);
        co_return std::nullopt;
    }
    log(generation, QStringLiteral("Search returned %1 anime(s)").arg(animes.size()));
    if (!animes.empty()) {
        // The pick returns its log lines as data, and they are written here, where the generation
        // is known. They are logged whether or not an episode was chosen.
        const DanmakuPick pick = pickDanmakuEpisode(animes, query, facts, episodeSearch, cleanedName);
        for (const DanmakuMatchLogLine& line : pick.log)
            log(generation, line.message, line.isError);
        if (pick.match)
            co_return pick.match;
    }
    // An absent kind differs from "movie" and stops here as well.
    if (facts.kind != QStringLiteral("movie"))
        co_return std::nullopt;

    const QString fileName = danmakuFallbackFileName(facts, title);
    log(generation, QStringLiteral("Fallback /match with fileName=") + quotedForLog(fileName) +
                        QStringLiteral(" duration=") + orNullText(facts.durationSeconds));
    std::vector<DanmakuMatchResult> matches;
    std::exception_ptr matchFailure;
    try {
        QCoro::Task<std::vector<DanmakuMatchResult>> matching =
            client->matchFile(fileName, facts.durationSeconds);
        matches = co_await std::move(matching);
    } catch (...) {
        matchFailure = std::current_exception();
    }
    if (!self || !isCurrent(generation))
        co_return std::nullopt;
    if (matchFailure) {
        log(generation, QStringLiteral("Fallback /match failed: ") + describeException(matchFailure),
            true);
        co_return std::nullopt;
    }
    if (matches.empty())
        co_return std::nullopt;
    log(generation, QStringLiteral("Fallback matched: ") + matches.front().animeTitle);
    // The server's order decides: the first match is taken without comparing it to the rest.
    co_return matches.front();
}

// Builds the state from scratch instead of through change, so the old match and log vanish too.
// The values follow the field order of DanmakuState. Raising the generation keeps a running load
// from publishing over it.
void DanmakuNotifier::markSkipped(const QString& message) {
    nextGeneration();
    publish(DanmakuState{SharedList<DanmakuComment>{}, false, true, std::nullopt,
                         {DanmakuLogEntry{Clock::instance().now().toLocal(), message, false}}});
}

// Leaves loadAttempted false, which distinguishes a cleared state from a skipped one.
void DanmakuNotifier::clear() {
    nextGeneration();
    publish(DanmakuState{});
}

void DanmakuNotifier::loadSynthetic(std::chrono::milliseconds duration) {
    const int generation = nextGeneration();
    std::vector<DanmakuComment> comments = syntheticDanmaku(duration);
    // Must be read before the vector is moved into the state below.
    const qsizetype count = qsizetype(comments.size());
    change({.comments = SharedList<DanmakuComment>(std::move(comments)), .isLoading = false,
            .loadAttempted = true, .clearMatch = true});
    // Whole seconds, cut off rather than rounded: 90'500 ms shows as 90s.
    log(generation, QStringLiteral("Loaded %1 synthetic comment(s) for a %2s item (dev)")
                        .arg(count)
                        .arg(qint64(duration.count() / 1000)));
}

// ---- manual search and binding

QCoro::Task<std::vector<DanmakuSearchAnime>> DanmakuNotifier::searchAnime(QString query) {
    // Guards clientFor after the await. No generation is taken, so a load in progress carries on
    // undisturbed.
    QPointer<DanmakuNotifier> self(this);
    QCoro::Task<std::vector<DanmakuServerRow>> reading = repository().getEnabledUsable();
    const std::vector<DanmakuServerRow> servers = co_await std::move(reading);
    const QStringList keywords = splitDanmakuKeywords(query);
    if (!self || servers.empty() || keywords.isEmpty())
        co_return {};
    auto merge = std::make_shared<DanmakuSearchMerge>();
    // Every search starts here; each adds its anime as its answer arrives.
    std::vector<QCoro::Task<>> searches;
    // Two servers and three keywords start six searches. A QCoro task begins running when it is
    // called, so they are all under way before the first one is awaited.
    for (const DanmakuServerRow& server : servers) {
        const std::shared_ptr<DanmakuApiClient> client = clientFor(server);
        for (const QString& keyword : keywords)
            searches.push_back(searchInto(client, keyword, merge));
    }
    // Awaiting just collects the tasks; the order in `found` comes from when the answers arrived.
    // What follows uses locals and the merge, so the notifier need not be checked again.
    for (QCoro::Task<>& search : searches)
        co_await std::move(search);
    if (merge->found.empty()) {
        if (merge->failure)
            std::rethrow_exception(merge->failure);
        co_return {};
    }
    QStringList normalizedKeywords;
    for (const QString& keyword : keywords)
        normalizedKeywords << normalizeDanmakuTitle(keyword);
    std::vector<std::pair<double, DanmakuSearchAnime>> ranked;
    for (DanmakuSearchAnime& anime : merge->found) {
        const QString title = normalizeDanmakuTitle(anime.animeTitle);
        // An anime counts by its best keyword: similarities of 0.2 and 0.9 give 0.9, so a poor
        // match on one keyword does not pull it down.
        double best = 0;
        for (const QString& keyword : normalizedKeywords)
            best = std::max(best, danmakuBigramSimilarity(title, keyword));
        ranked.emplace_back(best, std::move(anime));
    }
    // Highest similarity first; equal scores keep the order of arrival.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<DanmakuSearchAnime> result;
    result.reserve(ranked.size());
    for (auto& [similarity, anime] : ranked)
        result.push_back(std::move(anime));
    co_return result;
}

QCoro::Task<> DanmakuNotifier::bindEpisode(QString animeTitle, qint64 episodeId,
                                           QString episodeTitle, QString mediaRefId) {
    QPointer<DanmakuNotifier> self(this);
    const int generation = nextGeneration();
    change({.isLoading = true});
    const DanmakuMatchResult match{episodeId, animeTitle, episodeTitle};
    std::vector<DanmakuComment> all;
    try {
        QCoro::Task<std::vector<DanmakuServerRow>> reading = repository().getEnabledUsable();
        const std::vector<DanmakuServerRow> servers = co_await std::move(reading);
        if (!self)
            co_return;
        // Inside the loop just the notifier's life is checked, not the generation. A newer
        // operation therefore does not stop the remaining servers from getting their binding; it
        // only prevents publishing at the end.
        for (const DanmakuServerRow& server : servers) {
            // Stands outside the inner try, so a database failure ends the whole bind, while a
            // failed fetch skips one server. The cache is not read on this path: the comments are
            // fetched anew and then stored.
            QCoro::Task<> saving = db_.danmakuDao().upsertMatch(DanmakuMatchesCompanion::insert(
                mediaRefId + QLatin1Char(':') + server.id, mediaRefId, server.id, episodeId,
                Clock::instance().now().toLocal(), animeTitle, episodeTitle));
            co_await std::move(saving);
            if (!self)
                co_return;
            try {
                const std::shared_ptr<DanmakuApiClient> client = clientFor(server);
                QCoro::Task<std::vector<DanmakuComment>> fetching =
                    client->getComments(episodeId, server.id);
                std::vector<DanmakuComment> comments = co_await std::move(fetching);
                if (!self)
                    co_return;
                // Caching comes first because appendComments moves the comments away.
                QCoro::Task<> caching = writeCache(server.id, episodeId, comments);
                co_await std::move(caching);
                appendComments(all, std::move(comments));
            } catch (...) {
                // A server that cannot be reached adds nothing; its binding stays.
                bestEffort(FailureLevel::debug, kDanmakuNotifierTag,
                           QStringLiteral("Fetching a bound episode's comments"));
            }
            // Also covers the path through the handler, where an exception may have jumped over
            // the checks after the awaits.
            if (!self)
                co_return;
        }
    } catch (...) {
        // The exception may arrive after the notifier is gone, so self is tested before isCurrent
        // reads a member.
        if (self && isCurrent(generation))
            change({.isLoading = false});
        co_return;
    }
    // No await lies between the last check of self and this line, so the generation alone is
    // enough.
    if (!isCurrent(generation))
        co_return;
    QCoro::Task<std::vector<DanmakuComment>> sorting =
        runOn(danmakuParsing(), [all = std::move(all)]() mutable { return commentsByTime(std::move(all)); });
    std::vector<DanmakuComment> sorted = co_await std::move(sorting);
    if (!self || !isCurrent(generation))
        co_return;
    // The match is published together with its comments, so until now the state still showed the
    // previous episode.
    change({.comments = SharedList<DanmakuComment>(std::move(sorted)), .isLoading = false,
            .loadAttempted = true, .matchResult = match});
}

// The bindings are read before they are deleted because they name the server and episode of the
// cache entries to remove. Those entries are not tied to an item, so another item bound to the
// same episode must fetch its comments again. The lambda captures the database and not the
// notifier.
QCoro::Task<> DanmakuNotifier::deleteBindings(QString mediaRefId) {
    auto body = [&db = db_, mediaRefId](DbConnection& c) {
        DanmakuDao& dao = db.danmakuDao();
        for (const DanmakuMatchRow& binding : dao.getMatchesForMedia(c, mediaRefId))
            dao.deleteCacheByEpisode(c, binding.serverId, binding.episodeId);
        dao.deleteMatchesByMediaRef(c, mediaRefId);
    };
    QCoro::Task<> deleting = db_.run(std::move(body));
    co_await std::move(deleting);
}

// On success isLoading is still true, and the caller has to publish the final state. False covers
// both a failure and a newer operation, and in either case the caller must leave the state alone.
QCoro::Task<bool> DanmakuNotifier::unbindCurrent(QString mediaRefId) {
    QPointer<DanmakuNotifier> self(this);
    const int generation = nextGeneration();
    change({.isLoading = true});
    bool failed = false;
    try {
        QCoro::Task<> deleting = deleteBindings(mediaRefId);
        co_await std::move(deleting);
    } catch (...) {
        failed = true;
    }
    if (!self || !isCurrent(generation))
        co_return false;
    if (failed)
        change({.isLoading = false});
    co_return !failed;
}

QCoro::Task<> DanmakuNotifier::unbind(QString mediaRefId) {
    QPointer<DanmakuNotifier> self(this);
    QCoro::Task<bool> unbinding = unbindCurrent(mediaRefId);
    if (!co_await std::move(unbinding) || !self)
        co_return;
    // Ends the loading begun in unbindCurrent and empties the match, which is now gone from the
    // database as well.
    change({.comments = SharedList<DanmakuComment>{}, .isLoading = false, .loadAttempted = true,
            .clearMatch = true});
}

QCoro::Task<> DanmakuNotifier::researchAuto(QString mediaRefId, QVariantMap metadata,
                                            QString title) {
    QPointer<DanmakuNotifier> self(this);
    QCoro::Task<bool> unbinding = unbindCurrent(mediaRefId);
    if (!co_await std::move(unbinding) || !self)
        co_return;
    // Wipes the old comments and match, which loadDanmaku would keep while loading. It also sets
    // isLoading to false, but loadDanmaku runs up to its first co_await as soon as it is called
    // and sets it again. With the bindings deleted, that load goes through matching by metadata.
    clear();
    QCoro::Task<> loading = loadDanmaku(mediaRefId, metadata, title);
    co_await std::move(loading);
}

// Derives the keyword from the same facts a load would use, without touching the state or the
// generation.
QString DanmakuNotifier::defaultSearchKeyword(const QVariantMap& metadata,
                                              const QString& title) const {
    return defaultDanmakuSearchKeyword(DanmakuMediaFacts::fromMetadata(metadata), title);
}

} // namespace kestro
