#include "domain/diagnostics/release_analytics.h"

namespace kestro {

namespace {
struct RevertReasonNames {
    TextureSubsRevertReason reason;
    const char* wire;
    const char* name;
};
constexpr RevertReasonNames kRevertReasonNames[] = {
    {TextureSubsRevertReason::nativeCrash, "native_crash", "nativeCrash"},
    {TextureSubsRevertReason::anr, "anr", "anr"},
    {TextureSubsRevertReason::uncleanExit, "unclean_exit", "uncleanExit"},
    {TextureSubsRevertReason::renderBudget, "render_budget", "renderBudget"},
    {TextureSubsRevertReason::frameDrops, "frame_drops", "frameDrops"},
    {TextureSubsRevertReason::fontUnavailable, "font_unavailable", "fontUnavailable"},
    {TextureSubsRevertReason::canvasUnconfirmed, "canvas_unconfirmed", "canvasUnconfirmed"},
};
const RevertReasonNames& namesOf(TextureSubsRevertReason reason) {
    return kRevertReasonNames[static_cast<int>(reason)];
}
} // namespace

QString toWire(TextureSubsRevertReason reason) {
    return QString::fromLatin1(namesOf(reason).wire);
}

QString toString(TextureSubsRevertReason reason) {
    return QStringLiteral("TextureSubsRevertReason.") + QString::fromLatin1(namesOf(reason).name);
}

QCoro::Task<> ReleaseAnalytics::reportFeatureArm(RemoteFlag /*flag*/, FlagDecision /*decision*/,
                                                 int /*flagsRev*/, QString /*engine*/) {
    co_return;
}

QCoro::Task<> ReleaseAnalytics::reportEngineProfile(QString /*engine*/, QString /*ffmpegVersion*/,
                                                    QString /*mpvVersion*/) {
    co_return;
}

} // namespace kestro

namespace kestro {

QCoro::Task<> ReleaseAnalytics::reportTextureSubsReverted(TextureSubsRevertReason /*reason*/) {
    co_return;
}

namespace {
constexpr const char* kOpenOutcomeNames[] = {"ok",         "noPicture", "videoUndecodable",
                                             "unverified", "timeout",   "abandoned"};

QString nameOf(const PlaybackOpenResult& result) {
    if (const auto* kind = std::get_if<OpenFailureKind>(&result))
        return toWire(*kind);
    return QString::fromLatin1(
        kOpenOutcomeNames[static_cast<int>(std::get<PlaybackOpenOutcome>(result))]);
}
} // namespace

QString toWire(const PlaybackOpenResult& result) {
    const QString name = nameOf(result);
    QString wire;
    for (const QChar c : name) {
        if (c.isUpper())
            wire += QLatin1Char('_') + c.toLower();
        else
            wire += c;
    }
    return wire;
}

QCoro::Task<> ReleaseAnalytics::reportPlaybackOpenResult(PlaybackOpenResultEvent /*event*/) {
    co_return;
}

QString toName(UpdateChannelWire channel) {
    switch (channel) {
    case UpdateChannelWire::stable:
        return QStringLiteral("stable");
    case UpdateChannelWire::beta:
        return QStringLiteral("beta");
    case UpdateChannelWire::stableFallback:
        return QStringLiteral("stableFallback");
    case UpdateChannelWire::legacy:
        return QStringLiteral("legacy");
    }
    return {};
}

QString toWire(UpdateChannelWire channel) {
    return channel == UpdateChannelWire::stableFallback ? QStringLiteral("stable_fallback")
                                                        : toName(channel);
}

std::optional<UpdateChannelWire> updateChannelWireNamed(const QString& name) {
    for (auto channel : {UpdateChannelWire::stable, UpdateChannelWire::beta,
                         UpdateChannelWire::stableFallback, UpdateChannelWire::legacy})
        if (toName(channel) == name)
            return channel;
    return std::nullopt;
}

QString toWire(UpdateFunnelStage stage) {
    switch (stage) {
    case UpdateFunnelStage::offer:
        return QStringLiteral("offer");
    case UpdateFunnelStage::downloadOk:
        return QStringLiteral("download_ok");
    case UpdateFunnelStage::verifyFailed:
        return QStringLiteral("verify_failed");
    case UpdateFunnelStage::downloadFailed:
        return QStringLiteral("download_failed");
    case UpdateFunnelStage::permissionBlocked:
        return QStringLiteral("permission_blocked");
    case UpdateFunnelStage::installLaunched:
        return QStringLiteral("install_launched");
    case UpdateFunnelStage::installed:
        return QStringLiteral("installed");
    case UpdateFunnelStage::revokedCleared:
        return QStringLiteral("revoked_cleared");
    }
    return {};
}

QCoro::Task<bool> ReleaseAnalytics::reportUpdateFunnel(UpdateChannelWire /*channel*/,
                                                       UpdateFunnelStage /*stage*/, int /*build*/) {
    co_return false;
}

QString ReleaseAnalytics::installScope() { return {}; }

} // namespace kestro
