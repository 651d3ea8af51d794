/*
 * Turns stored play history rows into the recent list and the continue-watching groups, and writes
 * playback progress back. A media ref id holds the source id and the item path, split at the first
 * colon; titles, group keys and watched state are computed from it, the stored media ref and the
 * source. Calls such as recordPlayback() change the database first and then run load(), which
 * rereads the rows and publishes the whole state. The notifier can be destroyed while a coroutine
 * is suspended, which is what the QPointer tests after a co_await are for.
 */
#include "domain/history/history_service.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <exception>
#include <set>

#include "core/formatting/file_extensions.h"
#include "core/formatting/formatters.h"
#include "core/logging/file_log_service.h"
#include "data/database/app_database.h"
#include "data/database/daos/history_dao.h"
#include "data/database/daos/media_ref_dao.h"
#include "data/models/source_type.h"
#include "domain/history/media_server_backdrop_url.h"
#include "domain/media/filename_parser.h"
#include "domain/media/unicode_blank.h"
#include "domain/playback/watch_rules.h"
#include "domain/sources/source_manager.h"
#include "domain/thumbnail/thumbnail_service.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"

namespace kestro {
namespace {

using std::chrono::milliseconds;

void logInfo(const QString& message) {
    FileLogService::instance().info(QString::fromLatin1(HistoryNotifier::kLogTag), message);
}

// Only the first colon splits, so a path may hold colons itself: "nas:/a:b.mkv" gives "nas" here
// and "/a:b.mkv" in itemPathOf(). An id without a colon comes back whole from both. Group keys
// also begin with the source id and a colon, so groupMembers() uses this on them too.
QString sourceIdOf(const QString& mediaRefId) {
    const qsizetype colon = mediaRefId.indexOf(u':');
    return colon < 0 ? mediaRefId : mediaRefId.left(colon);
}

QString itemPathOf(const QString& mediaRefId) {
    const qsizetype colon = mediaRefId.indexOf(u':');
    return colon < 0 ? mediaRefId : mediaRefId.mid(colon + 1);
}

// The path before its last "/"; empty for a path whose only "/" leads, none without one.
std::optional<QString> parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    return path.left(slash);
}

// The result is an object in every case, so callers can search it without a type check: a missing
// row, null metadata, broken JSON and JSON of another type, such as an array, all become an empty
// object. The false argument makes parse() return a discarded value instead of throwing.
nlohmann::ordered_json metadataOf(const std::optional<MediaRefRow>& ref) {
    if (!ref || !ref->metadata)
        return nlohmann::ordered_json::object();
    nlohmann::ordered_json parsed =
        nlohmann::ordered_json::parse(ref->metadata->toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return nlohmann::ordered_json::object();
    return parsed;
}

// A metadata value as text: strings as they are, anything else as its JSON form.
QString jsonText(const nlohmann::ordered_json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// A key stored as JSON null counts as absent. titleOf() needs this test before it indexes the
// const object, because nlohmann's const operator[] must not be given a missing key.
bool hasValue(const nlohmann::ordered_json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && !found->is_null();
}

// Items with equal keys collapse into one continue-watching entry, and a key equal to the media
// ref id means that the item stands alone. Server items group by series id, others by folder:
// "/Show/Season 1/e1.mkv" in source "nas" has the parent "/Show/Season 1", which gives
// "nas:dir:/Show" if the parser takes "Season 1" for a season folder. A file with an empty or
// absent parent stays alone.
QString groupKeyOf(const QString& mediaRefId, const QString& sourceId, bool isMediaServer,
                   const std::optional<QString>& seriesId, const std::optional<QString>& parent) {
    if (isMediaServer) {
        if (seriesId && !seriesId->isEmpty())
            return sourceId + QStringLiteral(":series:") + *seriesId;
        return mediaRefId;
    }
    if (!parent || parent->isEmpty())
        return mediaRefId;
    QString folder = *parent;
    // Seasons of a show share the show's group.
    if (FilenameParser::isSeasonFolder(folder.section(u'/', -1))) {
        const qsizetype slash = folder.lastIndexOf(u'/');
        // A season folder at the top has no show folder above it: in "/Season 1" the slash is at 0
        // and cutting there would leave an empty folder, so the season folder itself is kept.
        if (slash > 0)
            folder = folder.left(slash);
    }
    return sourceId + QStringLiteral(":dir:") + folder;
}

// Matches a whole name such as "Show - s1e2 - Pilot": the show in group 1, the digits in 2 and 3,
// the optional episode name in 4. Because of the anchors, "Show - S01E02 1080p" does not match.
// Both statics are built once, on the first call.
const QRegularExpression& episodeNamePattern() {
    static const QString blank = u'[' + unicodeBlankClassMembers() + u']';
    static const QRegularExpression pattern(
        QStringLiteral("^(.+?)%1*-%1*S(\\d+)E(\\d+)(?:%1*-%1*(.+))?$").arg(blank),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

struct TitleLines {
    QString title;
    std::optional<QString> subtitle;
};

// Tries the metadata first, then the name pattern, then settles for the bare name. Season 1 and
// episode 2 from metadata are padded to "Show S01E02", while digits from a name stay as written,
// so "Show - S1E2" gives "Show S1E2". Without an episode name the subtitle is the parent path,
// which may be absent.
TitleLines titleOf(const nlohmann::ordered_json& metadata, const std::optional<QString>& parent,
                   const QString& name) {
    if (hasValue(metadata, "seriesName") && hasValue(metadata, "seasonNumber") &&
        hasValue(metadata, "episodeNumber")) {
        const QString title = jsonText(metadata["seriesName"]) + QStringLiteral(" S") +
                              jsonText(metadata["seasonNumber"]).rightJustified(2, u'0') + u'E' +
                              jsonText(metadata["episodeNumber"]).rightJustified(2, u'0');
        if (hasValue(metadata, "episodeName"))
            return {title, jsonText(metadata["episodeName"])};
        return {title, parent};
    }
    const QString stripped = FileExtensions::stripVideoExtension(name);
    const QRegularExpressionMatch match = episodeNamePattern().match(stripped);
    if (!match.hasMatch())
        return {stripped, parent};
    const QString title = trimUnicodeBlanks(match.captured(1)).toString() + QStringLiteral(" S") +
                          match.captured(2) + u'E' + match.captured(3);
    if (match.hasCaptured(4))
        return {title, trimUnicodeBlanks(match.captured(4)).toString()};
    return {title, parent};
}

// Lists each source once, in order of first appearance, so the source lookup is not asked for the
// same id twice.
std::vector<QString> sourceIdsOf(const std::vector<PlayHistoryRow>& rows) {
    std::vector<QString> ids;
    QSet<QString> seen;
    for (const PlayHistoryRow& row : rows) {
        const QString id = sourceIdOf(row.mediaRefId);
        if (!seen.contains(id)) {
            seen.insert(id);
            ids.push_back(id);
        }
    }
    return ids;
}

QStringList refIdsOf(const std::vector<PlayHistoryRow>& rows) {
    QStringList ids;
    ids.reserve(qsizetype(rows.size()));
    for (const PlayHistoryRow& row : rows)
        ids << row.mediaRefId;
    return ids;
}

// Keeps a missing reference distinct from an empty one; toHistoryItem() falls back to the file
// name only when there is none.
std::optional<MediaRefRow> refIn(const QHash<QString, MediaRefRow>& refs, const QString& id) {
    const auto found = refs.constFind(id);
    if (found == refs.constEnd())
        return std::nullopt;
    return *found;
}

// Callers make sure the duration is positive first, since zero would make the quotient infinite or
// NaN.
bool reachesFinish(milliseconds position, milliseconds duration) {
    return isWatched(double(position.count()) / double(duration.count()));
}

} // namespace

double HistoryItem::progress() const {
    // A zero duration reads as no progress instead of a division by zero; 30 of 120 minutes gives
    // 0.25.
    if (duration.count() == 0)
        return 0;
    return double(position.count()) / double(duration.count());
}

milliseconds HistoryItem::remaining() const {
    return duration - position;
}

QString HistoryItem::formattedRemainingLocalized(AppLocale tables) const {
    return Formatters::formatRemainingLong(remaining(), tables);
}

// Works only from the row and the lookups passed in, without database access, so load(), itemOf()
// and groupMembers() all derive the group key by the same rules. An item whose source is missing
// from the hash counts as not coming from a media server and is grouped by folder.
HistoryItem HistoryNotifier::toHistoryItem(const PlayHistoryRow& row,
                                           const std::optional<MediaRefRow>& ref,
                                           const QHash<QString, MediaSource>& sources) {
    const QString sourceId = sourceIdOf(row.mediaRefId);
    const QString itemPath = itemPathOf(row.mediaRefId);
    const QString fileName = itemPath.section(u'/', -1);
    const std::optional<QString> parent = parentOf(itemPath);

    const auto source = sources.constFind(sourceId);
    const bool known = source != sources.constEnd();
    const bool isMediaServer =
        known && sourceTypeCategory(source->type) == SourceCategory::mediaServer;

    const nlohmann::ordered_json metadata = metadataOf(ref);
    std::optional<QString> seriesId;
    // Only a string is taken as the series id; with any other value a server item forms a group of
    // its own.
    if (const auto found = metadata.find("seriesId"); found != metadata.end() && found->is_string())
        seriesId = QString::fromStdString(found->get<std::string>());

    HistoryItem item;
    item.mediaRefId = row.mediaRefId;
    item.groupKey = groupKeyOf(row.mediaRefId, sourceId, isMediaServer, seriesId, parent);
    const TitleLines lines = titleOf(metadata, parent, ref ? ref->title : fileName);
    item.title = lines.title;
    item.subtitle = lines.subtitle;
    if (ref) {
        item.heroThumbnail = ref->heroThumbnail;
        item.thumbnail = ref->thumbnail;
    }
    // isMediaServer implies that the source was found, so the iterator may be dereferenced here.
    if (isMediaServer)
        item.backdropUrl = mediaServerBackdropUrl(*source, itemPath, seriesId);
    item.isMediaServer = isMediaServer;
    item.position = milliseconds(row.positionMs);
    item.duration = milliseconds(row.totalMs);
    item.finished = row.finished;
    // Watched is wider than the stored finished flag: a row without the flag still counts once its
    // position ratio satisfies isWatched(). A total of zero leaves the flag alone to decide.
    item.watched = row.finished ||
                   (row.totalMs > 0 && isWatched(double(row.positionMs) / double(row.totalMs)));
    item.lastPlayed = row.lastPlayed;
    return item;
}

// The first qualifying item of a group represents it, so the order of the input decides both which
// item is shown and how the groups are ranked.
std::vector<HistoryItem> HistoryNotifier::collapseGroups(const std::vector<HistoryItem>& items) {
    std::vector<HistoryItem> groups;
    QSet<QString> taken;
    for (const HistoryItem& item : items) {
        if (groups.size() >= std::size_t(kContinueWatchingLimit))
            break;
        // A watched item drops out unless it is a server item grouped under a series, which keeps
        // the series listed. A dropped item does not claim its key: if a local folder has e2
        // watched, followed by e1 unwatched, e2 is passed over and e1 becomes the entry.
        const bool qualifies =
            !item.watched || (item.isMediaServer && item.groupKey != item.mediaRefId);
        if (!qualifies || taken.contains(item.groupKey))
            continue;
        taken.insert(item.groupKey);
        groups.push_back(item);
    }
    return groups;
}

HistoryNotifier::HistoryNotifier(AppDatabase& db, ThumbnailService& thumbnails,
                                 SourceManager& sources, QObject* parent)
    : Notifier<HistoryState>(HistoryState{}, parent), db_(db), thumbnails_(thumbnails),
      sources_(sources) {
    // A constructor cannot co_await, so the first load is handed to spawn(); the state starts
    // empty and the lists arrive when load() publishes them.
    spawn(load(), QString::fromLatin1(kLogTag));
}

// load() publishes through here, so a reload that is still running when the notifier is disposed
// changes nothing.
void HistoryNotifier::update(HistoryState next) {
    if (!disposed_)
        publish(std::move(next));
}

QCoro::Task<> HistoryNotifier::refresh() {
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

// Reads the rows first, because the reference and source lookups take their ids from them. A
// std::exception from the reads does not reach the caller but ends up as text in the state, so
// awaiting refresh() does not tell whether the reload succeeded.
QCoro::Task<> HistoryNotifier::load() {
    // The pointer lives in the coroutine frame, not in the notifier, so it can still be tested
    // after the notifier is gone; it is null from then on.
    QPointer<HistoryNotifier> alive(this);
    if (disposed_)
        co_return;
    // The previous lists stay in the state while the new ones are read, and an earlier error is
    // cleared.
    update({state().recentHistory, state().continueWatching, true, std::nullopt});
    try {
        QCoro::Task<HistoryDao::Rows> reading =
            db_.historyDao().getRecentForContinueWatching(kLoadedRows);
        const HistoryDao::Rows rows = co_await std::move(reading);
        if (!alive)
            co_return;
        QCoro::Task<QHash<QString, MediaRefRow>> refsReading =
            db_.mediaRefDao().getMediaRefsByIds(refIdsOf(rows));
        const QHash<QString, MediaRefRow> refs = co_await std::move(refsReading);
        if (!alive)
            co_return;
        QCoro::Task<QHash<QString, MediaSource>> sourcesReading =
            sources_.getSourcesByIds(sourceIdsOf(rows));
        const QHash<QString, MediaSource> sources = co_await std::move(sourcesReading);
        // alive has to be tested first: disposed_ is a member and must not be read once the object
        // is destroyed.
        if (!alive || disposed_)
            co_return;
        std::vector<HistoryItem> items;
        items.reserve(rows.size());
        for (const PlayHistoryRow& row : rows)
            items.push_back(toHistoryItem(row, refIn(refs, row.mediaRefId), sources));
        // The recent list is a prefix of the loaded rows, while grouping sees all of them, so a
        // continue-watching entry can come from a row beyond the recent limit.
        std::vector<HistoryItem> recent(
            items.begin(), items.begin() + std::min<std::size_t>(items.size(), kRecentLimit));
        update({std::move(recent), collapseGroups(items), false, std::nullopt});
    } catch (const std::exception& e) {
        if (alive && !disposed_)
            update({state().recentHistory, state().continueWatching, false,
                    QString::fromUtf8(e.what())});
    }
}

// Takes the playback by value, so the coroutine frame owns it across suspensions. The history row
// is written first, then the reference, and load() runs last so that it sees both. A zero duration
// is recorded as unfinished.
QCoro::Task<> HistoryNotifier::recordPlayback(HistoryPlayback playback) {
    QPointer<HistoryNotifier> alive(this);
    const QString id = MediaRefDao::idFor(playback.sourceId, playback.path);
    const bool finished =
        playback.duration.count() >= 1 && reachesFinish(playback.position, playback.duration);
    logInfo(QStringLiteral("recordPlayback: mediaRefId=") + id + QStringLiteral(", pos=") +
            QString::number(playback.position.count()) + QStringLiteral("ms"));
    QCoro::Task<> upserting = db_.historyDao().upsertHistoryWithOrigin(
        id, playback.position.count(), playback.duration.count(), finished, Clock::instance().now(),
        playback.origin);
    co_await std::move(upserting);
    logInfo(QStringLiteral("recordPlayback: upsertHistory completed"));
    if (!alive)
        co_return;
    QCoro::Task<> saving = saveMediaRefIfNeeded(std::move(playback.metadata), playback.path,
                                                playback.sourceId, playback.title);
    co_await std::move(saving);
    if (!alive)
        co_return;
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

QCoro::Task<> HistoryNotifier::updatePosition(HistoryPlayback playback) {
    QPointer<HistoryNotifier> alive(this);
    const QString id = MediaRefDao::idFor(playback.sourceId, playback.path);
    QCoro::Task<std::optional<PlayHistoryRow>> reading =
        db_.historyDao().getHistoryByMediaRefId(id);
    // Read before the write, so that existing->finished tells the state before this update; the
    // finish step below depends on it.
    const std::optional<PlayHistoryRow> existing = co_await std::move(reading);
    if (!alive)
        co_return;
    if (!existing) {
        logInfo(QStringLiteral("updatePosition: no existing entry, calling recordPlayback"));
        QCoro::Task<> recording = recordPlayback(std::move(playback));
        co_await std::move(recording);
        co_return;
    }
    logInfo(QStringLiteral("updatePosition: updating existing entry, mediaRefId=") + id +
            QStringLiteral(", pos=") + QString::number(playback.position.count()) +
            QStringLiteral("ms"));
    QCoro::Task<qint64> updating = db_.historyDao().updatePosition(
        id, playback.position.count(), playback.duration.count(), playback.origin);
    co_await std::move(updating);
    if (!alive)
        co_return;
    // This has to come before itemOf() below: the group key of a server item is built from the
    // seriesId in the stored metadata, and without it an episode would look like a standalone
    // item.
    QCoro::Task<> saving = saveMediaRefIfNeeded(std::move(playback.metadata), playback.path,
                                                playback.sourceId, playback.title);
    co_await std::move(saving);
    if (!alive)
        co_return;
    // Without a duration there is no ratio, so the finished flag stays as it was. Otherwise it
    // follows the position both ways: replaying a finished item from the start clears it.
    if (playback.duration.count() > 0) {
        if (reachesFinish(playback.position, playback.duration)) {
            QCoro::Task<qint64> marking = db_.historyDao().markAsFinished(id);
            co_await std::move(marking);
            if (!alive)
                co_return;
            // Only the change from unfinished to finished gets here, so later updates near the end
            // do not repeat the lookup and the deletion.
            if (!existing->finished) {
                // A finished movie leaves the spotlight; a series or folder keeps its image.
                QCoro::Task<std::optional<HistoryItem>> looking = itemOf(id);
                const std::optional<HistoryItem> item = co_await std::move(looking);
                if (!alive)
                    co_return;
                // A row that has vanished in the meantime is treated like a standalone item.
                if (!item || item->groupKey == item->mediaRefId) {
                    QCoro::Task<> deleting = thumbnails_.deleteHeroScreenshot(id);
                    co_await std::move(deleting);
                    if (!alive)
                        co_return;
                }
            }
        } else {
            QCoro::Task<qint64> unmarking = db_.historyDao().markAsUnfinished(id);
            co_await std::move(unmarking);
            if (!alive)
                co_return;
        }
    }
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

// Normally keeps a stored reference that has a title. It is overwritten in two cases: the stored
// title is digits only, such as "1234", or the new metadata brings a seriesId that the stored
// metadata lacks, which lets a server item join its series group. A reference that is absent or
// has an empty title is written.
QCoro::Task<> HistoryNotifier::saveMediaRefIfNeeded(std::optional<nlohmann::ordered_json> metadata,
                                                    QString path, QString sourceId, QString title) {
    // An untitled playback leaves the stored reference as it is.
    if (title.isEmpty())
        co_return;
    const QString id = MediaRefDao::idFor(sourceId, path);
    QCoro::Task<std::optional<MediaRefRow>> reading = db_.mediaRefDao().getMediaRefById(id);
    const std::optional<MediaRefRow> stored = co_await std::move(reading);
    std::optional<QString> json;
    if (metadata && metadata->is_object() && !metadata->empty())
        json = QString::fromStdString(metadata->dump());
    if (stored && !stored->title.isEmpty()) {
        static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
        const bool numericTitle = digitsOnly.match(stored->title).hasMatch();
        // json is set only when metadata holds a non-empty object, so testing it first guards the
        // dereference.
        const bool bringsSeries =
            json && hasValue(*metadata, "seriesId") && !hasValue(metadataOf(stored), "seriesId");
        if (!numericTitle && !bringsSeries)
            co_return;
    }
    MediaRefsCompanion row =
        MediaRefsCompanion::insert(id, sourceId, path, title, Clock::instance().now());
    if (json)
        row.metadata = *json;
    QCoro::Task<> upserting = db_.mediaRefDao().upsertMediaRef(std::move(row));
    co_await std::move(upserting);
}

// Gathers for one id what load() gathers in bulk. If the source is not found the hash stays empty,
// and the item is built as a non-server one.
QCoro::Task<std::optional<HistoryItem>> HistoryNotifier::itemOf(QString mediaRefId) {
    QPointer<HistoryNotifier> alive(this);
    QCoro::Task<std::optional<PlayHistoryRow>> reading =
        db_.historyDao().getHistoryByMediaRefId(mediaRefId);
    const std::optional<PlayHistoryRow> row = co_await std::move(reading);
    if (!row || !alive)
        co_return std::nullopt;
    QCoro::Task<std::optional<MediaRefRow>> refReading =
        db_.mediaRefDao().getMediaRefById(mediaRefId);
    const std::optional<MediaRefRow> ref = co_await std::move(refReading);
    if (!alive)
        co_return std::nullopt;
    QCoro::Task<std::optional<MediaSource>> sourceReading =
        sources_.getSource(sourceIdOf(mediaRefId));
    const std::optional<MediaSource> source = co_await std::move(sourceReading);
    QHash<QString, MediaSource> sources;
    if (source)
        sources.insert(source->id, *source);
    co_return toHistoryItem(*row, ref, sources);
}

QCoro::Task<std::optional<HistoryItem>> HistoryNotifier::getHistoryItem(QString sourceId,
                                                                        QString path) {
    const QString id = MediaRefDao::idFor(sourceId, path);
    logInfo(QStringLiteral("getHistoryItem query: mediaRefId=") + id);
    QCoro::Task<std::optional<PlayHistoryRow>> reading =
        db_.historyDao().getHistoryByMediaRefId(id);
    const std::optional<PlayHistoryRow> row = co_await std::move(reading);
    if (!row) {
        logInfo(QStringLiteral("getHistoryItem: NOT FOUND in DB"));
        co_return std::nullopt;
    }
    logInfo(QStringLiteral("getHistoryItem: FOUND pos=") + QString::number(row->positionMs) +
            QStringLiteral("ms, finished=") +
            (row->finished ? QStringLiteral("true") : QStringLiteral("false")));
    // itemOf() reads the row again, so the answer can still be empty if the row is deleted in
    // between.
    QCoro::Task<std::optional<HistoryItem>> building = itemOf(id);
    co_return co_await std::move(building);
}

// Owns the write task and waits for it before load(), so the reload reads the changed table. If
// the write throws, the exception goes on to the caller and there is no reload.
QCoro::Task<> HistoryNotifier::reloadAfter(QCoro::Task<qint64> write) {
    QPointer<HistoryNotifier> alive(this);
    co_await std::move(write);
    if (!alive)
        co_return;
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

QCoro::Task<> HistoryNotifier::markAsFinished(HistoryItemKey item) {
    QCoro::Task<> marking =
        reloadAfter(db_.historyDao().markAsFinished(MediaRefDao::idFor(item.sourceId, item.path)));
    co_await std::move(marking);
}

QCoro::Task<> HistoryNotifier::clearResumePosition(HistoryItemKey item) {
    QCoro::Task<> clearing =
        reloadAfter(db_.historyDao().clearPosition(MediaRefDao::idFor(item.sourceId, item.path)));
    co_await std::move(clearing);
}

// Rows are matched by computing their keys, in two passes: a cheap test on the id narrows the
// rows, then toHistoryItem() gives the exact key. It starts from getAllHistories() rather than the
// limited set load() uses, so members outside that set are found too.
QCoro::Task<QStringList> HistoryNotifier::groupMembers(QString groupKey) {
    QCoro::Task<HistoryDao::Rows> reading = db_.historyDao().getAllHistories();
    const HistoryDao::Rows all = co_await std::move(reading);
    HistoryDao::Rows candidates;
    const QString sourceId = sourceIdOf(groupKey);
    const QString sourcePrefix = sourceId + u':';
    const bool seriesKey = groupKey.startsWith(sourceId + QStringLiteral(":series:"));
    const QString dirPrefix = sourceId + QStringLiteral(":dir:");
    const QString folder =
        groupKey.startsWith(dirPrefix) ? groupKey.mid(dirPrefix.size()) : QString();
    for (const PlayHistoryRow& row : all) {
        const QString& id = row.mediaRefId;
        // For "nas:dir:/Show" the id must start with "nas:/Show/"; the closing slash keeps
        // "/Show2" out. An id does not reveal its series, so a series key admits every row of the
        // source. The equality test covers an item that stands alone.
        if (id == groupKey || (seriesKey && id.startsWith(sourcePrefix)) ||
            (!folder.isEmpty() && id.startsWith(sourcePrefix + folder + u'/')))
            candidates.push_back(row);
    }
    if (candidates.empty())
        co_return QStringList{};
    QCoro::Task<QHash<QString, MediaRefRow>> refsReading =
        db_.mediaRefDao().getMediaRefsByIds(refIdsOf(candidates));
    const QHash<QString, MediaRefRow> refs = co_await std::move(refsReading);
    QCoro::Task<QHash<QString, MediaSource>> sourcesReading =
        sources_.getSourcesByIds(sourceIdsOf(candidates));
    const QHash<QString, MediaSource> sources = co_await std::move(sourcesReading);
    QStringList members;
    for (const PlayHistoryRow& row : candidates) {
        // The prefix lets in too much: "nas:/Show/Extras/x.mkv" passes for "/Show", but unless
        // "Extras" counts as a season folder its own key is "nas:dir:/Show/Extras", and it is left
        // out here.
        if (toHistoryItem(row, refIn(refs, row.mediaRefId), sources).groupKey == groupKey)
            members << row.mediaRefId;
    }
    co_return members;
}

QCoro::Task<> HistoryNotifier::removeGroupFromContinueWatching(QString groupKey) {
    QPointer<HistoryNotifier> alive(this);
    QCoro::Task<QStringList> finding = groupMembers(groupKey);
    const QStringList members = co_await std::move(finding);
    if (members.isEmpty() || !alive)
        co_return;
    // The images go before the rows. If this throws, the rows are still there, so groupMembers()
    // can find the same group on another try.
    QCoro::Task<> deleting = thumbnails_.deleteHeroScreenshots(members);
    co_await std::move(deleting);
    if (!alive)
        co_return;
    QCoro::Task<> removing = reloadAfter(db_.historyDao().deleteHistoryByRefIds(members));
    co_await std::move(removing);
}

// Removes one item by its id, whatever group it is in; other rows of the group stay and can
// represent it after the reload.
QCoro::Task<> HistoryNotifier::clearHistoryItem(QString mediaRefId) {
    QPointer<HistoryNotifier> alive(this);
    QCoro::Task<> deleting = thumbnails_.deleteHeroScreenshot(mediaRefId);
    co_await std::move(deleting);
    if (!alive)
        co_return;
    QCoro::Task<> removing = reloadAfter(db_.historyDao().deleteHistory(mediaRefId));
    co_await std::move(removing);
}

// Goes through reloadAfter(), so the published lists are read again once the table has been
// cleared.
QCoro::Task<> HistoryNotifier::clearAllHistory() {
    QCoro::Task<> clearing = reloadAfter(db_.historyDao().clearAllHistory());
    co_await std::move(clearing);
}

} // namespace kestro
