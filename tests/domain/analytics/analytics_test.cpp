/*
 * Checks that analytics reports carry values from fixed vocabularies and go out no more often than
 * their keys and caps allow. The first tests call the normalizers, the daily cap and the report
 * marks directly. Most later ones use a fixture whose restart() builds a new gate and client over
 * the same preferences, while one fake service keeps recording, so event counts span restarts.
 * Keys that must outlive a process sit in the preferences, per-process keys in the gate. The last
 * test drives the playback tracker with a scripted clock.
 */
#include <gtest/gtest.h>

#include "domain/analytics/analytics_gate.h"
#include "domain/analytics/playback_analytics.h"
#include "domain/analytics/release_normalizers.h"
#include "domain/diagnostics/playback_tracker.h"
#include "domain/diagnostics/release_analytics.h"
#include "domain/diagnostics/security_analytics.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "tamb_status/tamb_fixture.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

TEST(AnalyticsNormalizers, GiveTheClosedVocabularies) {
    // Versions shrink to major and minor: 0.38.0 gives 0.38, and v07.010 loses its prefix and
    // leading zeros to give 7.10. Names without a usable number become git or unknown, so the raw
    // text is not sent.
    EXPECT_EQ(normalizeMinorVersion("0.38.0"), "0.38");
    EXPECT_EQ(normalizeMinorVersion("N-42-gabc123"), "git");
    EXPECT_EQ(normalizeMinorVersion("ffmpeg version 6.1.1"), "6.1");
    EXPECT_EQ(normalizeMinorVersion(""), "unknown");
    EXPECT_EQ(normalizeMinorVersion("v07.010"), "7.10");
    EXPECT_EQ(sanitizeEngineTag("v0.41.0-kestro.rc8"), "v0.41.0-kestro.rc8");
    EXPECT_EQ(sanitizeEngineTag("0.41.0"), "unknown");
    EXPECT_EQ(bitDepthWire(9), "other");
    EXPECT_EQ(bitDepthWire(0), "unknown");
    EXPECT_EQ(bitDepthWire(10), "10");
    // A bucket includes its lower bound: 999 ms is still lt_1s, while 3000 ms is already 3_10s and
    // 10000 ms ge_10s.
    EXPECT_EQ(ttffBucket(999ms), "lt_1s");
    EXPECT_EQ(ttffBucket(3000ms), "3_10s");
    EXPECT_EQ(ttffBucket(10000ms), "ge_10s");
    EXPECT_EQ(ttffBucket(std::nullopt), "none");
    // Case and outer spaces are ignored and a dash becomes an underscore. An unlisted decoder
    // gives other and a missing one unknown, while an empty audio output below gives none.
    EXPECT_EQ(normalizeHwdec("VideoToolbox-Copy"), "videotoolbox_copy");
    EXPECT_EQ(normalizeHwdec(" vaapi-copy "), "vaapi_copy");
    EXPECT_EQ(normalizeHwdec("nvdec"), "nvdec");
    EXPECT_EQ(normalizeHwdec("vdpau"), "vdpau");
    EXPECT_EQ(normalizeHwdec("drm-copy"), "drm_copy");
    EXPECT_EQ(normalizeHwdec("cuda"), "other");
    EXPECT_EQ(normalizeHwdec(std::nullopt), "unknown");
    EXPECT_EQ(normalizeAo("PipeWire"), "pipewire");
    EXPECT_EQ(normalizeAo("pulse"), "pulse");
    EXPECT_EQ(normalizeAo("alsa"), "alsa");
    EXPECT_EQ(normalizeAo("jack"), "other");
    EXPECT_EQ(normalizeAo(""), "none");
    EXPECT_EQ(normalizeVideoCodec("rv40"), "realvideo");
    EXPECT_EQ(normalizeVideoCodec("HEV1"), "hevc");
    EXPECT_EQ(normalizeVideoCodec("prores"), "other");
    EXPECT_EQ(tlsModeWire("unverifiedUserOptOut"), "unverified_user_opt_out");
    EXPECT_EQ(tlsModeWire("bogus"), "unknown");
    EXPECT_EQ(playbackVoWire("textureDefault"), "texture_default");
    EXPECT_EQ(playbackVoWire("tessel"), "unknown");
    EXPECT_EQ(platformWire("linux"), "linux");
}

