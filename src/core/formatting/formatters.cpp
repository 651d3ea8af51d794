/*
 * Turns playback times, byte counts, fractions, timestamps and episode numbers into short display
 * texts, and recovers an episode name from a file name. Two locale choices run side by side:
 * `tables` picks the words, while `appLocale` decides only whether label numbers are padded. The
 * overloads without `appLocale` read the current one from LocaleSettings and forward to the full
 * versions, which take both as arguments. Episode titles build on the season and episode label,
 * and the remaining-time texts build on formatDuration.
 */
#include "core/formatting/formatters.h"

#include <QDate>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "core/formatting/file_extensions.h"
#include "core/localization/locale_settings.h"

namespace kestro {

namespace {

bool isEnglish(AppLocale tables) {
    return tables == AppLocale::en;
}

// Pads but never cuts: 7 gives "07" and 123 stays "123".
QString twoDigits(qint64 n) {
    return QString::number(n).rightJustified(2, u'0');
}

// Chinese labels read their numbers plain; every other locale pads them.
QString episodeNumber(int n, AppLocale appLocale) {
    return appLocale == AppLocale::zh ? QString::number(n) : twoDigits(n);
}

AppLocale currentAppLocale() {
    return LocaleSettings::instance().currentLocale();
}

// True when the name adds nothing to the label shown beside it. The markers are spelled in lower
// case, so "S01E02" matches through its lowered copy. Numbers are either both padded or both
// plain: for season 1, episode 2, "s01e02" and "s1e2" match but "s1e02" does not. An empty name
// counts as an echo, so the caller needs no separate test.
bool isMarkerEcho(const QString& trimmedName, int season, int episode) {
    if (trimmedName.isEmpty())
        return true;
    const QString s = QString::number(season);
    const QString e = QString::number(episode);
    const QString ss = twoDigits(season);
    const QString ee = twoDigits(episode);
    const QStringList markers{
        QStringLiteral("s") + ss + QStringLiteral("e") + ee,
        QStringLiteral("s") + s + QStringLiteral("e") + e,
        QStringLiteral("e") + ee,
        QStringLiteral("e") + e,
        QStringLiteral("第") + e + QStringLiteral("集"),
        QStringLiteral("第") + s + QStringLiteral("季第") + e + QStringLiteral("集"),
        QStringLiteral("第") + s + QStringLiteral("季 第") + e + QStringLiteral("集"),
    };
    const QString lower = trimmedName.toLower();
    return markers.contains(trimmedName) || markers.contains(lower);
}

} // namespace

namespace Formatters {

QString formatDuration(std::chrono::microseconds duration) {
    // The cast drops the fraction toward zero before the sign is read, so -0.5 s becomes 0 and
    // prints "00:00" without a minus.
    qint64 total = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    const bool negative = total < 0;
    if (negative)
        total = -total;
    const qint64 hours = total / 3600;
    // For 3723 s: hours is 1, 3723 / 60 % 60 is 2 and 3723 % 60 is 3, which gives "1:02:03".
    const QString minutesSeconds = twoDigits(total / 60 % 60) + u':' + twoDigits(total % 60);
    const QString text =
        hours > 0 ? QString::number(hours) + u':' + minutesSeconds : minutesSeconds;
    return negative ? u'-' + text : text;
}

QString formatRemaining(std::chrono::microseconds duration, double progress) {
    // NaN is tested first because std::clamp would hand it through, and llround has no defined
    // result for it. Ten minutes at 0.25 leave 450 s, written "-07:30".
    const double p = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    const auto remaining =
        std::chrono::microseconds(std::llround(double(duration.count()) * (1.0 - p)));
    return u'-' + formatDuration(remaining);
}

QString formatRemainingLong(std::chrono::microseconds duration, AppLocale tables) {
    const QString text = formatDuration(std::max(duration, std::chrono::microseconds::zero()));
    return isEnglish(tables) ? text + QStringLiteral(" left") : QStringLiteral("剩余 ") + text;
}

QString formatBytes(qint64 bytes) {
    if (bytes < 0)
        return QStringLiteral("0 B");
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    double value = double(bytes);
    int unit = 0;
    // Stops at TB, the last entry of `units`, so larger counts simply grow in front of "TB". For
    // 1536 one division leaves 1.5 with unit 1, giving "1.50 KB".
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    // Plain bytes print from the integer, without decimals.
    if (unit == 0)
        return QString::number(bytes) + QStringLiteral(" B");
    return QString::number(value, 'f', value < 10 ? 2 : 1) + u' ' + QLatin1String(units[unit]);
}

QString formatProgress(double fraction) {
    // Truncating keeps 100% from appearing before the fraction really reaches 1. Values above 1
    // are not capped: 1.5 gives "150%".
    const double percent = std::isnan(fraction) ? 0.0 : std::trunc(fraction * 100);
    // Clamped into range so that the integer conversion is defined for any input.
    const double limit = 9.0e18;
    return QString::number(qint64(std::clamp(percent, -limit, limit))) + u'%';
}

QString formatRelativeTime(Timestamp time, AppLocale tables) {
    const Clock& clock = Clock::instance();
    constexpr qint64 kMicrosPerMinute = 60'000'000;
    // Each unit is divided down from the one before and drops its remainder, so 119 minutes read
    // as "1h ago" and 47 hours as "1d ago". A future time gives zero or a negative count and falls
    // into the first case below.
    const qint64 minutes =
        (clock.now().microsSinceEpoch - time.microsSinceEpoch) / kMicrosPerMinute;
    const bool english = isEnglish(tables);
    if (minutes < 1)
        return english ? QStringLiteral("Just now") : QStringLiteral("刚刚");
    if (minutes < 60)
        return QString::number(minutes) +
               (english ? QStringLiteral("m ago") : QStringLiteral("分钟前"));
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) +
               (english ? QStringLiteral("h ago") : QStringLiteral("小时前"));
    const qint64 days = hours / 24;
    if (days < 7)
        return QString::number(days) + (english ? QStringLiteral("d ago") : QStringLiteral("天前"));
    const QDate date = time.toDateTime().date();
    return QString::number(date.month()) + u'/' + QString::number(date.day());
}

// The two locales may differ: Chinese tables with an English app locale give "第01季 第02集".
QString formatSeasonEpisode(int season, int episode, AppLocale tables, AppLocale appLocale) {
    const QString s = episodeNumber(season, appLocale);
    const QString e = episodeNumber(episode, appLocale);
    return isEnglish(tables)
               ? QStringLiteral("S") + s + QStringLiteral("E") + e
               : QStringLiteral("第") + s + QStringLiteral("季 第") + e + QStringLiteral("集");
}

QString formatSeasonEpisode(int season, int episode, AppLocale tables) {
    return formatSeasonEpisode(season, episode, tables, currentAppLocale());
}

QString formatEpisodeOnly(int episode, AppLocale tables, AppLocale appLocale) {
    const QString e = episodeNumber(episode, appLocale);
    return isEnglish(tables) ? QStringLiteral("E") + e
                             : QStringLiteral("第") + e + QStringLiteral("集");
}

QString formatEpisodeOnly(int episode, AppLocale tables) {
    return formatEpisodeOnly(episode, tables, currentAppLocale());
}

QString formatEpisodeTitle(const QString& episodeName, std::optional<int> episodeNumber,
                           const QString& fallbackTitle, std::optional<int> seasonNumber,
                           const std::optional<QString>& seriesName, AppLocale tables,
                           AppLocale appLocale) {
    // All three values are needed for the label; the dereferences below rely on this check.
    if (!seriesName || !seasonNumber || !episodeNumber)
        return fallbackTitle;
    QStringList parts{*seriesName,
                      formatSeasonEpisode(*seasonNumber, *episodeNumber, tables, appLocale)};
    // The parameter `episodeNumber` hides the helper function of that name here, so padding is
    // left to formatSeasonEpisode.
    const QString name = episodeName.trimmed();
    if (!isMarkerEcho(name, *seasonNumber, *episodeNumber))
        parts << name;
    return parts.join(QStringLiteral(" · "));
}

QString formatEpisodeTitle(const QString& episodeName, std::optional<int> episodeNumber,
                           const QString& fallbackTitle, std::optional<int> seasonNumber,
                           const std::optional<QString>& seriesName, AppLocale tables) {
    return formatEpisodeTitle(episodeName, episodeNumber, fallbackTitle, seasonNumber, seriesName,
                              tables, currentAppLocale());
}

} // namespace Formatters

std::optional<QString> extractEpisodeNameFromFilename(const QString& fileName) {
    // Trimming happens before the split, so a dangling separator does not count: "Show - S01E02 -
    // .mkv" becomes "Show - S01E02 -", which has two parts and yields nothing.
    const QStringList parts =
        FileExtensions::stripVideoExtension(fileName).trimmed().split(QStringLiteral(" - "));
    if (parts.size() <= 2)
        return std::nullopt;
    const QString name = parts.last().trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

} // namespace kestro
