// The player's banners on scripted view timers: the undecodable-video banner's 10 s, and the
// OSD fallback notice over a real OSD plane and a real preferences file.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_store.h"
#include "domain/subtitle/osd_plane.h"
#include "domain/subtitle/subtitle_notifier.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "presentation/widgets/playback/osd_fallback_notice.h"
#include "presentation/widgets/playback/video_undecodable_notice.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// Replaces the shared view timers with scripted ones, so the notices' delays pass only when a test
// calls advance(). The members depend on each other in this order: the timers run on the clock,
// and the installed instance uses the timers' starter, so it has to be the first of them to go.
class PlayerNoticeTest : public ::testing::Test {
protected:
    void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }

    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    ScopedInstance<ViewTimers> viewTimers{ViewTimers{timers.starter()}};
};

// The fields are the codec, the bit depth if known, and whether the picture failed mid-stream,
// which selects the banner's wording.
const VideoUndecodable kHevc{QStringLiteral("hevc"), 10, false};
const VideoUndecodable kAv1{QStringLiteral("av1"), std::nullopt, true};

TEST_F(PlayerNoticeTest, TheUndecodableBannerShowsEachNewVerdictForTenSeconds) {
    VideoUndecodableNotice notice;
    EXPECT_FALSE(notice.visible());
    notice.setVerdict(kHevc);
    ASSERT_TRUE(notice.visible());
    EXPECT_TRUE(notice.text().startsWith("This video's picture can't be decoded")) << notice.text().toStdString();
    // At 9 s the equal verdict arrives. Had it restarted the countdown, the banner would last
    // until 19 s; instead it is gone one second later, at 10 s.
    timers.advance(9s);
    notice.setVerdict(VideoUndecodable{kHevc}); // an equal verdict does not restart the 10 s
    timers.advance(1s);
    EXPECT_FALSE(notice.visible());
    notice.setVerdict(kHevc);
    EXPECT_FALSE(notice.visible()) << "the same verdict again stays hidden";

    // A different verdict shows at once, although the one before it has already had its time.
    notice.setVerdict(kAv1);
    EXPECT_TRUE(notice.visible());
    EXPECT_TRUE(notice.text().startsWith("The rest of this video's picture")) << "mid-stream";
    notice.setKeepShown(true);
    timers.advance(30s);
    EXPECT_TRUE(notice.visible()) << "the controls hold it";
    // The 10 s ran out long ago while the banner was held, so releasing the hold hides it
    // immediately instead of starting a new countdown.
    notice.setKeepShown(false);
    EXPECT_FALSE(notice.visible());

    notice.setVerdict(std::nullopt);
    // Clearing the verdict also cancels the countdown, so no timer is left to fire for a banner
    // that no longer exists.
    EXPECT_EQ(timers.pending(), 0);
    notice.setVerdict(kAv1);
    EXPECT_TRUE(notice.visible()) << "after no verdict the last one is forgotten";
}

TEST_F(PlayerNoticeTest, AVerdictThatCameWhileSuppressedShowsAfterwards) {
    VideoUndecodableNotice notice;
    notice.setSuppressed(true);
    notice.setVerdict(kHevc);
    EXPECT_FALSE(notice.visible());
    // No countdown runs while the banner is suppressed. That is why the 20 s below use up nothing
    // and the full 10 s begin only when the suppression ends.
    EXPECT_EQ(timers.pending(), 0);
    timers.advance(20s);
    notice.setSuppressed(false);
    EXPECT_TRUE(notice.visible());
    timers.advance(10s);
    EXPECT_FALSE(notice.visible());
}