TEST(AnalyticsDailyCap, DecodesAndTakesPerLocalDay) {
    EXPECT_EQ(DailyCap::decode(QStringLiteral("2024-01-15|3")), (DailyCap{"2024-01-15", 3}));
    // These malformed texts decode to an empty cap instead of an error, just as a missing
    // preference does.
    for (const char* bad : {"2024-01-15", "2024-01-15|3|4", "24-01-15|3", "2024-01-15|-1",
                            "2024-01-15|x", ""})
        EXPECT_EQ(DailyCap::decode(QString::fromLatin1(bad)), DailyCap{}) << bad;
    EXPECT_EQ(DailyCap::decode(std::nullopt), DailyCap{});
    const QDate day(2024, 1, 15);
    // take() returns the cap to store, or nothing when the day is used up: 19 becomes 20, 20 is
    // refused, and the next day starts again at 1.
    EXPECT_EQ(DailyCap({"2024-01-15", 19}).take(day, 20), (DailyCap{"2024-01-15", 20}));
    EXPECT_EQ(DailyCap({"2024-01-15", 20}).take(day, 20), std::nullopt);
    EXPECT_EQ(DailyCap({"2024-01-15", 20}).take(day.addDays(1), 20), (DailyCap{"2024-01-16", 1}));
}

TEST(AnalyticsReportMarks, KeepTheLast64KeysOfOneScope) {
    QStringList stored{"scope"};
    for (int i = 0; i < 64; ++i)
        stored << QStringLiteral("k%1").arg(i);
    EXPECT_FALSE(nextReportMarks(stored, "scope", "k5").due);
    // The scope stands in front of the keys, so 64 keys make 65 entries. k64 is one key too many:
    // k0 drops out and the size stays at 65.
    const ReportMarks next = nextReportMarks(stored, "scope", "k64");
    EXPECT_TRUE(next.due);
    EXPECT_EQ(next.marks.size(), 65);
    EXPECT_EQ(next.marks[1], "k1") << "the oldest fell out";
    EXPECT_TRUE(nextReportMarks(next.marks, "scope", "k0").due) << "so it may be sent again";
    // A changed scope throws away the old keys, so k5 is the one key left even though the stored
    // list held 64.
    EXPECT_EQ(nextReportMarks(stored, "other", "k5").marks, (QStringList{"other", "k5"}));
}

// Plays out process restarts inside one test: preferences, service, timers and clock stay, while
// restart() rebuilds the gate and the client. Each test calls restart() before its first report,
// since nothing is set up until then, and sets build and on before that call.
class AnalyticsFakeTest : public ::testing::Test {
protected:
    // A new process over the same preferences file.
    void restart() {
        // The old client and gate were given raw pointers to prefs.store, so they go before
        // reopen(). A plain assignment would also build the new ScopedInstance before destroying
        // the old one.
        slot_.reset();
        gate_.reset();
        prefs.reopen();
        gate_ = std::make_unique<ScopedInstance<AnalyticsGate>>(AnalyticsGate{});
        AnalyticsGate::instance().preferences = prefs.store.get();
        AnalyticsGate::instance().buildNumber = [this] { return build; };
        slot_ = std::make_unique<ScopedInstance<TambStatusSlot>>(TambStatusSlot{});
        if (!on)
            return;
        TambEnvironment environment;
        environment.preferences = prefs.store.get();
        environment.binding = fixedBinding("machine-a");
        environment.connectivity = std::make_shared<ScriptedConnectivity>();
        environment.timers = timers.starter();
        runTask(TambStatus::init(tambConfigFor(service.server.baseUrl()), environment));
        ReleaseAnalytics::sdkSettled(true);
    }
    std::vector<Json> events(const std::string& name) const {
        std::vector<Json> found;
        // Covers single-event requests only; events sent in a batch go to another path and must be
        // read from there.
        for (const RecordedRequest& request : service.to("/api/v1/track"))
            if (request.json()["event_name"] == name)
                found.push_back(request.json());
        return found;
    }
    // Builds a status for the wanted summary: ok is one ready key, lost the same key with a
    // reason, and checking a vault still opening with no key listed.
    VaultStatus vault(VaultSummaryState state) {
        VaultStatus status;
        status.phase = VaultPhase::open;
        VaultKeyView key;
        key.protection = KeyProtection::linuxSecretService;
        key.isCurrent = true;
        key.secretRows = 2;
        key.health = state == VaultSummaryState::lost ? VaultKeyHealth::lost : VaultKeyHealth::ready;
        if (state == VaultSummaryState::lost)
            key.lostReason = VaultLostReason::unknownKid;
        if (state != VaultSummaryState::checking)
            status.keys.push_back(key);
        else
            status.phase = VaultPhase::opening;
        return status;
    }

