// The subtitle holder on a real libmpv player: the automatic pick per device language, the
// user's pick carried over a re-open, and external files added, listed and refused.
#include <gtest/gtest.h>

#include <memory>

#include "core/localization/locale_settings.h"
#include "domain/player/player_tracks.h"
#include "domain/subtitle/subtitle_notifier.h"
#include "player/native/native_player.h"
#include "player/player.h"
#include "player/velune.h"
#include "support/app_log_tail.h"
#include "support/clip_maker.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;
using test::runTask;

// Drives a real player and the subtitle holder together on a clip with several subtitle tracks.
// The fixture makes the clip, starts the engine with null outputs and attaches the holder; each
// test then opens the clip and asks for the automatic pick. Results arrive through the event loop,
// so the tests wait for a state with a time limit instead of reading it at once. They compare the
// holder's state with the engine's own selection and with the log.
bool engineDrawable(const SubtitleTrackInfo& t) {
    return !t.isBitmapSubtitle() || t.mpvCanRender;
}

// Each test gets its own player, holder, log view and temporary folder, so no pick carries over
// from one test to another.
class SubtitleServiceEngineTest : public test::TempDirTest {
protected:
    void SetUp() override {
        velune::Velune::ensureInitialized();
        clip = test::ClipMaker(temp.path()).make(test::subtitleTracksClip());
        front = std::make_unique<velune::Player>(velune::PlayerConfiguration{});
        auto* native = dynamic_cast<velune::NativePlayer*>(&front->platform());
        ASSERT_NE(native, nullptr);
        // The properties below are set only once the engine has finished starting.
        runTask(native->initialized().wait());
        // The null drivers of mpv let the clip load without a sound device or a window.
        runTask(native->setProperty(QStringLiteral("ao"), QStringLiteral("null")));
        runTask(native->setProperty(QStringLiteral("vo"), QStringLiteral("null")));
    }
    void TearDown() override {
        // The holder goes first, while the player it is attached to still exists.
        subtitles.dispose();
        // TearDown also runs after a SetUp that stopped early, when there may be no player yet.
        if (front)
            runTask(front->dispose());
    }

    // A fresh file: the holder reset and attached, then the clip opened paused.
    void openFresh() {
        // The reset also drops a remembered user pick, and attaching before the open lets the
        // holder follow the load from its start.
        subtitles.reset();
        subtitles.attachPlayer(*front, nullptr);
        reopen();
    }
    // Opens the same clip again without touching the holder, so whatever it remembers stays in
    // force. The track list is told of the change before the open begins.
    void reopen() {
        PlayerTracks::of(*front)->mediaChanging();
        runTask(front->open(velune::Media(clip), false));
    }
    // Waits until the wanted track is selected and loading has ended, and returns false after 15
    // seconds. Checking the id alone could accept a selection that is still under way.
    bool selectedIs(const QString& id) {
        return processEventsUntil(
            [&] {
                const auto& s = subtitles.state();
                return s.selectedTrack && s.selectedTrack->id == id && !s.isLoading;
            },
            15s);
    }
    // Asks the engine which subtitle track it has selected, as a check that does not rely on the
    // holder's state.
    QString engineSid() {
        auto* native = dynamic_cast<velune::NativePlayer*>(&front->platform());
        return runTask(native->getProperty(QStringLiteral("sid")));
    }

    test::AppLogTail log;
    QString clip;
    std::unique_ptr<velune::Player> front;
    // Declared after the player, so it is destroyed before it.
    SubtitleNotifier subtitles;
};

TEST_F(SubtitleServiceEngineTest, TheAutomaticPickFollowsTheDeviceLanguage) {
    // Tracks: 1 eng "English", 2 chi "简体", 3 chi "繁體", 4 eng "Forced", 5 eng "Styled".
    // No two cases in a row pick the same track: the engine keeps the last file's pick as it
    // loads the next, which would pass a case before its own pick ran.
    const std::vector<std::pair<QString, QString>> cases{
        {"zh-CN", "2"}, {"en-US", "1"}, {"zh-TW", "3"}, {"ja-JP", "1"}, {"zh-HK", "3"}, {"C", "1"},
    };
    for (const auto& entry : cases) {
        // The lambdas below capture these names, which C++17 does not allow for structured
        // bindings.
        const QString& tag = entry.first;
        const QString& expected = entry.second;
        SCOPED_TRACE(tag.toStdString());
        // Lives to the end of the turn, because the pick reads the device language while it runs.
        ScopedInstance<DeviceLanguagesSource> device{
            DeviceLanguagesSource{[tag] { return QStringList{tag}; }}};
        openFresh();
        runTask(subtitles.applySmartSubtitle(QString(), engineDrawable, false));
        ASSERT_TRUE(selectedIs(expected)) << (subtitles.state().selectedTrack
                                                  ? subtitles.state().selectedTrack->id.toStdString()
                                                  : "none");
        EXPECT_TRUE(subtitles.state().trackMetaReady);
        // The clip's five tracks and the Off entry, which comes first. An index in this list
        // therefore equals the track's number in the engine.
        EXPECT_EQ(subtitles.state().tracks.size(), 6u);
        // The holder may show the pick before the engine reports it, so this is waited for as
        // well.
        EXPECT_TRUE(processEventsUntil([&] { return engineSid() == expected; }, 5s));
    }
    EXPECT_EQ(log.lines(QStringLiteral("mpv did not report a loaded file")), QStringList{});
    // The forced flag came from the engine's track list.
    EXPECT_TRUE(subtitles.state().tracks[4].isForced);
    // A track that is not forced, to show that the flag is not simply set on all of them.
    EXPECT_FALSE(subtitles.state().tracks[1].isForced);
}

