/*
 * Holds the form's fields and drives two asynchronous actions on them, the playlist test and the
 * save, announcing changes through one shared signal. A test passes the fields to
 * probeM3u8Playlist and keeps the answer in result_, from which the info rows, group chips and
 * stream flag are computed on each read. sourceToSave combines the fields with the tested URL and
 * the stored config, and save hands that source to storeFormSource. Both coroutines copy alive_
 * before they wait and check the copy before they touch a member again.
 */
#include "presentation/pages/source_setup/m3u8_source_form_model.h"

#include "core/localization/texts.h"
#include "presentation/pages/source_setup/tested_source_save.h"

namespace kestro {

using namespace Qt::StringLiterals;

namespace {
// The automatic interval's value in the menu, which cannot carry "none".
constexpr qint64 kM3u8AutomaticRefresh = -1;
} // namespace

M3u8SourceFormModel::M3u8SourceFormModel(SourceManager& manager,
                                         std::optional<MediaSource> existing, QObject* parent)
    : QObject(parent), manager_(manager), existing_(std::move(existing)) {
    if (!existing_)
        return;
    const M3u8Config config = existing_->configByKind<M3u8Config>();
    // The config as it was opened, untouched by later edits; sourceToSave passes it to
    // buildM3u8Config beside the edited fields.
    stored_ = config;
    fields_.name = existing_->name;
    fields_.playlistUrl = config.playlistUrl;
    fields_.userAgent = config.userAgent.value_or(QString());
    fields_.headers = config.headers;
    fields_.refreshIntervalMinutes = config.refreshIntervalMinutes;
}

M3u8SourceFormModel::~M3u8SourceFormModel() {
    *alive_ = false;
}

void M3u8SourceFormModel::setPlaylistUrl(const QString& url) {
    // Writing the same text back must not throw away a finished test or disown a running one.
    if (url == fields_.playlistUrl)
        return;
    fields_.playlistUrl = url;
    // A running probe is not stopped, only disowned: with run 3 in flight this makes the counter
    // 4, and test() drops the answer when the two differ. It then returns without clearing
    // testing_, so that has to happen here.
    ++generation_;
    result_.reset();
    testing_ = false;
    emit changed();
}

void M3u8SourceFormModel::setName(const QString& name) {
    fields_.name = name;
    emit changed();
}

void M3u8SourceFormModel::setUserAgent(const QString& userAgent) {
    fields_.userAgent = userAgent;
    emit changed();
}

void M3u8SourceFormModel::setHeaders(std::optional<TextMap> headers) {
    // An empty map becomes none, so "no headers" has one form in the fields.
    if (headers && headers->isEmpty())
        headers.reset();
    fields_.headers = std::move(headers);
    emit changed();
}

void M3u8SourceFormModel::setRefreshIntervalMinutes(std::optional<qint64> minutes) {
    fields_.refreshIntervalMinutes = minutes;
    emit changed();
}

QString M3u8SourceFormModel::refreshLabel() const {
    return refreshIntervalLabel(fields_.refreshIntervalMinutes);
}

QString M3u8SourceFormModel::headersLabel() const {
    return headersButtonLabel(fields_.headers);
}

QVariantList M3u8SourceFormModel::headerRows() const {
    QVariantList rows;
    if (!fields_.headers)
        return rows;
    for (const auto& [name, value] : fields_.headers->entries())
        rows.append(QVariantMap{{u"name"_s, name}, {u"value"_s, value}});
    return rows;
}

QVariantList M3u8SourceFormModel::refreshEntries() const {
    QVariantList entries;
    // A choice without minutes is the automatic interval. Selection compares the optionals
    // themselves, so that row is marked only when the field holds none as well.
    for (const std::optional<qint64>& minutes : refreshIntervalChoices())
        entries.append(QVariantMap{{u"value"_s, minutes.value_or(kM3u8AutomaticRefresh)},
                                   {u"label"_s, refreshIntervalLabel(minutes)},
                                   {u"selected"_s, minutes == fields_.refreshIntervalMinutes}});
    return entries;
}

void M3u8SourceFormModel::pickRefreshInterval(const QVariant& value) {
    const qint64 minutes = value.toLongLong();
    // Turns -1 back into none, so the menu's own value never reaches the fields; 60 stays 60.
    setRefreshIntervalMinutes(minutes == kM3u8AutomaticRefresh ? std::nullopt
                                                           : std::optional<qint64>(minutes));
}

void M3u8SourceFormModel::keepHeaderRows(const QVariantList& rows) {
    std::vector<std::pair<QString, QString>> pairs;
    pairs.reserve(rows.size());
    for (const QVariant& row : rows) {
        // A missing key reads as an empty string, not an error, and headersFromRows then decides
        // which pairs count.
        const QVariantMap map = row.toMap();
        pairs.emplace_back(map.value(u"name"_s).toString(), map.value(u"value"_s).toString());
    }
    setHeaders(headersFromRows(pairs));
}

QVariantList M3u8SourceFormModel::infoRows() const {
    // A failed test and an HLS stream both leave playlist unset, so neither shows any rows.
    if (!result_ || !result_->playlist)
        return {};
    const M3u8PlaylistSummary& playlist = *result_->playlist;
    const auto row = [](const QString& label, const QString& value) {
        return QVariantMap{{u"label"_s, label}, {u"value"_s, value}};
    };
    QVariantList rows{row(trId("m3u8.channels"), QString::number(playlist.channelCount)),
                      row(trId("m3u8.groups"), QString::number(playlist.groups.size()))};
    if (playlist.name && !playlist.name->isEmpty())
        rows.append(row(trId("sources.form.name"), *playlist.name));
    return rows;
}

QStringList M3u8SourceFormModel::shownGroups() const {
    if (!result_ || !result_->playlist)
        return {};
    // mid() stops at the end of the list, so 4 groups give 4 chips and 13 give the first 10.
    return result_->playlist->groups.mid(0, kShownGroups);
}

QString M3u8SourceFormModel::moreGroupsText() const {
    if (!result_ || !result_->playlist)
        return {};
    const qsizetype groups = result_->playlist->groups.size();
    // Exactly 10 groups all have chips and need no line; 13 groups leave a count of 3.
    if (groups <= kShownGroups)
        return {};
    return trId("m3u8.moreGroups", {QString::number(groups - kShownGroups)});
}

bool M3u8SourceFormModel::playableStream() const {
    if (!result_ || !result_->detection)
        return false;
    const M3u8ContentType type = result_->detection->type;
    return type == M3u8ContentType::hlsMasterPlaylist || type == M3u8ContentType::hlsMediaPlaylist;
}

QString M3u8SourceFormModel::urlError() const {
    return m3u8UrlError(fields_.playlistUrl).value_or(QString());
}

QCoro::Task<> M3u8SourceFormModel::test() {
    if (m3u8UrlError(fields_.playlistUrl))
        co_return;
    // Each run takes its own number, so of two overlapping tests only the later one may write its
    // result.
    const int generation = ++generation_;
    // Taken before the wait, so it names the URL this run was started with.
    const QString url = fields_.playlistUrl.trimmed();
    testing_ = true;
    result_.reset();
    emit changed();
    // The copy keeps the flag readable after the model is destroyed, when alive_ itself no longer
    // exists.
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<M3u8ProbeResult> probing = probeM3u8Playlist(fields_);
    M3u8ProbeResult result = co_await std::move(probing);
    // Leaving the form, a URL edit or another test made this result stale.
    if (!*alive || generation != generation_)
        co_return;
    testing_ = false;
    // The name is checked after the wait, so one typed while the test ran is kept; only an empty
    // field takes the suggestion.
    if (result.succeeded && fields_.name.isEmpty() && result.suggestedName)
        fields_.name = *result.suggestedName;
    // Set together with result_, because sourceToSave pairs the detection with this URL.
    testedUrl_ = url;
    result_ = std::move(result);
    emit changed();
}

MediaSource M3u8SourceFormModel::sourceToSave() const {
    std::optional<M3u8TestedUrl> tested;
    // A failed test carries no detection and so counts as no test. Otherwise the URL goes along
    // with a flag that is true for both HLS kinds and false for a channel list.
    if (result_ && result_->detection) {
        const M3u8ContentType type = result_->detection->type;
        tested = M3u8TestedUrl{testedUrl_, type == M3u8ContentType::hlsMasterPlaylist ||
                                               type == M3u8ContentType::hlsMediaPlaylist};
    }
    const M3u8Config config = buildM3u8Config(fields_, tested, stored_);
    return formSource(existing_, MediaSource::m3u8(config, m3u8DisplayName(fields_)));
}

QCoro::Task<> M3u8SourceFormModel::save() {
    if (m3u8UrlError(fields_.playlistUrl))
        co_return;
    saving_ = true;
    emit changed();
    const std::shared_ptr<bool> alive = alive_;
    try {
        // Built inside the try, so an exception from building the source is reported like one from
        // storing it.
        const MediaSource source = sourceToSave();
        QCoro::Task<> storing = storeFormSource(manager_, existing_.has_value(), source);
        co_await std::move(storing);
    } catch (const std::exception& e) {
        // The model may be gone by the time the store fails, so the flag comes before any member
        // or signal. If it is still there, saving_ is cleared to let the user try again.
        if (!*alive)
            co_return;
        saving_ = false;
        emit changed();
        emit saveFailed(trId("common.error") + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!*alive)
        co_return;
    // Saving stays set: the host page closes the form.
    emit saved(existing_ ? trId("sources.form.updated") : trId("m3u8.added"));
}

} // namespace kestro
