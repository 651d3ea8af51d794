/*
 * Builds the release events, reduces their values to fixed labels or normalised forms, and limits
 * how often they repeat. The reports first wait for AnalyticsGate, which sdkSettled settles, and
 * stop there if it says no. Feature arm, engine profile and update funnel then go through sendOnce
 * with a report key that decides what counts as a repeat. Open results are limited by a daily cap
 * instead, and the texture subtitle revert has no limit here. The toWire and toName functions
 * supply the texts used in events and keys.
 */
#include "domain/diagnostics/release_analytics.h"

#include <QCryptographicHash>

#include "core/preferences/preferences_store.h"
#include "domain/analytics/analytics_gate.h"
#include "domain/analytics/release_normalizers.h"
#include "tamb_status/tamb_status.h"
#include "toolkit/async/failure_report.h"

namespace kestro {

namespace {
struct RevertReasonNames {
    TextureSubsRevertReason reason;
    const char* wire;
    const char* name;
};
// Rows have to stay in the order of TextureSubsRevertReason, because namesOf uses the enum value
// as the index and does not compare the reason column.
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

using Json = nlohmann::ordered_json;
const QString kReleaseTag = QStringLiteral("ReleaseAnalytics");
constexpr int kOpenResultsPerDay = 20;

std::string utf8(const QString& text) {
    return text.toStdString();
}
} // namespace

void ReleaseAnalytics::sdkSettled(bool started) {
    AnalyticsGate::instance().settle(started);
}

QString ReleaseAnalytics::installScope() {
    if (!TambStatus::isInitialized())
        return {};
    // Reads the cached id only; a missing or empty one gives an empty scope, so ids that are not
    // there yet do not all share the hash of an empty text.
    const std::optional<QString> id = TambStatus::instance().cachedDeviceId();
    if (!id || id->isEmpty())
        return {};
    return QString::fromLatin1(
               QCryptographicHash::hash(id->toUtf8(), QCryptographicHash::Sha256).toHex())
        .left(12);
}

QCoro::Task<> StabilityAnalytics::reportStartup() {
    co_return;
}

QString toWire(TextureSubsRevertReason reason) {
    return QString::fromLatin1(namesOf(reason).wire);
}

QString toString(TextureSubsRevertReason reason) {
    return QStringLiteral("TextureSubsRevertReason.") + QString::fromLatin1(namesOf(reason).name);
}

// Sends one arm per distinct set of facts. The report key is built from all the fields, so a
// changed decision, reason, revision or engine counts as a new report, and so does a new build.
QCoro::Task<> ReleaseAnalytics::reportFeatureArm(RemoteFlag flag, FlagDecision decision,
                                                 int flagsRev, QString engine) {
    if (!co_await AnalyticsGate::instance().ready())
        co_return;
    // Only a switch has an arm to report.
    if (flag.kind() != RemoteFlagKind::toggle)
        co_return;
    try {
        // The order of this list is the order of the event's properties; the report key uses the
        // sorted map instead.
        const std::vector<std::pair<QString, QString>> fields = {
            {QStringLiteral("flag"), flag.name()},
            {QStringLiteral("arm"), decision.on ? QStringLiteral("on") : QStringLiteral("off")},
            {QStringLiteral("reason"), toWire(decision.reason)},
            {QStringLiteral("flags_rev"), QString::number(std::max(flagsRev, 0))},
            {QStringLiteral("engine"), sanitizeEngineTag(engine)},
        };
        Json properties = Json::object();
        QMap<QString, QString> sorted;
        for (const auto& [key, value] : fields) {
            sorted.insert(key, value);
            // The revision goes out as a number, while the map holds it as text for the key. Both
            // clamp negatives, so -1 becomes 0.
            if (key == QLatin1String("flags_rev"))
                properties[utf8(key)] = std::max(flagsRev, 0);
            else
                properties[utf8(key)] = utf8(value);
        }
        // The key begins with the build and continues in alphabetical field order: for build 120
        // and revision 7 it reads "120|arm=on|engine=...|flag=...|flags_rev=7|reason=...".
        // Changing a field name or its format changes the key, and arms already reported would
        // then count as new.
        QString reportKey = QString::number(analyticsBuildNumber());
        for (auto it = sorted.begin(); it != sorted.end(); ++it)
            reportKey += QLatin1Char('|') + it.key() + QLatin1Char('=') + it.value();
        co_await sendOnce(QStringLiteral("stability"), QStringLiteral("feature_arm"),
                          std::move(properties), reportKey,
                          QStringLiteral("release_feature_arm_reported"));
    } catch (...) {
        bestEffort(FailureLevel::debug, kReleaseTag, QStringLiteral("feature_arm"));
    }
}

QCoro::Task<> ReleaseAnalytics::reportEngineProfile(QString engine, QString ffmpegVersion,
                                                    QString mpvVersion) {
    if (!co_await AnalyticsGate::instance().ready())
        co_return;
    try {
        PreferencesStore* store = co_await analyticsPreferences();
        const QString olderMarker = QStringLiteral("release_engine_profile_reported_build");
        // This marker is only cleared here and never consulted; the once-mark that counts is kept
        // under the key passed to sendOnce below.
        if (store->containsKey(olderMarker))
            co_await store->remove(olderMarker);
        // A braced list of pairs that each start with a string becomes a JSON object, not an
        // array.
        Json properties{{"engine", utf8(sanitizeEngineTag(engine))},
                        {"mpv_version", utf8(normalizeMinorVersion(mpvVersion))},
                        {"ffmpeg_version", utf8(normalizeMinorVersion(ffmpegVersion))}};
        // The report key is a constant, so unlike the feature arm, a change of engine or version
        // does not by itself make a new report.
        co_await sendOnce(QStringLiteral("stability"), QStringLiteral("engine_profile"),
                          std::move(properties), QStringLiteral("engine_profile"),
                          QStringLiteral("release_engine_profile_reported"));
    } catch (...) {
        bestEffort(FailureLevel::debug, kReleaseTag, QStringLiteral("engine_profile"));
    }
}

} // namespace kestro