    ScriptedClock clock;
    ScriptedTimers timers{clock};
    FakeTambService service;
    TambPreferences prefs;
    int build = 100;
    bool on = true;

private:
    std::unique_ptr<ScopedInstance<AnalyticsGate>> gate_;
    std::unique_ptr<ScopedInstance<TambStatusSlot>> slot_;

protected:
    ~AnalyticsFakeTest() override {
        // Same order as in restart(), done while the preferences, service and timers still exist.
        slot_.reset();
        gate_.reset();
    }
};

TEST_F(AnalyticsFakeTest, EngineProfileGoesOncePerBuildAcrossRestarts) {
    restart();
    // The long texts here and the short ones below normalize to the same versions. The first call
    // sends, the second finds the mark, and the third finds it in the reopened preferences.
    runTask(ReleaseAnalytics::reportEngineProfile("v0.41.0", "ffmpeg version 6.1.1", "mpv 0.38.0"));
    runTask(ReleaseAnalytics::reportEngineProfile("v0.41.0", "6.1", "0.38"));
    restart();
    runTask(ReleaseAnalytics::reportEngineProfile("v0.41.0", "6.1", "0.38"));
    ASSERT_EQ(events("engine_profile").size(), 1u);
    const Json sent = events("engine_profile")[0];
    EXPECT_EQ(sent["event_category"], "stability");
    EXPECT_EQ(sent["properties"], (Json{{"engine", "v0.41.0"}, {"mpv_version", "0.38"},
                                        {"ffmpeg_version", "6.1"}}));
    build = 101;
    restart();
    runTask(ReleaseAnalytics::reportEngineProfile("v0.41.0", "6.1", "0.38"));
    EXPECT_EQ(events("engine_profile").size(), 2u);
    // The scope joins install and build, so build 101 replaced the list of build 100 and it holds
    // one key again.
    const QStringList marks = *prefs.store->getStringList("release_engine_profile_reported");
    EXPECT_EQ(marks, (QStringList{ReleaseAnalytics::installScope() + "|101", "engine_profile"}));
    EXPECT_EQ(ReleaseAnalytics::installScope().size(), 12);
}

TEST_F(AnalyticsFakeTest, FeatureArmsAndFunnelStepsGoOncePerKey) {
    restart();
    const FlagDecision remote{true, FlagReason::compiledDefault, std::nullopt};
    // The second call repeats the first and is dropped, and engineOverrides adds no event. The
    // last call differs in revision and engine, so it is sent, with -2 raised to 0 and the odd tag
    // turned into unknown.
    runTask(ReleaseAnalytics::reportFeatureArm(RemoteFlag::videoPlane, remote, 3, "v0.41.0"));
    runTask(ReleaseAnalytics::reportFeatureArm(RemoteFlag::videoPlane, remote, 3, "v0.41.0"));
    runTask(ReleaseAnalytics::reportFeatureArm(RemoteFlag::engineOverrides, remote, 3, "v0.41.0"));
    runTask(ReleaseAnalytics::reportFeatureArm(RemoteFlag::videoPlane, remote, -2, "odd tag"));
    ASSERT_EQ(events("feature_arm").size(), 2u) << "a new revision and engine send again";
    EXPECT_EQ(events("feature_arm")[1]["properties"]["flags_rev"], 0);
    EXPECT_EQ(events("feature_arm")[1]["properties"]["engine"], "unknown");

    // The result is also true for a step already sent: the same call from build 101 returns true
    // but adds no request. Unlike the engine profile, this key does not depend on the running
    // build.
    EXPECT_TRUE(runTask(ReleaseAnalytics::reportUpdateFunnel(UpdateChannelWire::stableFallback,
                                                             UpdateFunnelStage::downloadOk, 120)));
    build = 101;
    restart();
    EXPECT_TRUE(runTask(ReleaseAnalytics::reportUpdateFunnel(UpdateChannelWire::stableFallback,
                                                             UpdateFunnelStage::downloadOk, 120)));
    ASSERT_EQ(events("update_funnel").size(), 1u) << "whatever build runs";
    EXPECT_EQ(events("update_funnel")[0]["properties"],
              (Json{{"channel", "stable_fallback"}, {"stage", "download_ok"}}));
    EXPECT_EQ(events("update_funnel")[0]["event_category"], "update");
}

