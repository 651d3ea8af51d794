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
constexpr const char* kOpenResultNames[] = {
    "ok",           "noPicture",         "videoUndecodable",        "unverified",
    "timeout",      "abandoned",         "sourceMissing",           "sourceError",
    "streamServerUnavailable",           "smbUnsupported",          "playerFailed",
    "unsupportedVideoCodec",             "unrecognizedFormat",      "certificateRejected",
    "credentialsUnavailable",            "videoUndecodableSilent",  "nothingToPlay",
    "fileUnreadable"};
constexpr int kFirstOpenFailure = static_cast<int>(PlaybackOpenResult::sourceMissing);
} // namespace

QString toWire(PlaybackOpenResult result) {
    const QString name = QString::fromLatin1(kOpenResultNames[static_cast<int>(result)]);
    QString wire;
    for (const QChar c : name) {
        if (c.isUpper())
            wire += QLatin1Char('_') + c.toLower();
        else
            wire += c;
    }
    return wire;
}

std::optional<PlaybackOpenResult> playbackOpenResultForOpenFailure(const QString& name) {
    for (int i = kFirstOpenFailure; i < int(std::size(kOpenResultNames)); ++i) {
        if (name == QLatin1String(kOpenResultNames[i]))
            return static_cast<PlaybackOpenResult>(i);
    }
    return std::nullopt;
}

QCoro::Task<> ReleaseAnalytics::reportPlaybackOpenResult(PlaybackOpenResultEvent /*event*/) {
    co_return;
}

} // namespace kestro