// An OSD plane whose two routes were reverted for `reason`: an automatic fallback of the
// video-plane host with its verdict id.
class OsdFallbackNoticeTest : public PlayerNoticeTest {
protected:
    // Writes the reverts to a real preferences file and then builds a plane that reads them, so
    // the verdict comes from the plane's own logic. Both routes get the same reason and build,
    // which gives ids such as "b:anr@41|b_prime:anr@41". Calling it again with another reason
    // replaces the plane and changes the id.
    void startPlane(const QString& reason) {
        std::unique_ptr<PreferencesStore> planePrefs =
            runTask(PreferencesStore::open(temp.filePath(QStringLiteral("plane.json"))));
        runTask(planePrefs->setBool(OsdPlane::kEnabledKey, true));
        for (const char* prefix : {"osd_plane_", "osd_texture_"}) {
            runTask(planePrefs->setString(QLatin1String(prefix) + "revert_reason", reason));
            // The same number as currentVersionCode below, so the reverts belong to the running
            // build.
            runTask(planePrefs->setInt(QLatin1String(prefix) + "revert_build", 41));
        }
        // Ends the old instance before the new plane is constructed. emplace() alone would build
        // its argument first, while the old one was still installed.
        plane.reset();
        plane.emplace(OsdPlane{OsdPlane::Sources{
            .store = SharedFuture<PreferencesStore*>::ready(planePrefs.get()),
            .nowMs = [] { return qint64(10'000); },
            .loadExitRecords = {},
            .deviceFacts = {},
            .currentVersionCode = [] { return 41; },
            .remoteVerdictFor = [](const RemoteFlag&) { return RemoteVerdict{}; },
            .compiledTextureOsdDefaultFor = {}}});
        runTask((*plane)->initialize());
        // The plane holds only a raw pointer to its store, so the store is kept here. Moving the
        // unique_ptr does not move the store, and earlier ones stay alive as well.
        planeStores.push_back(std::move(planePrefs));
    }

    // A notice over the preferences file as a fresh launch opens it.
    std::unique_ptr<OsdFallbackNotice> launch(bool subtitleSelected = true) {
        // Lets the previous store finish its writes before the file is opened again; otherwise the
        // new launch might not see the verdict id that was saved as shown.
        if (prefs)
            runTask(prefs->settle());
        prefs = runTask(PreferencesStore::open(temp.filePath(QStringLiteral("prefs.json"))));
        auto notice = std::make_unique<OsdFallbackNotice>();
        notice->setStore(prefs.get());
        // Looks at `undrawable` when it is called, so a test can change which tracks are drawable
        // while the notice is running.
        notice->setImageBlockOf([this](const QString& id) -> std::optional<ImageSubtitleBlock> {
            if (undrawable.contains(id))
                return ImageSubtitleBlock::unavailable;
            return std::nullopt;
        });
        notice->setOnVideoPlane(true);
        notice->setSubtitleSelected(subtitleSelected);
        // Everything the decision depends on is set before this, and the notice may already have a
        // message when launch() returns.
        notice->start();
        return notice;
    }

    test::AppLogTail log;
    test::TempDir temp;
    // Declared before the plane and so destroyed after it, as the plane still points into these
    // stores.
    std::vector<std::unique_ptr<PreferencesStore>> planeStores;
    std::optional<ScopedInstance<OsdPlane>> plane;
    std::unique_ptr<PreferencesStore> prefs;
    QStringList undrawable;
};

TEST_F(OsdFallbackNoticeTest, TheFallbackShowsOncePerVerdictAcrossLaunches) {
    startPlane(QStringLiteral("anr"));
    std::unique_ptr<OsdFallbackNotice> notice = launch();
    ASSERT_EQ(notice->message(), OsdFallbackNotice::Message::fallback);
    EXPECT_EQ(notice->messageKey(), "osd-fallback-notice");
    EXPECT_TRUE(notice->text().startsWith("Engine-drawn subtitles ran into a problem"));
    // The log line carries the verdict id and appears exactly once for one showing.
    EXPECT_EQ(log.lines("showing the subtitle fallback notice (b:anr@41|b_prime:anr@41)").size(), 1);
    timers.advance(8s);
    EXPECT_EQ(notice->message(), OsdFallbackNotice::Message::none);
    // The id itself is saved, not a mere "shown" flag. This is what lets a later revert with
    // another reason or build show the notice again.
    EXPECT_EQ(prefs->getString(OsdFallbackNotice::kShownKey), "b:anr@41|b_prime:anr@41");

    notice = launch();
    EXPECT_EQ(notice->message(), OsdFallbackNotice::Message::none) << "the same verdict after a restart";
    notice->setOnVideoPlane(false);
    notice->setOnVideoPlane(true);
    EXPECT_EQ(notice->message(), OsdFallbackNotice::Message::none);

    // The reason is part of the id, so it becomes "b:crash@41|b_prime:crash@41" and no longer
    // equals the saved one. The pick count change that follows gives the running notice an
    // occasion to look again.
    startPlane(QStringLiteral("crash"));
    notice->setSubtitlePickCount(1);
    EXPECT_EQ(notice->message(), OsdFallbackNotice::Message::fallback) << "a new verdict id";

    startPlane(QStringLiteral("oom"));
    notice = launch(false);
    EXPECT_EQ(notice->message(), OsdFallbackNotice::Message::none) << "no subtitle selected";
    // The subtitle is selected while the notice is off the video plane, so selection alone is not
    // enough; the message waits until the host is the video plane again.
    notice->setOnVideoPlane(false);
    notice->setSubtitleSelected(true);
    EXPECT_EQ(notice->message(), OsdFallbackNotice::Message::none) << "the texture has no verdict";
    notice->setOnVideoPlane(true);
    EXPECT_EQ(notice->message(), OsdFallbackNotice::Message::fallback);
}

TEST_F(OsdFallbackNoticeTest, TheImageMessageKeysByTrackAndPickAndGoesWhenDrawable) {
    // No startPlane() here: without a revert there is no fallback verdict, so a message in this
    // test can only be the image one.
    undrawable = {QStringLiteral("3")};
    std::unique_ptr<OsdFallbackNotice> notice = launch();
    EXPECT_EQ(notice->message(), OsdFallbackNotice::Message::none) << "no fallback verdict";
    notice->setImageTrackId(QStringLiteral("3"));
    ASSERT_EQ(notice->message(), OsdFallbackNotice::Message::image);
    EXPECT_EQ(notice->messageKey(), "image-subtitle-notice");
    EXPECT_EQ(notice->text(), imageSubtitleNoticeText());
    EXPECT_EQ(log.lines("image subtitle 3 cannot be drawn here (unavailable)").size(), 1);
    timers.advance(8s);
    EXPECT_EQ(notice->message(), OsdFallbackNotice::Message::none) << "once per track and pick";

    // The pick count is part of the key, so choosing the same track again counts as a new request
    // and the message returns.
    notice->setSubtitlePickCount(1); // the same track picked again
    EXPECT_EQ(notice->message(), OsdFallbackNotice::Message::image);
    undrawable.clear();
    // The notice asks again about the track on this signal, finds it drawable and withdraws the
    // message together with its 8 s timer.
    emit OsdPlane::instance().imageBlockChanges().changed();
    EXPECT_EQ(notice->message(), OsdFallbackNotice::Message::none) << "drawable now: gone at once";
    EXPECT_EQ(timers.pending(), 0);

    undrawable = {QStringLiteral("3")};
    notice->setSuppressed(true);
    // A pick made while suppressed is not used up: the message for track 3 and pick 2 appears once
    // the suppression ends.
    notice->setSubtitlePickCount(2);
    EXPECT_EQ(notice->message(), OsdFallbackNotice::Message::none);
    notice->setSuppressed(false);
    EXPECT_EQ(notice->message(), OsdFallbackNotice::Message::image);
}

// The rule on its own, without timers or files. Its arguments are the id last shown, whether a
// subtitle is selected, and the current verdict id. It says yes only when a subtitle is selected
// and the current id is neither empty nor equal to the last one; an empty id means there was no
// fallback.
TEST(OsdFallbackNoticeRuleTest, ShowsForANewVerdictWithASubtitle) {
    const QString id = QStringLiteral("b:anr@41|b_prime:anr@41");
    EXPECT_TRUE(shouldShowOsdFallbackNotice(std::nullopt, true, id));
    EXPECT_TRUE(shouldShowOsdFallbackNotice(QStringLiteral("b:x@1|b_prime:x@1"), true, id));
    EXPECT_FALSE(shouldShowOsdFallbackNotice(id, true, id));
    EXPECT_FALSE(shouldShowOsdFallbackNotice(std::nullopt, false, id));
    EXPECT_FALSE(shouldShowOsdFallbackNotice(std::nullopt, true, QString()));

    SubtitleTrackInfo pgs{.id = QStringLiteral("4"), .codec = QStringLiteral("hdmv_pgs_subtitle")};
    // A track counts as renderable unless it is marked otherwise, so an image codec alone does not
    // block it.
    EXPECT_EQ(imageSubtitleBlockOf(pgs), std::nullopt);
    pgs.mpvCanRender = false;
    EXPECT_EQ(imageSubtitleBlockOf(pgs), ImageSubtitleBlock::unavailable);
    SubtitleTrackInfo srt{.id = QStringLiteral("2"), .codec = QStringLiteral("subrip"),
                          .mpvCanRender = false};
    // The block concerns image formats only: a text track with the same mark gives no block and so
    // no image message.
    EXPECT_EQ(imageSubtitleBlockOf(srt), std::nullopt);
}

} // namespace
} // namespace kestro
