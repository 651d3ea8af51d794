#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <functional>
#include <optional>

#include "domain/player/decoder_fallback_hold.h"
#include "domain/player/video_undecodable.h"

namespace kestro {

// Decides for each engine error line of the session whether it is absorbed by the decoder
// fall-back hold, held for a picture verdict, settled at once (nothing plays) or published.
class DecoderErrorRouter {
public:
    struct Inputs {
        // Through the session's error funnel.
        std::function<void(const QString& line)> publish;
        std::function<bool()> fileHasNoSound;
        std::function<qint64()> errorSerial;
        std::function<void(VideoVerdictSettlement settlement)> onVerdicts;
        std::function<QSet<QString>()> videoCodecs;
        std::function<bool()> framesSeen;
        std::function<bool()> engineReadable;
        std::function<bool(qint64 file)> isCurrent;
        std::function<void(DecoderFallbackOutcome outcome, const QStringList& lines, int dropped,
                           const QString& reason)>
            fallbackOutcome;
        std::function<void()> holdingChanged;
        VideoVerdictHold::ReadFacts readFacts;
        std::function<std::optional<VideoUndecodable>()> standing;
        std::function<std::optional<qint64>()> videoTrackId;
        CancellableTimerStarter timers;
    };

    explicit DecoderErrorRouter(Inputs inputs);

    void offer(const QString& line, qint64 file);
    bool holding() const { return verdicts_.holding(); }
    void framesArrived() { verdicts_.framesArrived(); }
    // The file has at least one decoder verdict line.
    bool hasVerdictFor(qint64 file) const;
    // The newest verdict line of the file that names a picture.
    std::optional<VideoUndecodable> pictureVerdictOf(qint64 file,
                                                     const std::optional<VideoUndecodable>& standing);
    void dispose();

private:
    void released(const QStringList& lines);

    Inputs inputs_;
    DecoderFallbackHold fallback_;
    VideoVerdictHold verdicts_;
    std::optional<qint64> verdictFile_;
    QStringList verdictLines_;
    std::optional<QStringList> releaseBuffer_;
};

// At least one video track and no audio track with a real id (not "auto" or "no").
template <typename VideoTracks, typename AudioTracks>
bool tracksKnownWithoutSound(const VideoTracks& video, const AudioTracks& audio) {
    const auto real = [](const auto& track) {
        return track.id != QLatin1String("auto") && track.id != QLatin1String("no");
    };
    return std::any_of(video.begin(), video.end(), real) &&
           std::none_of(audio.begin(), audio.end(), real);
}

} // namespace kestro
