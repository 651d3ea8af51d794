#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "domain/media/media_track.h"
#include "domain/subtitle/subtitle_notifier.h"

namespace kestro {

// The device's language, script and region, lower-cased, with deprecated subtags replaced.
struct DeviceLocale {
    QString language;
    QString script;
    QString region;
    bool operator==(const DeviceLocale&) const = default;
};

// An ordered list of groups of language keys; a track's place is (group, key).
using LanguageGroups = std::vector<QStringList>;

// Rules that rank subtitle tracks by language and choose one. Chinese (simplified and
// traditional) and English are known by name; every other language goes by its codes. The only
// outside input is the device's first language, read on every call.
namespace subtitle_language {

using UsableTest = SubtitleNotifier::UsableTest;

// Parses a language tag as text ("zh-Hant-CN", "zh_TW", "iw-IL"); "C" and "POSIX" are English.
DeviceLocale parseDeviceLocale(const QString& tag);
// The first of LocaleSettings::deviceLanguages(), parsed.
DeviceLocale deviceLocale();
// The device's own list: simplified or traditional first, English, or [L] then English.
LanguageGroups systemLanguages(const DeviceLocale& locale);
// The list a preferred language makes on a device with the list `device`.
LanguageGroups wantedLanguages(const QString& preferred, const LanguageGroups& device);
// "[[a, b], [c]]", as the debug console shows a list.
QString describe(const LanguageGroups& groups);

// The file-name tail of an external track ("Movie.2020.chs.srt" gives [2020, chs]); none for an
// embedded track or a title that is no subtitle file name.
std::optional<QStringList> fileNameTail(const SubtitleTrackInfo& track);
// The language tags of a track: its language field, its title as a tag, or its tail's tags.
QStringList languageTags(const SubtitleTrackInfo& track);
bool languageTagMatches(const QString& tag, const QString& key);
bool matchesLanguage(const SubtitleTrackInfo& track, const QString& key);

std::optional<SubtitleTrackInfo> findBestMatch(const std::vector<SubtitleTrackInfo>& tracks,
                                               const QString& preferred,
                                               const UsableTest& usable);
std::optional<SubtitleTrackInfo> matchServerDefault(const std::vector<SubtitleTrackInfo>& tracks,
                                                    const MediaSubtitleTrack& server,
                                                    const UsableTest& usable);
// A track to switch to when late tracks arrived, or none to keep the current one.
std::optional<SubtitleTrackInfo> lateSwitchTarget(const std::vector<SubtitleTrackInfo>& tracks,
                                                  const std::optional<SubtitleTrackInfo>& current,
                                                  const QString& preferred,
                                                  const UsableTest& usable);
// 0 is best.
int languageRank(const SubtitleTrackInfo& track, const QString& preferred);
bool isPartial(const SubtitleTrackInfo& track, const std::vector<SubtitleTrackInfo>& among);

// How the player screen orders sidecar downloads; `decodable` is false for an image sidecar
// nothing can draw.
bool sidecarFetchFirst(const QString& fileName, const std::optional<QString>& language,
                       const QString& preferred, bool decodable, bool partial);
int sidecarPriority(const QString& fileName, const std::optional<QString>& language,
                    const QString& preferred, bool decodable, bool partial);

} // namespace subtitle_language

} // namespace kestro
