#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "domain/engine/mpv_track_list.h"
#include "domain/subtitle/mpv_video_output_path.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

class PreferencesStore;

// What a check after selecting a bitmap subtitle track found.
enum class SubtitleDecodeCheck { decodes, missingDecoder, inconclusive };
QString toString(SubtitleDecodeCheck check); // "SubtitleDecodeCheck.missingDecoder"

// Why a bitmap subtitle cannot be shown on the current output.
enum class ImageSubtitleBlock { unavailable };
QString toString(ImageSubtitleBlock block); // "ImageSubtitleBlock.unavailable"

// The subtitle codecs that turned out to have no decoder in one engine build, remembered in the
// preferences under "mpv_sub_undecodable:v2:" + the build's key. A build whose versions are not
// known ("unknown" key) is remembered for the session only. Used on the UI thread; preference
// failures leave the knowledge in memory and are not reported.
class SubtitleDecoderKnowledge {
public:
    static constexpr const char* kPreferencePrefix = "mpv_sub_undecodable:v2:";
    static constexpr const char* kLegacyPreferencePrefix = "mpv_sub_undecodable:v1:";
    static constexpr const char* kUnknownKey = "unknown";

    // "mpv 0.35.1|5.1.4|d180"; "?" for a negative count; "unknown" when a version is blank.
    static QString libKeyFor(const QString& mpvVersion, const QString& ffmpegVersion,
                             int decoderCount);

    SubtitleDecoderKnowledge(QString libKey, SharedFuture<PreferencesStore*> preferences);

    const QString& libKey() const;
    bool isPersistent() const;
    QString preferenceKey() const;

    // Loads once (removing the legacy keys); every caller gets the same future.
    SharedFuture<void> load();
    bool isUndecodable(const std::optional<QString>& codec) const;
    // Sorted.
    QStringList undecodable() const;
    // Each persists at once when the set changed; a blank codec does nothing.
    QCoro::Task<> markUndecodable(QString codec);
    QCoro::Task<> markDecodable(QString codec);

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Just after selecting bitmap subtitle track `selectedId`: the track list and the engine's "sid"
// tell whether libmpv could decode it.
SubtitleDecodeCheck classifyAfterSelect(const std::vector<MpvTrackEntry>& tracks,
                                        const QString& selectedId, const QString& engineSid);

// The output path lets libmpv draw subtitles itself (every path but the two embed ones).
bool voDrawsSubtitles(MpvVideoOutputPath path);
// No block when the codec is not known undecodable and the output draws subtitles.
std::optional<ImageSubtitleBlock> imageSubtitleBlockOn(bool knownUndecodable,
                                                       MpvVideoOutputPath path);
// libmpv draws every subtitle: the text-ready flag on the OSD paths, and on the GPU texture
// paths once the texture canvas is confirmed; false otherwise.
bool mpvOwnsAllSubtitlesFor(MpvVideoOutputPath path, bool textReady,
                            bool textureCanvasConfirmed = false);

} // namespace kestro