TEST_F(AnalyticsFakeTest, OpenResultsStopAtTwentyADayAndStartAgainAfterMidnight) {
    restart();
    const QDateTime late(QDate(2024, 3, 1), QTime(23, 59, 0));
    clock.setWallMicros(late.toMSecsSinceEpoch() * 1000);
    PlaybackOpenResultEvent event;
    event.sourceType = QStringLiteral("webdav");
    event.vo = QStringLiteral("textureDefault");
    event.hwdec = QStringLiteral("vaapi");
    event.ao = QStringLiteral("pipewire");
    for (int i = 0; i < 21; ++i)
        runTask(ReleaseAnalytics::reportPlaybackOpenResult(event));
    ASSERT_EQ(events("playback_open_result").size(), 20u);
    EXPECT_EQ(events("playback_open_result")[0]["properties"],
              (Json{{"source_type", "webdav"}, {"result", "ok"}, {"vo", "texture_default"},
                    {"hwdec", "vaapi"}, {"codec", "none"}, {"bit_depth", "unknown"},
                    {"ao", "pipewire"}, {"tls_mode", "unknown"}, {"ttff_bucket", "none"}}));
    // The clock stood at 23:59 local time, so it is now 00:01 on 2 March. The report refused as
    // the twenty-first is accepted, and the stored count starts at 1.
    clock.advance(2min);
    runTask(ReleaseAnalytics::reportPlaybackOpenResult(event));
    EXPECT_EQ(events("playback_open_result").size(), 21u);
    EXPECT_EQ(prefs.store->getString("release_playback_open_result_cap"), "2024-03-02|1");
}

TEST_F(AnalyticsFakeTest, VaultStatusSendsEachChangeAndNothingForAnUnchangedRestart) {
    restart();
    // A vault still being checked has no result yet: nothing is sent and no key is stored, so the
    // first real state still counts as a change.
    runTask(SecurityAnalytics::reportVaultStatus(vault(VaultSummaryState::checking)));
    EXPECT_FALSE(prefs.store->containsKey("security_vault_status_reported"));
    // Each state is compared with the last one sent, not with all earlier ones, so the return to
    // ok is a third event. After the restart ok matches the stored state and adds none.
    for (const auto state : {VaultSummaryState::ok, VaultSummaryState::lost, VaultSummaryState::ok})
        runTask(SecurityAnalytics::reportVaultStatus(vault(state)));
    restart();
    runTask(SecurityAnalytics::reportVaultStatus(vault(VaultSummaryState::ok)));
    const auto sent = events("vault_status");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0]["properties"], (Json{{"platform", "linux"},
                                           {"protection", "linux_secret_service"},
                                           {"status", "ok"}, {"lost_reason", "none"}}));
    EXPECT_EQ(sent[1]["properties"]["status"], "lost");
    EXPECT_EQ(sent[1]["properties"]["lost_reason"], "unknown_kid");
    EXPECT_EQ(sent[0]["event_category"], "security");
}

