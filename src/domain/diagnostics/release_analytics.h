#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>
#include <variant>

#include "domain/playback/open_failure_kind.h"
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

// What an open attempt that reached the player came to.
enum class PlaybackOpenOutcome { ok, noPicture, videoUndecodable, unverified, timeout, abandoned };
// How a player page's open attempt ended, as the open-result event names it: an outcome of an
// attempt that reached the player, or the kind of failure of one that did not.
using PlaybackOpenResult = std::variant<PlaybackOpenOutcome, OpenFailureKind>;
// "no_picture", "unsupported_video_codec".
QString toWire(const PlaybackOpenResult& result);

// One open-result event; none where a fact is unknown.
struct PlaybackOpenResultEvent {
    // The source type's wire name.
    std::optional<QString> sourceType;
    PlaybackOpenResult result = PlaybackOpenOutcome::ok;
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

// The channel an update offer came through; its wire text is the name in snake case.
enum class UpdateChannelWire { stable, beta, stableFallback, legacy };
QString toWire(UpdateChannelWire channel); // "stable_fallback"
QString toName(UpdateChannelWire channel); // "stableFallback"
std::optional<UpdateChannelWire> updateChannelWireNamed(const QString& name);

// A step of the update funnel.
enum class UpdateFunnelStage {
    offer,
    downloadOk,
    verifyFailed,
    downloadFailed,
    permissionBlocked,
    installLaunched,
    installed,
    revokedCleared
};
QString toWire(UpdateFunnelStage stage); // "download_ok"

// Release analytics: how a release behaves in the field, sent through the telemetry client once
// start-up settled it (at most 15 s are waited for). Repeats are bounded by once-marks per build
// and install scope, or by a daily cap, kept in the preferences. With telemetry off (this build
// has no base URL) nothing is sent or marked. Reports never fail towards the caller.
struct ReleaseAnalytics {
    // Start-up's word on the telemetry client: true once it started, false when it is off or
    // failed. The first call counts.
    static void sdkSettled(bool started);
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
    // A step of the update funnel for a target build, once per install scope; true once it is
    // sent, now or before.
    static QCoro::Task<bool> reportUpdateFunnel(UpdateChannelWire channel, UpdateFunnelStage stage,
                                                int build);
    // Ties records to this installation: the first 12 hexadecimal characters of the SHA-256 of
    // the telemetry device id, empty while the client is not initialised.
    static QString installScope();
};

struct StabilityAnalytics {
    // Sends nothing: there is no start-up report yet.
    static QCoro::Task<> reportStartup();
};

} // namespace kestro
