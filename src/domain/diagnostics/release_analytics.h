#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

#include "domain/remote_flags/flag_catalogue.h"

namespace kestro {

// Why self-heal turned the texture subtitles off, as the analytics event names it.
enum class TextureSubsRevertReason {
    nativeCrash,
    anr,
    uncleanExit,
    renderBudget,
    frameDrops,
    fontUnavailable,
    canvasUnconfirmed
};
// The wire label: "native_crash", "anr", "unclean_exit", "render_budget", "frame_drops",
// "font_unavailable", "canvas_unconfirmed".
QString toWire(TextureSubsRevertReason reason);
// "TextureSubsRevertReason.fontUnavailable".
QString toString(TextureSubsRevertReason reason);

// How a player page's open attempt ended, as the open-result event names it: the outcomes of
// an attempt that reached the player, then one value per open-failure kind of the same name.
enum class PlaybackOpenResult {
    ok,
    noPicture,
    videoUndecodable,
    unverified,
    timeout,
    abandoned,
    sourceMissing,
    sourceError,
    streamServerUnavailable,
    smbUnsupported,
    playerFailed,
    unsupportedVideoCodec,
    unrecognizedFormat,
    certificateRejected,
    credentialsUnavailable,
    videoUndecodableSilent,
    nothingToPlay,
    fileUnreadable,
};
// "no_picture".
QString toWire(PlaybackOpenResult result);
// The failure value named as an open-failure kind ("sourceMissing"); none for any other name.
std::optional<PlaybackOpenResult> playbackOpenResultForOpenFailure(const QString& name);

// One open-result event; none where a fact is unknown.
struct PlaybackOpenResultEvent {
    // The source type's wire name.
    std::optional<QString> sourceType;
    PlaybackOpenResult result = PlaybackOpenResult::ok;
    // The video output path's name ("textureDefault").
    std::optional<QString> vo;
    std::optional<QString> hwdec;
    std::optional<QString> codec;
    std::optional<int> bitDepth;
    std::optional<QString> ao;
    std::optional<QString> tlsMode;
    std::optional<std::chrono::milliseconds> timeToFirstFrame;

    bool operator==(const PlaybackOpenResultEvent&) const = default;
};

// Release analytics: how a release behaves in the field. This build has no telemetry base
// address, so the telemetry client never starts and each report ends at once, sending nothing
// and marking nothing as sent. Reports never fail towards the caller.
struct ReleaseAnalytics {
    // The arm a remote switch took (flag, decision, flags revision, engine tag).
    static QCoro::Task<> reportFeatureArm(RemoteFlag flag, FlagDecision decision, int flagsRev,
                                          QString engine);
    // The engine in use: its tag and the FFmpeg and mpv versions.
    static QCoro::Task<> reportEngineProfile(QString engine, QString ffmpegVersion,
                                             QString mpvVersion);
    // Self-heal turned the texture subtitles off (reason and platform).
    static QCoro::Task<> reportTextureSubsReverted(TextureSubsRevertReason reason);
    // How a player page's open attempt ended.
    static QCoro::Task<> reportPlaybackOpenResult(PlaybackOpenResultEvent event);
};

} // namespace kestro