TEST_F(AnalyticsFakeTest, PerProcessReportsGoOnceAndAreTakenWhileOff) {
    on = false;
    restart();
    const TlsProbeResult expired{TlsCertificateProblem::expired, TlsOsTrust::no,
                                 TlsFailureHop::origin};
    runTask(SecurityAnalytics::reportTlsCaBundleRejected());
    runTask(SecurityAnalytics::reportTlsCertRejected(expired, "open", "emby"));
    on = true;
    // The same process, the client now running: the keys stay taken.
    auto& keys = AnalyticsGate::instance().processKeys;
    // Copied before restart() destroys the gate that keys refers to. The new gate would start
    // empty, so the copy is put back to play the same process.
    const QSet<QString> taken = keys;
    restart();
    AnalyticsGate::instance().processKeys = taken;
    runTask(SecurityAnalytics::reportTlsCaBundleRejected());
    runTask(SecurityAnalytics::reportTlsCertRejected(expired, "open", "emby"));
    EXPECT_TRUE(events("tls_cert_rejected").empty());
    EXPECT_TRUE(events("tls_ca_bundle_rejected").empty());
    // The phase is part of the key, so midstream is sent once although open was taken while off.
    runTask(SecurityAnalytics::reportTlsCertRejected(expired, "midstream", "emby"));
    runTask(SecurityAnalytics::reportTlsCertRejected(expired, "midstream", "emby"));
    runTask(SecurityAnalytics::reportCredentialsReentryShown(CredentialStatus::needsReentry, "emby"));
    runTask(SecurityAnalytics::reportCredentialsReentryShown(CredentialStatus::needsReentry, "emby"));
    runTask(SecurityAnalytics::reportCredentialsReentryShown(CredentialStatus::pending, "emby"));
    runTask(SecurityAnalytics::reportCredentialsMigrated({3, true, false}));
    runTask(SecurityAnalytics::reportCredentialsMigrated({3, true, false}));
    ASSERT_EQ(events("tls_cert_rejected").size(), 1u);
    EXPECT_EQ(events("tls_cert_rejected")[0]["properties"],
              (Json{{"source_type", "emby"}, {"platform", "linux"}, {"reason", "expired"},
                    {"hop", "origin"}, {"os_trusts", "no"}, {"phase", "midstream"}}));
    ASSERT_EQ(events("credentials_reentry_shown").size(), 1u);
    EXPECT_EQ(events("credentials_reentry_shown")[0]["properties"]["cause"], "lost");
    ASSERT_EQ(events("credentials_migrated").size(), 1u);
    EXPECT_EQ(events("credentials_migrated")[0]["properties"],
              (Json{{"sources_bucket", "2_5"}, {"had_danmaku", "yes"}, {"scrubbed", "no"}}));
}

TEST_F(AnalyticsFakeTest, OffEveryReportLeavesNoKeyAndSendsNothing) {
    on = false;
    restart();
    // Stored keys work the other way round from process keys: a report made while off must leave
    // no mark, or it would count as sent once reporting is on.
    ReleaseAnalytics::sdkSettled(false);
    runTask(ReleaseAnalytics::reportEngineProfile("v0.41.0", "6.1", "0.38"));
    runTask(ReleaseAnalytics::reportTextureSubsReverted(TextureSubsRevertReason::anr));
    runTask(ReleaseAnalytics::reportPlaybackOpenResult({}));
    EXPECT_FALSE(runTask(ReleaseAnalytics::reportUpdateFunnel(UpdateChannelWire::stable,
                                                              UpdateFunnelStage::offer, 7)));
    runTask(SecurityAnalytics::reportVaultStatus(vault(VaultSummaryState::ok)));
    runTask(SecurityAnalytics::reportCredentialsMigrated({1, false, false}));
    EXPECT_EQ(ReleaseAnalytics::installScope(), "");
    EXPECT_TRUE(prefs.store->keys().isEmpty()) << prefs.store->keys().join(",").toStdString();
    EXPECT_EQ(service.server.requestCount(), 0u);
    EXPECT_TRUE(timers.started.empty());
}

