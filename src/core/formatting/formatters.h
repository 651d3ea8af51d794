#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "core/localization/app_locale.h"
#include "toolkit/clock.h"
#include "toolkit/timestamp.h"

namespace kestro {

// Texts for durations, sizes, progress, relative times and episode labels. The few words here
// are fixed in both languages rather than text-table entries; `tables` names the active table
// (English, or Chinese for any other). Where the digits of a label follow the app's locale
// instead, an overload reads the current one.
namespace Formatters {

// Minutes and seconds, two digits each (05:07); from one hour on the hours unpadded in front
// (1:02:03). A negative duration is written as its magnitude after a "-".
QString formatDuration(std::chrono::microseconds duration);

// "-" and the duration still to play at `progress` (clamped to 0..1; NaN counts as 0).
QString formatRemaining(std::chrono::microseconds duration, double progress);

// "05:07 left" / "剩余 05:07"; a negative duration counts as zero.
QString formatRemainingLong(std::chrono::microseconds duration, AppLocale tables);

// Binary units up to TB: "1023 B", "1.50 KB", "10.0 KB"; a negative count gives "0 B".
QString formatBytes(qint64 bytes);

// The percentage truncated toward zero: 0.999 gives "99%". NaN counts as 0.
QString formatProgress(double fraction);

// How long ago `time` was by the process clock: "Just now" (also for the future), minutes, hours
// or days ago, and from seven days on the month and day of `time` ("3/7").
QString formatRelativeTime(Timestamp time, AppLocale tables);

// "S01E02" / "第1季 第2集". The numbers are padded to two digits unless `appLocale` is Chinese.
QString formatSeasonEpisode(int season, int episode, AppLocale tables, AppLocale appLocale);
QString formatSeasonEpisode(int season, int episode, AppLocale tables);

// "E02" / "第2集", the number written as in formatSeasonEpisode.
QString formatEpisodeOnly(int episode, AppLocale tables, AppLocale appLocale);
QString formatEpisodeOnly(int episode, AppLocale tables);

// "Series · S01E02 · Name". Without a series name, season or episode number: the fallback
// title. The episode name is left out when it is empty or only repeats the marker ("S01E02",
// "e2", "第1季第2集", ...).
QString formatEpisodeTitle(const QString& episodeName, std::optional<int> episodeNumber,
                           const QString& fallbackTitle, std::optional<int> seasonNumber,
                           const std::optional<QString>& seriesName, AppLocale tables,
                           AppLocale appLocale);
QString formatEpisodeTitle(const QString& episodeName, std::optional<int> episodeNumber,
                           const QString& fallbackTitle, std::optional<int> seasonNumber,
                           const std::optional<QString>& seriesName, AppLocale tables);

} // namespace Formatters

// The episode name of "Show - S01E02 - Pilot.mkv" ("Pilot"): the last " - " part of a name
// with more than two of them; nothing otherwise.
std::optional<QString> extractEpisodeNameFromFilename(const QString& fileName);

} // namespace kestro
