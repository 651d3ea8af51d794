/*
 * Reads libmpv's track list into MpvTrackEntry values and compares subtitle codecs and languages.
 * readMpvTrackList gets the player's channel, and readMpvTrackListFrom reads the whole list as
 * JSON, turning to readPerField only when that text is not a JSON array. Entries without a usable
 * id or type are left out on both ways, and failures end as an empty list. The codec functions
 * accept the differing names that one subtitle format goes by, so that tracks described by
 * different sources can be matched.
 */
#include "domain/engine/mpv_track_list.h"

#include <QHash>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/formatting/bool_text.h"
#include "domain/engine/mpv_channel.h"
#include "domain/media/language_codes.h"
#include "player/native/native_player.h"
#include "player/player.h"

namespace kestro {

namespace {

using Json = nlohmann::ordered_json;

// Absent and empty stay distinguishable in the text: an absent value prints as null, an empty one
// as nothing.
QString optionalText(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("null");
}

QString optionalNumber(const std::optional<qint64>& value) {
    return value ? QString::number(*value) : QStringLiteral("null");
}

// An integer, or a real number without a fraction.
std::optional<qint64> integralOf(const Json& value) {
    if (value.is_number_integer()) {
        // An unsigned JSON number may exceed the signed range. Converting it unchecked would give
        // another number, so it counts as absent.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return value.get<qint64>();
    }
    // 3.0 gives 3, while 3.5 gives nothing. The range test must come before the cast, because
    // casting a double that does not fit is undefined behaviour.
    if (value.is_number_float()) {
        const double real = value.get<double>();
        // 2^63 itself does not fit; every double below it that has no fraction does.
        if (!std::isfinite(real) || std::trunc(real) != real || real < -9.223372036854775808e18 ||
            real >= 9.223372036854775808e18)
            return std::nullopt;
        return static_cast<qint64>(real);
    }
    return std::nullopt;
}

std::optional<qint64> integralField(const Json& element, const char* key) {
    const auto found = element.find(key);
    return found == element.end() ? std::nullopt : integralOf(*found);
}

// An empty string counts as absent, as nonEmpty does for the per-field read, so that both ways
// give the same kind of entry.
std::optional<QString> textField(const Json& element, const char* key) {
    const auto found = element.find(key);
    if (found == element.end() || !found->is_string())
        return std::nullopt;
    QString text = QString::fromStdString(found->get<std::string>());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Only a JSON true sets the flag; a missing key, a number or the string "yes" gives false.
bool flagField(const Json& element, const char* key) {
    const auto found = element.find(key);
    return found != element.end() && found->is_boolean() && found->get<bool>();
}

std::optional<qint64> parseIntegerText(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<QString> nonEmpty(QString text) {
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Read singly, a flag arrives as text, which libmpv writes as "yes" or "no".
bool flagText(const QString& text) {
    return text == QLatin1String("yes") || text == QLatin1String("true");
}

QCoro::Task<QString> readTrimmed(MpvChannel* channel, QString name) {
    QCoro::Task<QString> read = channel->readOrEmpty(std::move(name));
    const QString text = co_await std::move(read);
    co_return text.trimmed();
}

// Makes one channel read per field, in sequence, which is why it serves only as the second choice.
// A count that is missing, not a number or not positive gives an empty list.
QCoro::Task<std::vector<MpvTrackEntry>> readPerField(MpvChannel* channel) {
    const QString countText = co_await readTrimmed(channel, QStringLiteral("track-list/count"));
    const std::optional<qint64> count = parseIntegerText(countText);
    std::vector<MpvTrackEntry> tracks;
    if (!count || *count <= 0)
        co_return tracks;
    for (qint64 i = 0; i < *count; ++i) {
        const QString prefix = QStringLiteral("track-list/%1/").arg(i);
        const std::optional<qint64> id =
            parseIntegerText(co_await readTrimmed(channel, prefix + QStringLiteral("id")));
        const QString type = co_await readTrimmed(channel, prefix + QStringLiteral("type"));
        // An empty type or an id that is no number means the entry could not be read; the loop
        // goes on with the next index, so the result can be shorter than the count.
        if (!id || type.isEmpty())
            continue;
        MpvTrackEntry entry;
        entry.id = *id;
        entry.type = type;
        // Only subtitle tracks get their details here. Other tracks keep the defaults after id and
        // type, so a caller cannot rely on an audio track's lang or selected flag, which the JSON
        // way does fill in.
        if (type == QLatin1String("sub")) {
            entry.srcId =
                parseIntegerText(co_await readTrimmed(channel, prefix + QStringLiteral("src-id")));
            entry.ffIndex = parseIntegerText(
                co_await readTrimmed(channel, prefix + QStringLiteral("ff-index")));
            entry.externalFilename = nonEmpty(
                co_await readTrimmed(channel, prefix + QStringLiteral("external-filename")));
            entry.codec = nonEmpty(co_await readTrimmed(channel, prefix + QStringLiteral("codec")));
            entry.lang = nonEmpty(co_await readTrimmed(channel, prefix + QStringLiteral("lang")));
            entry.title = nonEmpty(co_await readTrimmed(channel, prefix + QStringLiteral("title")));
            entry.external =
                flagText(co_await readTrimmed(channel, prefix + QStringLiteral("external")));
            entry.isDefault =
                flagText(co_await readTrimmed(channel, prefix + QStringLiteral("default")));
            entry.forced =
                flagText(co_await readTrimmed(channel, prefix + QStringLiteral("forced")));
            entry.selected =
                flagText(co_await readTrimmed(channel, prefix + QStringLiteral("selected")));
        }
        tracks.push_back(std::move(entry));
    }
    co_return tracks;
}

// Maps the names of one format to a single spelling, for example "S_HDMV/PGS" and "sup" to "pgs".
// A name outside the table comes back trimmed and in lower case, and an absent codec comes back
// empty.
QString canonicalCodec(const std::optional<QString>& codec) {
    const QString c = codec ? codec->trimmed().toLower() : QString();
    if (c == u"pgssub" || c == u"hdmv_pgs_subtitle" || c == u"pgs" || c == u"sup" ||
        c == u"s_hdmv/pgs")
        return QStringLiteral("pgs");
    if (c == u"dvdsub" || c == u"dvd_subtitle" || c == u"vobsub")
        return QStringLiteral("dvdsub");
    if (c == u"dvbsub" || c == u"dvb_subtitle")
        return QStringLiteral("dvbsub");
    if (c == u"subrip" || c == u"srt")
        return QStringLiteral("subrip");
    if (c == u"ass" || c == u"ssa")
        return QStringLiteral("ass");
    if (c == u"webvtt" || c == u"vtt")
        return QStringLiteral("webvtt");
    if (c == u"mov_text" || c == u"tx3g")
        return QStringLiteral("mov_text");
    return c;
}

} // namespace

QString MpvTrackEntry::toString() const {
    return QStringLiteral("MpvTrackEntry(%1#%2 src=%3 ff=%4 codec=%5 lang=%6 ext=%7 sel=%8)")
        .arg(type, QString::number(id), optionalNumber(srcId), optionalNumber(ffIndex),
             optionalText(codec), optionalText(lang), boolText(external), boolText(selected));
}

// Entries that compare equal must hash alike, so a field may be mixed in only if equality looks at
// it too.
size_t qHash(const MpvTrackEntry& e, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, e.id);
    seed = combine(seed, e.type);
    seed = combine(seed, e.srcId.value_or(-1));
    // Mixing in the presence keeps an absent number apart from a real -1, which value_or alone
    // would merge.
    seed = combine(seed, e.srcId.has_value());
    seed = combine(seed, e.ffIndex.value_or(-1));
    seed = combine(seed, e.ffIndex.has_value());
    seed = combine(seed, e.external);
    for (const std::optional<QString>* text : {&e.externalFilename, &e.codec, &e.lang, &e.title}) {
        seed = combine(seed, text->has_value());
        seed = combine(seed, text->value_or(QString()));
    }
    seed = combine(seed, e.isDefault);
    seed = combine(seed, e.forced);
    seed = combine(seed, e.selected);
    return seed;
}

// Nothing means the text was no list at all, while an empty vector means a list without usable
// tracks. The difference matters to readMpvTrackListFrom: "[]" is accepted as the answer and
// causes no per-field read.
std::optional<std::vector<MpvTrackEntry>> tryParseMpvTrackList(const QString& json) {
    if (json.trimmed().isEmpty())
        return std::nullopt;
    const Json document = Json::parse(json.toStdString(), nullptr, false);
    if (document.is_discarded() || !document.is_array())
        return std::nullopt;
    std::vector<MpvTrackEntry> tracks;
    for (const Json& element : document) {
        if (!element.is_object())
            continue;
        const std::optional<qint64> id = integralField(element, "id");
        const auto type = element.find("type");
        // A wrong id or type drops just this element. A bad optional field, by contrast, is left
        // absent or false and the track is kept.
        if (!id || type == element.end() || !type->is_string())
            continue;
        MpvTrackEntry entry;
        entry.id = *id;
        entry.type = QString::fromStdString(type->get<std::string>());
        entry.srcId = integralField(element, "src-id");
        entry.ffIndex = integralField(element, "ff-index");
        entry.external = flagField(element, "external");
        entry.externalFilename = textField(element, "external-filename");
        entry.codec = textField(element, "codec");
        entry.lang = textField(element, "lang");
        entry.title = textField(element, "title");
        entry.isDefault = flagField(element, "default");
        entry.forced = flagField(element, "forced");
        entry.selected = flagField(element, "selected");
        tracks.push_back(std::move(entry));
    }
    return tracks;
}

std::vector<MpvTrackEntry> parseMpvTrackList(const QString& json) {
    // For callers that need no distinction between unreadable text and an empty list.
    return tryParseMpvTrackList(json).value_or(std::vector<MpvTrackEntry>{});
}

QCoro::Task<std::vector<MpvTrackEntry>> readMpvTrackListFrom(MpvChannel* channel) {
    try {
        QCoro::Task<QString> whole = channel->readOrEmpty(QStringLiteral("track-list"));
        const QString json = co_await std::move(whole);
        if (std::optional<std::vector<MpvTrackEntry>> parsed = tryParseMpvTrackList(json))
            co_return std::move(*parsed);
        // Awaited inside the try, so an exception from a single field read discards the tracks
        // gathered so far and gives an empty list.
        std::vector<MpvTrackEntry> tracks = co_await readPerField(channel);
        co_return tracks;
    } catch (...) {
        co_return std::vector<MpvTrackEntry>{};
    }
}

QCoro::Task<std::vector<MpvTrackEntry>> readMpvTrackList(velune::Player* player) {
    // MpvChannel::of throws for a player that is not native; the test answers that case before a
    // channel is asked for.
    if (!player || !dynamic_cast<velune::NativePlayer*>(&player->platform()))
        co_return std::vector<MpvTrackEntry>{};
    MpvChannel* channel = nullptr;
    try {
        const SharedFuture<MpvChannel*> opened = MpvChannel::of(*player);
        channel = co_await opened;
    } catch (...) {
        co_return std::vector<MpvTrackEntry>{};
    }
    std::vector<MpvTrackEntry> tracks = co_await readMpvTrackListFrom(channel);
    co_return tracks;
}

bool isBitmapSubtitleCodec(const std::optional<QString>& codec) {
    if (!codec)
        return false;
    const QString c = codec->toLower();
    // Parts are matched anywhere in the name, so "hdmv_pgs_subtitle" and "S_HDMV/PGS" are both
    // found by "pgs".
    for (const char* part :
         {"pgs", "hdmv", "dvd_subtitle", "dvdsub", "vobsub", "dvb_subtitle", "dvbsub", "xsub"}) {
        if (c.contains(QLatin1String(part)))
            return true;
    }
    // "sup" must be the whole name, since such a short part could turn up inside an unrelated one.
    return c == u"sup" || c == u"s_hdmv/pgs";
}

bool isPgsSubtitleCodec(const std::optional<QString>& codec) {
    if (!codec)
        return false;
    const QString c = codec->toLower();
    return c.contains(u"pgs") || c.contains(u"hdmv") || c == u"sup";
}

// Answers false only on evidence that the codecs differ, so a missing or blank name is compatible
// with everything. "srt" and "subrip" agree because both become "subrip".
bool codecsCompatible(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (!a || !b || a->trimmed().isEmpty() || b->trimmed().isEmpty())
        return true;
    const QString ca = canonicalCodec(a);
    const QString cb = canonicalCodec(b);
    if (ca == cb)
        return true;
    // A picture format never matches a text format, even when one of the names is outside the
    // table: "xsub" and "ass" end here.
    if (isBitmapSubtitleCodec(a) != isBitmapSubtitleCodec(b))
        return false;
    static const QStringList known = {QStringLiteral("pgs"),     QStringLiteral("dvdsub"),
                                      QStringLiteral("dvbsub"),  QStringLiteral("subrip"),
                                      QStringLiteral("ass"),     QStringLiteral("webvtt"),
                                      QStringLiteral("mov_text")};
    // Two different names conflict only if both are in the table. "ass" and "webvtt" give false,
    // while "pgs" and "xsub" give true, because "xsub" is not listed and so proves nothing.
    return !(known.contains(ca) && known.contains(cb));
}

bool isSameLanguageCode(const std::optional<QString>& a, const std::optional<QString>& b) {
    const std::optional<QString> ca = canonicalLanguageCode(a);
    // Two languages without a canonical code do not count as the same: the first test keeps two
    // absent values from comparing equal.
    return ca && ca == canonicalLanguageCode(b);
}

} // namespace kestro
