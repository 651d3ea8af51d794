#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kestro {

// Which files of a folder are subtitle sidecars of a video (Movie.en.srt beside Movie.mkv),
// which language tag a sidecar's name carries and whether it holds partial subtitles. Pure
// functions of names; they never touch files.

// The name without its last extension; the whole name when it has no point or its only point
// is the first character.
QString fileStem(const QString& name);

// What a sidecar's stem holds after the video's stem (compared without case), cleaned of
// separators and closing brackets: empty for the video's own stem, nothing when the file is no
// sidecar of that video.
std::optional<QString> sidecarTail(const QString& fileName, const QString& videoStem);

// The tail marks forced, signs, songs or commentary subtitles, unless it also says full or
// dialogue.
bool sidecarIsPartial(const QString& fileName, const QString& videoStem);

// A language tag such as "zh-Hans" or "en-GB" taken from the tail, or nothing.
std::optional<QString> sidecarLanguageTag(const QString& fileName, const QString& videoStem);

namespace sidecar_detail {
// The stems of the folder's videos that are longer than the video's own stem and could claim
// one of its sidecars.
std::vector<QString> longerStems(const QString& videoStem, const QStringList& videoNames);
bool isSidecarOf(const QString& fileName, const QString& videoStem,
                 const std::vector<QString>& longerStems);
} // namespace sidecar_detail

// The candidates that are sidecars of the video, in candidate order. A sidecar that also fits a
// video of the folder with a longer name (Movie.Part2.en.srt beside Movie.Part2.mkv) belongs to
// that one, never to Movie.mkv.
template <typename Candidate, typename NameOf>
std::vector<Candidate> sidecarsOf(const QString& videoName,
                                  const std::vector<Candidate>& candidates,
                                  const QStringList& videoNames, NameOf nameOf) {
    const QString videoStem = fileStem(videoName);
    const std::vector<QString> longer = sidecar_detail::longerStems(videoStem, videoNames);
    std::vector<Candidate> result;
    for (const Candidate& candidate : candidates) {
        if (sidecar_detail::isSidecarOf(nameOf(candidate), videoStem, longer))
            result.push_back(candidate);
    }
    return result;
}

// The subtitle files among a folder's names that belong to the video, sorted by lower-cased
// name (ties by the names themselves), without the ".sub" data files of VobSub pairs.
QStringList subtitleSidecarsToLoad(const QString& videoName, const QStringList& siblingNames);

// The names without the ".sub" file of every ".idx"/".sub" pair (stems compared without case).
QStringList withoutVobSubData(const QStringList& names);

} // namespace kestro
