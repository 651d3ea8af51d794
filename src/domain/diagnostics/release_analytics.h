#pragma once

#include <QCoroTask>
#include <QString>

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
};

} // namespace kestro
