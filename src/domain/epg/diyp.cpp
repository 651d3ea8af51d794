/*
 * Builds the query URLs of a DIYP programme guide and turns its JSON answers into a list of
 * programmes sorted by start. The guide's dates and clock times are taken as UTC+8, while the
 * results are UTC instants. A day is passed around as the midnight of its date written as UTC, and
 * the eight hours come off only when a clock time is added to it. Answers that cannot be used give
 * an empty list, and unusable entries are skipped.
 */
#include "domain/epg/diyp.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace kestro {

using namespace Qt::StringLiterals;
using DiypJson = nlohmann::json;

namespace {

constexpr std::int64_t kDiypMicrosPerSecond = 1'000'000;
// Added to find the guide's date for an instant, subtracted to turn a guide time into an instant;
// the two uses must stay in step.
constexpr std::int64_t kUtc8Seconds = 8 * 3600;

std::optional<DiypEndpoint> endpointOf(const QString& scheme, const QString& host, int port,
                                       const QString& path) {
    if (host.trimmed().isEmpty())
        return std::nullopt;
    QUrl url;
    url.setScheme(scheme);
    // Strict mode refuses a host with illegal characters instead of repairing it; the test below
    // then answers nothing.
    url.setHost(host.trimmed(), QUrl::StrictMode);
    url.setPort(port);
    url.setPath(path);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    // The placeholders are appended to the finished text, because encoding them with the URL would
    // turn the braces into %7B and %7D and resolve() would not find them.
    return DiypEndpoint{url.toString(QUrl::FullyEncoded) + u"?ch={ch}&date={date}"_s};
}

// A JSON value as text: strings as they are, other scalars written out.
QString textOf(const DiypJson& value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// With "19:30" the sum is 70200 - 28800 = 41400 seconds, which is 11:30 UTC on that day. "07:00"
// gives -3600, so it falls on the UTC day before.
std::optional<Timestamp> instantOf(Timestamp day, const DiypJson& value) {
    if (value.is_null())
        return std::nullopt;
    // Not anchored at the end, so "19:30:00" is accepted and its seconds are dropped.
    static const QRegularExpression pattern(u"^(\\d{1,2}):(\\d{2})"_s);
    const QRegularExpressionMatch match = pattern.match(textOf(value).trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    // Hour 24 is let through so that "24:00" can stand for the end of the day.
    if (hours > 24 || minutes > 59)
        return std::nullopt;
    const std::int64_t seconds = std::int64_t(hours) * 3600 + minutes * 60 - kUtc8Seconds;
    return Timestamp::fromMicros(day.microsSinceEpoch + seconds * kDiypMicrosPerSecond, true);
}

} // namespace

// Spaces become "+" only after the encoding, when a plus sign in the name is already %2B: "News
// 5+" gives "News+5%2B". Encoded braces also keep a channel name from being mistaken for the date
// placeholder.
QString DiypEndpoint::resolve(const QString& channelName, const QString& queryDate) const {
    const QString channel =
        QString::fromLatin1(QUrl::toPercentEncoding(channelName)).replace(u"%20"_s, u"+"_s);
    return QString(urlTemplate).replace(u"{ch}"_s, channel).replace(u"{date}"_s, queryDate);
}

std::optional<DiypEndpoint> DiypEndpoint::first(const QString& host) {
    // Port -1 leaves the port out of the URL, so the scheme's default applies.
    return endpointOf(u"https"_s, host, -1, u"/"_s);
}

std::optional<DiypEndpoint> DiypEndpoint::second(const QString& host) {
    return endpointOf(u"http"_s, host, 8000, u"/api/diyp/"_s);
}

// Moves the instant eight hours on and reads the date as if it were UTC. From 16:00 UTC on this is
// already the next day.
QString DiypEpgParser::queryDate(Timestamp at) {
    const QDateTime utc8 = QDateTime::fromMSecsSinceEpoch(
        at.microsSinceEpoch / 1000 + kUtc8Seconds * 1000, Qt::UTC);
    return utc8.date().toString(u"yyyy-MM-dd"_s);
}

// Accepts one-digit months and days and ignores text after the date, while an impossible date
// gives nothing. The midnight returned is eight hours later than the real start of that day in
// UTC+8; parse() expects its day in this form.
std::optional<Timestamp> DiypEpgParser::dayFromQueryDate(const QString& queryDate) {
    static const QRegularExpression pattern(u"^(\\d{4})-(\\d{1,2})-(\\d{1,2})"_s);
    const QRegularExpressionMatch match = pattern.match(queryDate.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    const QDateTime midnight(date, QTime(0, 0), Qt::UTC);
    return Timestamp::fromMicros(midnight.toMSecsSinceEpoch() * 1000, true);
}

bool DiypEpgParser::isPlaceholder(const QString& title) {
    static const QRegularExpression advertTail(u"\\s*[-—–]{2,}.*$"_s);
    static const QRegularExpression edges(u"^[\\s\\-—–·.。,，:：!！]+|[\\s\\-—–·.。,，:：!！]+$"_s);
    static const QStringList placeholders{u"精彩节目"_s, u"暂无节目"_s, u"暂无节目信息"_s,
                                          u"無節目"_s,   u"无节目"_s,   u"无节目信息"_s};
    static const QStringList notices{u"暂未提供节目预告"_s, u"暂无节目预告"_s, u"暂无节目信息"_s,
                                     u"节目预告信息"_s};
    const QString trimmed = title.trimmed();
    // Cuts everything from the first run of two or more dashes, then the punctuation at both ends,
    // so a placeholder is still recognised with an advert behind it.
    const QString cleaned = QString(trimmed).remove(advertTail).remove(edges);
    if (cleaned.isEmpty())
        return false;
    // Placeholders must equal the whole cleaned title, so a longer title that merely contains one
    // is kept. The notices may stand anywhere in the title as it was before the cuts.
    return placeholders.contains(cleaned) ||
           std::any_of(notices.begin(), notices.end(),
                       [&](const QString& notice) { return trimmed.contains(notice); });
}

DiypEpgResult DiypEpgParser::parse(const QByteArray& body, Timestamp day) {
    DiypEpgResult result;
    // Parses without exceptions: malformed JSON gives a discarded value, which is not an object
    // and leaves the result empty.
    const DiypJson document = DiypJson::parse(body.begin(), body.end(), nullptr, false);
    if (!document.is_object())
        return result;
    if (const auto name = document.find("channel_name");
        name != document.end() && name->is_string() && textOf(*name).trimmed() == u"未提供"_s)
        return result;
    // A readable date in the answer replaces the caller's day, so the times are placed on the day
    // the guide really listed.
    if (const auto date = document.find("date"); date != document.end() && date->is_string()) {
        if (const std::optional<Timestamp> listed = dayFromQueryDate(textOf(*date)))
            day = *listed;
    }
    const auto list = document.find("epg_data");
    if (list == document.end() || !list->is_array())
        return result;
    for (const DiypJson& element : *list) {
        if (!element.is_object())
            continue;
        const auto title = element.find("title");
        const auto name = element.find("name");
        QString text;
        // The name is used only if the title is missing or null; an empty title does not fall back
        // to it, and the entry is skipped.
        if (title != element.end() && !title->is_null())
            text = textOf(*title);
        else if (name != element.end() && !name->is_null())
            text = textOf(*name);
        text = text.trimmed();
        if (text.isEmpty() || isPlaceholder(text))
            continue;
        const auto startValue = element.find("start");
        const auto endValue = element.find("end");
        if (startValue == element.end() || endValue == element.end())
            continue;
        const std::optional<Timestamp> start = instantOf(day, *startValue);
        std::optional<Timestamp> end = instantOf(day, *endValue);
        if (!start || !end)
            continue;
        // A programme that runs past midnight.
        if (*end <= *start)
            end->microsSinceEpoch += 24 * 3600 * kDiypMicrosPerSecond;
        // An entry from 23:30 to 00:20 has had 24 hours added to its end by now and lasts 50
        // minutes. Equal times have become a full day.
        result.programmes.push_back({text, *start, *end});
    }
    // Stable, so programmes with the same start keep the order of the answer. Duplicates and
    // overlaps are left in.
    std::stable_sort(result.programmes.begin(), result.programmes.end(),
                     [](const EpgProgramme& a, const EpgProgramme& b) { return a.start < b.start; });
    return result;
}

} // namespace kestro