namespace kestro {

QCoro::Task<> ReleaseAnalytics::reportTextureSubsReverted(TextureSubsRevertReason reason) {
    if (!co_await AnalyticsGate::instance().ready())
        co_return;
    // Neither a once-mark nor a cap applies, so a repeated call that passes the gate is handed on
    // again.
    Json properties{{"reason", utf8(toWire(reason))}, {"platform", utf8(platformWire("linux"))}};
    co_await trackAnalyticsQuietly(QStringLiteral("stability"),
                                   QStringLiteral("texture_subs_reverted"), std::move(properties));
}

namespace {
// Indexed by the value of PlaybackOpenOutcome, so the order has to match the enum. The names are
// in camel case because toWire converts them afterwards: "videoUndecodable" becomes
// "video_undecodable".
constexpr const char* kOpenOutcomeNames[] = {"ok",         "noPicture", "videoUndecodable",
                                             "unverified", "timeout",   "abandoned"};

// Gives one name for either side of the variant. std::get is reached only when no failure kind is
// held, so it finds an outcome.
QString nameOf(const PlaybackOpenResult& result) {
    if (const auto* kind = std::get_if<OpenFailureKind>(&result))
        return toWire(*kind);
    return QString::fromLatin1(
        kOpenOutcomeNames[static_cast<int>(std::get<PlaybackOpenOutcome>(result))]);
}
} // namespace

QString toWire(const PlaybackOpenResult& result) {
    return snakeCase(nameOf(result));
}

// Sends an open result while the day's allowance lasts. A missing source type is sent as
// "unknown"; the other optional facts are left to their normalisers.
QCoro::Task<> ReleaseAnalytics::reportPlaybackOpenResult(PlaybackOpenResultEvent event) {
    if (!co_await AnalyticsGate::instance().ready())
        co_return;
    try {
        Json properties{
            {"source_type", utf8(event.sourceType.value_or(QStringLiteral("unknown")))},
            {"result", utf8(toWire(event.result))},
            {"vo", utf8(playbackVoWire(event.vo.value_or(QString())))},
            {"hwdec", utf8(normalizeHwdec(event.hwdec))},
            {"codec", utf8(normalizeVideoCodec(event.codec))},
            {"bit_depth", utf8(bitDepthWire(event.bitDepth))},
            {"ao", utf8(normalizeAo(event.ao))},
            {"tls_mode", utf8(tlsModeWire(event.tlsMode))},
            {"ttff_bucket", utf8(ttffBucket(event.timeToFirstFrame))}};
        PreferencesStore* store = co_await analyticsPreferences();
        const QString capKey = QStringLiteral("release_playback_open_result_cap");
        // The counter is stored as text and decoded on each call. take gives back the updated
        // counter, or nothing once today's 20 are used, and then the event is dropped.
        const std::optional<DailyCap> taken =
            DailyCap::decode(store->getString(capKey)).take(analyticsToday(), kOpenResultsPerDay);
        if (!taken)
            co_return;
        const QString encoded = taken->encode();
        // The used slot is stored before the event goes out. If storing throws, the event is not
        // sent, so the cap cannot be passed by reports that were never counted.
        co_await store->setString(capKey, encoded);
        co_await trackAnalyticsQuietly(QStringLiteral("playback"),
                                       QStringLiteral("playback_open_result"),
                                       std::move(properties));
    } catch (...) {
        bestEffort(FailureLevel::debug, kReleaseTag, QStringLiteral("playback_open_result"));
    }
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
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new channel lacks a case.
    return {};
}

// Only stableFallback has more than one word, so for the other channels the name already is the
// wire text.
QString toWire(UpdateChannelWire channel) {
    return channel == UpdateChannelWire::stableFallback ? QStringLiteral("stable_fallback")
                                                        : toName(channel);
}

// Looks up by toName, not by wire text: "stableFallback" is found, "stable_fallback" is not. The
// match is exact and case-sensitive, and other text gives nullopt. A new channel has to be added
// to this list as well.
std::optional<UpdateChannelWire> updateChannelWireNamed(const QString& name) {
    for (auto channel : {UpdateChannelWire::stable, UpdateChannelWire::beta,
                         UpdateChannelWire::stableFallback, UpdateChannelWire::legacy})
        if (toName(channel) == name)
            return channel;
    return std::nullopt;
}

// These texts also form part of the once-mark key in reportUpdateFunnel; changing one would let a
// stage already reported be sent again.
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

QCoro::Task<bool> ReleaseAnalytics::reportUpdateFunnel(UpdateChannelWire channel,
                                                       UpdateFunnelStage stage, int build) {
    if (!co_await AnalyticsGate::instance().ready())
        co_return false;
    try {
        Json properties{{"channel", utf8(toWire(channel))}, {"stage", utf8(toWire(stage))}};
        // The key joins target build and stage, such as "412:download_ok". The channel is not part
        // of it, so the same stage of the same build through another channel counts as a repeat.
        const bool sent = co_await sendOnce(
            QStringLiteral("update"), QStringLiteral("update_funnel"), std::move(properties),
            QString::number(build) + QLatin1Char(':') + toWire(stage),
            QStringLiteral("release_update_funnel_reported"), false);
        co_return sent;
    } catch (...) {
        bestEffort(FailureLevel::debug, kReleaseTag, QStringLiteral("update_funnel"));
        // An exception looks to the caller just like a closed gate: false means the step is not
        // known to be sent.
        co_return false;
    }
}

} // namespace kestro
