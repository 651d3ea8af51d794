#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "domain/diagnostics/mpv_property_reader.h"
#include "domain/player/video_undecodable.h"

namespace kestro {

// A no-picture report of a video output for one file.
struct NoPictureReport {
    qint64 file = 0;
    NoPictureOutput output = NoPictureOutput::texture;
    bool operator==(const NoPictureReport&) const = default;
};

// The last nothing-plays conclusion of a file.
struct SilentPicture {
    qint64 file = 0;
    QStringList lines;
    VideoUndecodable verdict;
    bool operator==(const SilentPicture&) const = default;
};

// What one settlement, report or withdrawal does to the session.
struct VideoVerdictEffects {
    std::optional<VideoUndecodable> undecodable;
    bool clearUndecodable = false;
    std::optional<NoPictureOutput> noPictureOutput;
    std::optional<NoPictureReport> recheck;
    // Only to onPlaybackError.
    QStringList streamOnlyLines;
    // Through the error funnel.
    QStringList publishLines;
    std::optional<SilentPicture> silentPicture;
    // (warning, text), tag "VideoDecode".
    std::vector<std::pair<bool, QString>> logLines;

    bool operator==(const VideoVerdictEffects&) const = default;
};

// Turns the verdicts and the video outputs' no-picture reports into effects, and arbitrates
// between them: a report waits while a verdict is held, is dropped when nothing plays, and is
// kept aside while an undecodable verdict stands.
class VideoVerdictApplier {
public:
    VideoVerdictEffects settle(const VideoVerdictSettlement& settlement, bool errorShowing,
                               qint64 errorSerial, const std::function<bool(qint64)>& isCurrent,
                               const std::optional<VideoUndecodable>& standing, bool holding);
    VideoVerdictEffects withdraw(const std::function<bool(qint64)>& isCurrent);
    VideoVerdictEffects reportNoPicture(NoPictureOutput output, qint64 file, bool holding,
                                        const std::optional<VideoUndecodable>& standing);
    void fileChanged();

    const std::optional<NoPictureReport>& pendingNoPicture() const { return pending_; }
    const std::optional<NoPictureReport>& agreedNoPicture() const { return agreed_; }

private:
    std::optional<NoPictureReport> pending_;
    std::optional<NoPictureReport> agreed_;
};

// One reading of "hwdec-current", "hwdec" and the video output's state.
struct HwdecReading {
    QString current;
    QString requested;
    QString voConfigured;
    bool operator==(const HwdecReading&) const = default;
};

// A reading as the plane judges it: "vid" off reads "no", an unconfigured output "pending".
HwdecReading planeHwdecReadingOf(const MpvPropertyTexts& texts);
// The first hardware reading answers hardware; two software fall-backs in a row answer
// softwareFallback. Only the "mediacodec" decoder is recognised.
HwdecState classifyHwdecReadings(const std::vector<HwdecReading>& readings);
// Whether readings of "hwdec", "hwdec-current", "vo-configured", "vid" and "track-list" still
// show the no-picture hint of the output.
bool noPictureStillStands(const std::vector<MpvPropertyTexts>& readings, bool forVideoPlane);
// The keys noPictureStillStands reads.
QStringList noPictureRecheckKeys();

} // namespace kestro
