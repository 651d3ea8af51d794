#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>

#include "domain/player/player_state.h"

namespace kestro {

// The values the session's verdict machinery reaches and hands on, beside the ones that
// PlayerState carries (player_state.h). Each enumeration's text form is "Type.value".

size_t qHash(const UnsupportedVideo& unsupported, size_t seed = 0);

// Error lines as the verdict log lines show them: each in double quotes, separated by blanks.
QString quotedLines(const QStringList& lines);

// The screen's one-word answer on the current file's picture.
enum class PictureCheck { pending, picture, noPicture, undecodable };
QString toString(PictureCheck check);

enum class VideoRoute { direct, unsupported };
QString toString(VideoRoute route);

// The route judged from the engine's load report.
struct VideoRouteVerdict {
    std::optional<UnsupportedVideo> unsupported;
    // Judged before the engine's decoder table was known.
    bool provisional = false;

    static VideoRouteVerdict direct(bool provisional = false) { return {std::nullopt, provisional}; }
    static VideoRouteVerdict refused(UnsupportedVideo unsupported) {
        return {std::move(unsupported), false};
    }

    VideoRoute route() const {
        return unsupported ? VideoRoute::unsupported : VideoRoute::direct;
    }
    bool operator==(const VideoRouteVerdict&) const = default;
    // "VideoRouteVerdict(unsupported, hevc)", "VideoRouteVerdict(direct, provisional)"
    QString toString() const;
};

// A file stopped because its load report showed an unsupported video.
struct VideoRouteChange {
    // As the caller passed it to the open.
    QString url;
    VideoRouteVerdict verdict;

    bool operator==(const VideoRouteChange&) const = default;
    // "VideoRouteChange(" + the verdict's text + ")"
    QString toString() const;
};

enum class HwdecState { unknown, hardware, softwareFallback };
QString toString(HwdecState state);

// The video plane's last GPU fall-back result.
enum class GpuFallbackState { none, unavailable, undecodable, active, failed };
QString toString(GpuFallbackState state);

enum class DecoderFallbackOutcome { recovered, failed, looping, superseded };
QString toString(DecoderFallbackOutcome outcome);

// What happens to an error line offered while a load is judged.
enum class LoadErrorFate { publish, hold, drop };
QString toString(LoadErrorFate fate);

enum class UndecodableJudgement { decodes, fileGone, undecodable };
QString toString(UndecodableJudgement judgement);

} // namespace kestro