TEST_F(SubtitleServiceEngineTest, AUserPickSurvivesAReopen) {
    ScopedInstance<DeviceLanguagesSource> device{
        DeviceLanguagesSource{[] { return QStringList{QStringLiteral("en-US")}; }}};
    openFresh();
    runTask(subtitles.applySmartSubtitle(QString(), engineDrawable, false));
    // The automatic pick is track 1 here, so a later 3 can only come from the user's choice.
    ASSERT_TRUE(selectedIs("1"));
    runTask(subtitles.selectTrackByUser(subtitles.state().tracks[3]));
    ASSERT_TRUE(selectedIs("3"));

    subtitles.markStreamReopened();
    // The visible state is back to its defaults, yet the user's pick is kept apart from it for the
    // next open.
    EXPECT_EQ(subtitles.state(), SubtitleState{});
    reopen();
    // The same call that picked track 1 before must now restore track 3.
    runTask(subtitles.applySmartSubtitle(QString(), engineDrawable, false));
    ASSERT_TRUE(selectedIs("3"));
    EXPECT_TRUE(processEventsUntil([&] { return engineSid() == "3"; }, 5s));
    // Exactly one such line: the pick was restored on purpose and only once, not merely left
    // selected in the engine.
    EXPECT_TRUE(processEventsUntil(
        [&] {
            return log.lines(QStringLiteral("restoring the user's pick after a stream re-open: id=3"))
                       .size() == 1;
        },
        5s))
        << log.lines(QStringLiteral("[Subtitle]")).join('\n').toStdString();
}

TEST_F(SubtitleServiceEngineTest, AnAddedFileIsListedByTheEngineAndARefusedOneIsNot) {
    openFresh();
    runTask(subtitles.applySmartSubtitle(QString(), engineDrawable, false));
    // The added file comes after the first pick has settled; which track that was does not matter
    // here.
    ASSERT_TRUE(processEventsUntil([&] { return subtitles.state().selectedTrack.has_value(); }, 15s));
    const QString srt = temp.writeFile(QStringLiteral("Clip.eng.srt"),
                                       "1\n00:00:00,000 --> 00:00:04,000\nExternal line\n\n");
    // Counts the list entries whose id starts with "external_", which hold a place for an added
    // file until the engine lists it under an id of its own.
    const auto placeholders = [&] {
        int count = 0;
        for (const SubtitleTrackInfo& t : subtitles.state().tracks)
            count += t.id.startsWith(QStringLiteral("external_")) ? 1 : 0;
        return count;
    };

    runTask(subtitles.loadExternalSubtitle(srt, QStringLiteral("eng"), QStringLiteral("Clip.eng.srt")));
    EXPECT_EQ(log.lines(QStringLiteral("External subtitle added to player: Clip.eng.srt (lang=eng)"))
                  .size(),
              1);
    // All three must hold at once: the placeholder is gone, the track details are ready, and the
    // engine's entry carries the given title. During the change-over one of them may be true
    // without the others.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            const auto& tracks = subtitles.state().tracks;
            return placeholders() == 0 && subtitles.state().trackMetaReady &&
                   std::any_of(tracks.begin(), tracks.end(), [](const SubtitleTrackInfo& t) {
                       return t.isExternal && t.title == QStringLiteral("Clip.eng.srt");
                   });
        },
        15s))
        << [&] {
               // Built only if the wait fails: the tracks and the subtitle log at that moment.
               std::string all;
               for (const SubtitleTrackInfo& t : subtitles.state().tracks)
                   all += t.toString().toStdString() + "\n";
               return all + log.lines(QStringLiteral("[Subtitle]")).join('\n').toStdString();
           }();
    EXPECT_TRUE(runTask(subtitles.whenExternalTracksListed({QStringLiteral("Clip.eng.srt")})));
    // The size to return to after the refused files.
    const std::size_t listed = subtitles.state().tracks.size();

    // One path has no file behind it. The other wraps the file that was just accepted in an edl
    // address, so it is turned down for its form and not for its content.
    for (const QString& refused : {temp.filePath(QStringLiteral("missing.srt")),
                                   QStringLiteral("edl://") + srt}) {
        SCOPED_TRACE(refused.toStdString());
        // Moves past the earlier lines, so the count below covers this attempt alone.
        log.skip();
        runTask(subtitles.loadExternalSubtitle(refused));
        EXPECT_EQ(log.lines(QStringLiteral("Failed to load external subtitle: ") + refused).size(), 1);
        // A refused file must leave neither a placeholder nor a loading state behind.
        EXPECT_EQ(placeholders(), 0);
        EXPECT_FALSE(subtitles.state().isLoading);
    }
    EXPECT_EQ(subtitles.state().tracks.size(), listed);
}

} // namespace
} // namespace kestro