TEST(AnalyticsPlaybackBuckets, NameCanvasAndRenderTimes) {
    // Size is counted in pixels and the bound is included: 1920 x 1080 is 2073600 and fits
    // le_1080p, while one more row gives 2075520 and moves up. A zero side gives none.
    EXPECT_EQ(canvasPixelBucket(1920, 1080), "le_1080p");
    EXPECT_EQ(canvasPixelBucket(1920, 1081), "le_1440p");
    EXPECT_EQ(canvasPixelBucket(0, 1080), "none");
    EXPECT_EQ(renderP95Bucket(16ms), "16_33ms");
    EXPECT_EQ(renderP95Bucket(std::nullopt), "none");
    EXPECT_EQ(toWire(SubDegrade::canvas075), "canvas_075");
    EXPECT_EQ(toWire(SubRenderer::tessel), "tessel");
    using M = PlaybackTracker::Micros;
    // 45 of 90 seconds is 50 percent. The reason completed gives 100 even at 5 of 90, a zero
    // duration gives 0 instead of dividing by it, and 2 of 3 seconds, 66.7, rounds to 67.
    EXPECT_EQ(PlaybackTracker::completionPercent(M(90s), M(45s), "exited"), 50);
    EXPECT_EQ(PlaybackTracker::completionPercent(M(90s), M(5s), "completed"), 100);
    EXPECT_EQ(PlaybackTracker::completionPercent(M(0s), M(5s), "exited"), 0);
    EXPECT_EQ(PlaybackTracker::completionPercent(M(3s), M(2s), "exited"), 67);
}

TEST_F(AnalyticsFakeTest, TheTrackerSendsWatchedTimeOnlyAndOneEnd) {
    restart();
    PlaybackTracker tracker;
    tracker.start(SourceType::webdav, false);
    tracker.setPlaying(true);
    // Six steps of ten seconds come out as two beats of 30; a flush with less than 30 seconds
    // gathered adds none.
    for (int i = 0; i < 6; ++i) {
        clock.advance(10s);
        tracker.flush();
    }
    clock.advance(5s);
    // Not counted: buffering, paused, in the background.
    tracker.setBuffering(true);
    // Buffering, background and pause take 20 seconds each, and these 60 must be missing from the
    // total of 65.
    clock.advance(20s);
    tracker.setBuffering(false);
    tracker.setForeground(false);
    clock.advance(20s);
    tracker.setForeground(true);
    tracker.setPlaying(false);
    clock.advance(20s);
    tracker.flush();
    TextureSubsEndFields subs;
    subs.renderer = SubRenderer::mpvCanvas;
    subs.kind = SubKind::ass;
    subs.canvasWidth = 1920;
    subs.canvasHeight = 1080;
    subs.renderP95 = 16ms;
    tracker.end(PlaybackTracker::Micros(90s), PlaybackTracker::Micros(45s), "exited", subs);
    // The second end is ignored, so the event keeps the subtitle fields of the first.
    tracker.end(PlaybackTracker::Micros(90s), PlaybackTracker::Micros(45s), "exited");
    // The beats travel in a batch request, so the event loop has to run until the service has
    // received it.
    processEventsUntil([&] { return !service.to("/api/v1/track/batch").empty(); });
    ASSERT_EQ(events("playback_start").size(), 1u);
    EXPECT_EQ(events("playback_start")[0]["properties"],
              (Json{{"source_type", "webdav"}, {"source_category", "fileShare"},
                    {"is_offline", false}}));
    ASSERT_EQ(events("playback_end").size(), 1u);
    EXPECT_EQ(events("playback_end")[0]["properties"],
              (Json{{"source_type", "webdav"}, {"source_category", "fileShare"},
                    {"completion_percent", 50}, {"end_reason", "exited"},
                    {"sub_renderer", "mpv_canvas"}, {"sub_kind", "ass"},
                    {"canvas_px_bucket", "le_1080p"}, {"sub_render_p95_bucket", "16_33ms"},
                    {"sub_degrade", "none"}}));
    const Json batch = service.to("/api/v1/track/batch")[0].json()["events"];
    std::vector<int> seconds;
    for (const Json& beat : batch)
        seconds.push_back(beat["properties"]["watched_seconds"]);
    EXPECT_EQ(seconds, (std::vector<int>{30, 30, 5})) << "65 s watched";
}

} // namespace
} // namespace kestro::test
