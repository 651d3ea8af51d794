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

} // namespace kestro
