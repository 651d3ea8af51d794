// The engine's selection feed and the subtitle holder over an engine the test scripts: what the
// feed reports before and after a file is loaded, the 5 s wait for the engine's first report,
// the engine overriding a write made while it loaded, and the late-track passes.
#include <gtest/gtest.h>

#include <QHash>
#include <QSignalSpy>
#include <memory>
#include <optional>

#include "core/localization/locale_settings.h"
#include "domain/player/player_tracks.h"
#include "domain/subtitle/mpv_subtitle_selection_feed.h"
#include "domain/subtitle/subtitle_notifier.h"
#include "player/platform_player.h"
#include "player/player.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// Answers reads from its property table (a missing name is a property libmpv does not answer)
// and takes subtitle writes as libmpv does: "sid" becomes the written id.
class ScriptedEnginePlayer : public velune::PlatformPlayer {
public:
    ScriptedEnginePlayer() : PlatformPlayer(velune::PlayerConfiguration{}) {}

    // The write is recorded before the wait and "sid" changes after it. A test can therefore see
    // that a write has reached the engine while its effect is still held back. The track is taken
    // by value, so it lives in the coroutine across the suspension.
    QCoro::Task<> setSubtitleTrack(velune::SubtitleTrack track) override {
        writes << track.id;
        if (gate) {
            const SharedFuture<void> open = gate->future();
            co_await open;
        }
        properties.insert(QStringLiteral("sid"), track.id);
    }
    // Publishes a list through the player's own tracks controller, so the code under test receives
    // it as it would from a real platform player.
    void list(const velune::Tracks& tracks) { controllers().tracks.add(tracks); }

    QHash<QString, QString> properties;
    QStringList writes;
    int reads = 0;
    // While set, writes wait until it completes.
    std::optional<SharedFuture<void>::Promise> gate;
};

// The throw happens inside the coroutine, so a missing property surfaces where the read is
// awaited. The name is taken by value because the coroutine may outlive the caller's string.
QCoro::Task<QString> readProperty(ScriptedEnginePlayer* engine, QString name) {
    ++engine->reads;
    if (!engine->properties.contains(name))
        throw MpvStateError(QStringLiteral("unavailable: ") + name);
    co_return engine->properties.value(name);
}

// Stands in for the playing-file query, leaving the tracks with what the engine lists about them.
QCoro::Task<std::optional<MpvPlayingFile>> noPlayingFile() {
    co_return std::nullopt;
}

velune::SubtitleTrack subtitle(const QString& id, const QString& language, const QString& title) {
    velune::SubtitleTrack t;
    t.id = id;
    t.language = language;
    t.title = title;
    t.codec = QStringLiteral("subrip");
    return t;
}

// The title stays unset, and the language may be absent or empty, two cases that have to end in
// the same kind of fallback title.
velune::SubtitleTrack untitled(const QString& id, std::optional<QString> language) {
    velune::SubtitleTrack t;
    t.id = id;
    t.language = std::move(language);
    t.codec = QStringLiteral("subrip");
    return t;
}

// Appends to a default Tracks instead of replacing its subtitle list, so entries that a default
// one already holds stay in front. An empty vector therefore gives the list of an engine without a
// file.
velune::Tracks withSubtitles(std::vector<velune::SubtitleTrack> subtitles) {
    velune::Tracks tracks;
    tracks.subtitle.insert(tracks.subtitle.end(), subtitles.begin(), subtitles.end());
    return tracks;
}

// Accepts every track, so the automatic picks in these tests depend on ranking alone.
bool anyUsable(const SubtitleTrackInfo&) {
    return true;
}

// The readable "chapters" property is the feed's sign that a file is loaded. A concrete sid counts
// when chapters has a non-empty value, and "no" is then a real selection. "auto" and a blank sid
// are never selections.
TEST(MpvSubtitleSelectionFeedTest, OnlyALoadedFilesRealSelectionIsReported) {
    struct Case {
        const char* name;
        QString sid;
        std::optional<QString> chapters;
        std::optional<QString> reported;
        // True when onSid() must return false, meaning the value could not be judged yet. That
        // happens for a concrete sid while chapters cannot be read. "auto" is settled without
        // chapters, and chapters that read as empty are an answer too, so neither asks for a
        // retry.
        bool retryLater;
    };
    const std::vector<Case> cases{
        {"idle engine: chapters unavailable", "no", std::nullopt, std::nullopt, true},
        {"idle engine: a track id", "3", std::nullopt, std::nullopt, true},
        {"auto before a load", "auto", std::nullopt, std::nullopt, false},
        {"auto with a file loaded", "auto", "0", std::nullopt, false},
        {"empty value", " ", "0", std::nullopt, false},
        {"chapters read but empty", "3", "", std::nullopt, false},
        {"a loaded file on a track", "3", "0", "3", false},
        {"a loaded file on Off", "no", "2", "no", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedEnginePlayer engine;
        // Leaving the property out makes the read throw, which is different from inserting an
        // empty string.
        if (c.chapters)
            engine.properties.insert(QStringLiteral("chapters"), *c.chapters);
        MpvSubtitleSelectionFeed feed(
            [&engine](QString name) { return readProperty(&engine, std::move(name)); });
        QSignalSpy selected(&feed, &MpvSubtitleSelectionFeed::selected);

        EXPECT_EQ(runTask(feed.onSid(c.sid)), !c.retryLater);
        ASSERT_EQ(selected.size(), c.reported ? 1 : 0);
        if (c.reported) {
            EXPECT_EQ(selected.front().front().toString(), *c.reported);
        }

        // The one-shot read judges the engine's "sid" alike, and a failed read is none.
        EXPECT_EQ(runTask(feed.read()), std::nullopt);
        engine.properties.insert(QStringLiteral("sid"), c.sid);
        EXPECT_EQ(runTask(feed.read()), c.reported);
    }
}

TEST(MpvSubtitleSelectionFeedTest, NothingIsReportedUntilChaptersCanBeRead) {
    ScriptedEnginePlayer engine;
    MpvSubtitleSelectionFeed feed(
        [&engine](QString name) { return readProperty(&engine, std::move(name)); });
    QSignalSpy selected(&feed, &MpvSubtitleSelectionFeed::selected);
    // None of these values may be kept for later: once chapters can be read, the single signal is
    // the "no" sent after that point, with no replay of "1" or "2".
    for (const char* sid : {"auto", "no", "1", "auto", "2"})
        runTask(feed.onSid(QString::fromLatin1(sid)));
    EXPECT_EQ(selected.size(), 0);

    engine.properties.insert(QStringLiteral("chapters"), QStringLiteral("0"));
    EXPECT_TRUE(runTask(feed.onSid(QStringLiteral("auto"))));
    EXPECT_TRUE(runTask(feed.onSid(QStringLiteral("no"))));
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().front().toString(), QStringLiteral("no"));
}

TEST(MpvSubtitleSelectionFeedTest, AFailedObservationIsKeptLoggedAndAnnounced) {
    test::AppLogTail log;
    // The null engine is never touched, because fail() records, logs and announces the error
    // without reading a property. A read here would dereference null.
    MpvSubtitleSelectionFeed feed([](QString name) { return readProperty(nullptr, name); });
    QSignalSpy failed(&feed, &MpvSubtitleSelectionFeed::failed);
    feed.fail(QStringLiteral("observe refused"));
    EXPECT_EQ(feed.startError(), QStringLiteral("observe refused"));
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(log.lines(QStringLiteral("cannot follow mpv's sid (observe refused): the subtitle "
                                       "menu shows the app's last request"))
                  .size(),
              1);
}

// A holder following a scripted engine through its feed, with the load wait on scripted timers.
class SubtitleScriptedEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<ScriptedEnginePlayer>();
        // The raw pointer is taken before ownership moves into the player. It stays usable for as
        // long as front lives.
        engine = owned.get();
        front = std::make_unique<velune::Player>(std::move(owned));
        tracks = std::make_shared<PlayerTracks>(*front, [] { return noPlayingFile(); });
        feed = std::make_shared<MpvSubtitleSelectionFeed>(
            [e = engine](QString name) { return readProperty(e, std::move(name)); });
        subtitles.attachSource(std::make_shared<SubtitleSource>(*front, tracks, feed), nullptr);
    }
    // Users go before what they use: the holder, then the track source it follows, then the player
    // under both.
    void TearDown() override {
        subtitles.dispose();
        tracks->dispose();
        runTask(front->dispose());
    }

    // The engine lists the tracks; the holder builds its list and finishes enrichment.
    void list(std::vector<velune::SubtitleTrack> subs) {
        // Counted before the vector is moved away. The extra one is the Off entry that the holder
        // puts in front of the engine's tracks.
        const std::size_t count = subs.size() + 1;
        engine->list(withSubtitles(std::move(subs)));
        // Both conditions matter, since the ready flag alone could still belong to the previous,
        // shorter list. A failed ASSERT leaves this helper but not the calling test.
        ASSERT_TRUE(test::processEventsUntil(
            [&] {
                return subtitles.state().trackMetaReady && subtitles.state().tracks.size() == count;
            },
            5s));
    }
    // Between files the engine empties its list and forgets the loaded file.
    void nextFile() {
        tracks->mediaChanging();
        // Dropping "chapters" along with "sid" makes the feed treat the engine as idle again until
        // loaded() is called.
        engine->properties.clear();
        engine->list(withSubtitles({}));
        settle();
    }
    // The file is loaded on `sid`, and the engine reports it.
    void loaded(const QString& sid) {
        // Chapters must be in place before the report, otherwise the feed refuses the sid as one
        // from an idle engine.
        engine->properties.insert(QStringLiteral("chapters"), QStringLiteral("0"));
        engine->properties.insert(QStringLiteral("sid"), sid);
        report();
    }
    void report() {
        // Reports whatever "sid" holds now. After a write has gone through, that is the written id
        // and not the one given to loaded().
        runTask(feed->onSid(engine->properties.value(QStringLiteral("sid"))));
        settle();
    }
    // Gives unwanted work time to show up. Tests use it before checking that something did not
    // happen, where there is no condition to wait for.
    void settle() { test::processEventsFor(30ms); }
    // "none" means that the holder has no selected track, which differs from "no", the engine's id
    // for Off.
    QString selectedId() const {
        const auto& selected = subtitles.state().selectedTrack;
        return selected ? selected->id : QStringLiteral("none");
    }

    test::AppLogTail log;
    // With an empty preferred language the automatic pick follows the device. en-US makes the
    // English track, id 2, the expected winner wherever it is listed.
    ScopedInstance<DeviceLanguagesSource> device{
        DeviceLanguagesSource{[] { return QStringList{QStringLiteral("en-US")}; }}};
    test::ScriptedClock clock;
    // Time moves when a test calls advance(), so the five-second limit is checked to the
    // millisecond without real waiting.
    test::ScriptedTimers timers{clock};
    ScriptedEnginePlayer* engine = nullptr;
    std::unique_ptr<velune::Player> front;
    std::shared_ptr<PlayerTracks> tracks;
    std::shared_ptr<MpvSubtitleSelectionFeed> feed;
    // Declared last because it takes its timers from the member above. Members are destroyed in
    // reverse, so it also goes first.
    SubtitleNotifier subtitles{timers.starter()};
};

const QString kGaveUp =
    QStringLiteral("mpv did not report a loaded file within 5s; auto-selecting without it");

// No report ever arrives here, so the pick stays parked until the timer fires. 4999 ms must leave
// the engine untouched, and one more millisecond releases the write of "2".
TEST_F(SubtitleScriptedEngineTest, WithoutAReportTheAutomaticPickRunsAfterFiveSecondsOnce) {
    list({subtitle("1", "fre", "Français"), subtitle("2", "eng", "English")});
    runTask(subtitles.applySmartSubtitle(QString(), anyUsable, false));
    ASSERT_EQ(timers.started, std::vector<std::chrono::milliseconds>{5000ms});

    timers.advance(4999ms);
    settle();
    EXPECT_TRUE(engine->writes.isEmpty());
    EXPECT_EQ(log.lines(kGaveUp).size(), 0);

    timers.advance(1ms);
    ASSERT_TRUE(test::processEventsUntil([&] { return selectedId() == "2"; }, 5s)) << selectedId().toStdString();
    EXPECT_EQ(engine->writes, QStringList{"2"});
    EXPECT_EQ(log.lines(kGaveUp).size(), 1);

    // The wait is given up for this load: a later pass selects at once and arms nothing.
    runTask(subtitles.applySmartSubtitle(QStringLiteral("fr"), anyUsable, false));
    settle();
    EXPECT_EQ(engine->writes, (QStringList{"2", "1"}));
    EXPECT_EQ(timers.started.size(), 1u);
    EXPECT_EQ(log.lines(kGaveUp).size(), 1);
}

TEST_F(SubtitleScriptedEngineTest, AReportBeforeFiveSecondsRunsTheParkedPickAndEndsTheWait) {
    list({subtitle("1", "fre", "Français"), subtitle("2", "eng", "English")});
    runTask(subtitles.applySmartSubtitle(QString(), anyUsable, false));
    ASSERT_EQ(timers.pending(), 1);

    // A report of "no" is enough to end the wait. What counts is that a file is loaded, not which
    // track it is on.
    loaded(QStringLiteral("no"));
    ASSERT_TRUE(test::processEventsUntil([&] { return selectedId() == "2"; }, 5s)) << selectedId().toStdString();
    EXPECT_EQ(timers.pending(), 0);
    // Goes well past the old deadline to show that the cancelled timer neither writes a second
    // time nor logs that it gave up.
    timers.advance(10s);
    settle();
    EXPECT_EQ(engine->writes, QStringList{"2"});
    EXPECT_EQ(log.lines(kGaveUp).size(), 0);
}

// The list holds Off alone, so there is nothing to pick and no reason to wait for the engine.
TEST_F(SubtitleScriptedEngineTest, NoSubtitleTracksArmNoWait) {
    engine->list(withSubtitles({}));
    ASSERT_TRUE(test::processEventsUntil([&] { return subtitles.state().trackMetaReady; }, 5s));
    EXPECT_EQ(subtitles.state().tracks, std::vector<SubtitleTrackInfo>{SubtitleTrackInfo::off()});
    runTask(subtitles.applySmartSubtitle(QString(), anyUsable, false));
    EXPECT_EQ(timers.pending(), 0);
    timers.advance(10s);
    settle();
    EXPECT_TRUE(engine->writes.isEmpty());
}

TEST_F(SubtitleScriptedEngineTest, AWriteTheLoadingEngineOverrodeIsWrittenAgainOnce) {
    list({subtitle("1", "fre", "Français"), subtitle("2", "eng", "English")});
    // Entry 0 is Off, so entry 1 is the French track. A user's pick is written at once, even
    // though no file has been reported as loaded.
    runTask(subtitles.selectTrackByUser(subtitles.state().tracks[1]));
    EXPECT_EQ(engine->writes, QStringList{"1"});

    // At file-loaded libmpv goes to its own choice, "no".
    loaded(QStringLiteral("no"));
    ASSERT_TRUE(test::processEventsUntil([&] { return engine->writes.size() == 2; }, 5s));
    settle();
    EXPECT_EQ(engine->writes, (QStringList{"1", "1"}));
    EXPECT_EQ(selectedId(), "1");
    EXPECT_EQ(log.lines(QStringLiteral("mpv loaded the file on subtitle no, replacing 1 written "
                                       "while it loaded; writing 1 again"))
                  .size(),
              1);
    // The second write has put "sid" back to "1", so this report agrees with the holder and must
    // not cause a third write.
    report();
    EXPECT_EQ(engine->writes.size(), 2);
}

// Every case starts on the French track and then gets a longer list. English outranks French for
// an en-US device, so it takes over while switching is allowed. German does not, so French is
// kept. A closed window or a user's pick keeps French even though English has arrived.
TEST_F(SubtitleScriptedEngineTest, LatePassesSwitchOnlyWhileTheyMayAndWithoutAUserPick) {
    const QString kept = QStringLiteral("late tracks: nothing ranks above 1; kept");
    const QString underWay =
        QStringLiteral("late tracks: playback is under way, the subtitle on screen stays");
    struct Case {
        const char* name;
        bool userPicked;
        bool mayStillSwitch;
        std::vector<velune::SubtitleTrack> late;
        QString selected;
        // The log line the pass must leave. It is empty where no line starting with "late tracks:"
        // is expected, which covers both the switch and the user's pick.
        QString line;
    };
    const std::vector<Case> cases{
        {"a better rank arrives", false, true,
         {subtitle("1", "fre", "Français"), subtitle("2", "eng", "English")}, "2", QString()},
        {"nothing better arrives", false, true,
         {subtitle("1", "fre", "Français"), subtitle("2", "ger", "Deutsch")}, "1", kept},
        {"the switch window closed", false, false,
         {subtitle("1", "fre", "Français"), subtitle("2", "eng", "English")}, "1", underWay},
        {"the user picked", true, true,
         {subtitle("1", "fre", "Français"), subtitle("2", "eng", "English")}, "1", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the holder is reset and given a new source before the
        // engine moves on to its next file.
        subtitles.reset();
        subtitles.attachSource(std::make_shared<SubtitleSource>(*front, tracks, feed), nullptr);
        nextFile();
        // Cleared after the file change, so writes from the case before do not enter this one's
        // count.
        engine->writes.clear();
        list({subtitle("1", "fre", "Français")});
        // Loaded before the pick, so the pick runs at once and no five-second wait is armed.
        loaded(QStringLiteral("no"));
        if (c.userPicked)
            runTask(subtitles.selectTrackByUser(subtitles.state().tracks[1]));
        else
            runTask(subtitles.applySmartSubtitle(QString(), anyUsable, true));
        ASSERT_TRUE(test::processEventsUntil([&] { return selectedId() == "1"; }, 5s));
        const QStringList before = engine->writes;
        // Skips the lines logged so far, so the counts below belong to the late pass.
        log.skip();

        list(c.late);
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return subtitles.state().tracks.size() == c.late.size() + 1; }, 5s));
        runTask(subtitles.reselectForLateTracks(QString(), [&] { return c.mayStillSwitch; },
                                                anyUsable, false));
        settle();
        EXPECT_EQ(selectedId(), c.selected);
        // A switch costs exactly one write. Staying on track 1 must cost none, not even a repeat
        // of the current id.
        EXPECT_EQ(engine->writes.size(), before.size() + (c.selected == "1" ? 0 : 1));
        const QStringList lines = log.lines(QStringLiteral("late tracks:"));
        EXPECT_EQ(lines.size(), c.line.isEmpty() ? 0 : 1) << lines.join('\n').toStdString();
        if (!c.line.isEmpty()) {
            EXPECT_EQ(log.lines(c.line).size(), 1);
        }
    }
}

// The user's French pick has to survive a re-open whose first list lacks that track. English
// serves in the meantime, and the late pass then goes back to French although English ranks higher
// for this device.
TEST_F(SubtitleScriptedEngineTest, ACarriedPickWaitsForTheLateTrackThatMatchesIt) {
    list({subtitle("1", "fre", "Français"), subtitle("2", "eng", "English")});
    loaded(QStringLiteral("no"));
    runTask(subtitles.selectTrackByUser(subtitles.state().tracks[1]));
    ASSERT_EQ(selectedId(), "1");

    // The re-opened stream lists the user's track only among its late tracks.
    subtitles.markStreamReopened();
    nextFile();
    engine->writes.clear();
    list({subtitle("2", "eng", "English")});
    loaded(QStringLiteral("no"));
    runTask(subtitles.applySmartSubtitle(QString(), anyUsable, true));
    ASSERT_TRUE(test::processEventsUntil([&] { return selectedId() == "2"; }, 5s));

    // French now comes second in the list and is still found, so the match does not rest on its
    // position.
    list({subtitle("2", "eng", "English"), subtitle("1", "fre", "Français")});
    runTask(subtitles.reselectForLateTracks(QString(), [] { return true; }, anyUsable, false));
    ASSERT_TRUE(test::processEventsUntil([&] { return selectedId() == "1"; }, 5s)) << selectedId().toStdString();
    EXPECT_EQ(engine->writes, (QStringList{"2", "1"}));
    EXPECT_EQ(log.lines(QStringLiteral("restoring the user's pick after a stream re-open: id=1")).size(), 1);
}

// The title falls back in steps: the track's own title, then its language, then "Track" with its
// id. An empty language counts as missing, so track 3 is treated like track 2.
TEST_F(SubtitleScriptedEngineTest, AnUntitledTrackIsListedUnderItsLanguageOrItsId) {
    list({untitled("1", QStringLiteral("fre")), untitled("2", std::nullopt),
          untitled("3", QString()), subtitle("4", "eng", "English")});
    QStringList titles;
    for (const SubtitleTrackInfo& t : subtitles.state().tracks)
        titles << t.title;
    EXPECT_EQ(titles, (QStringList{"Off", "fre", "Track 2", "Track 3", "English"}));
}

TEST_F(SubtitleScriptedEngineTest, AUserPickDuringAnAutomaticWriteIsTheOneShown) {
    list({subtitle("1", "fre", "Français"), subtitle("2", "eng", "English")});
    loaded(QStringLiteral("no"));
    // Collects the ids the holder shows, leaving out repeats in a row, so a brief appearance of
    // "2" would remain visible after the final state has settled.
    QStringList shown;
    QObject::connect(&subtitles, &NotifierBase::changed, [&] {
        const auto& selected = subtitles.state().selectedTrack;
        if (selected && (shown.isEmpty() || shown.back() != selected->id))
            shown << selected->id;
    });
    // Set after the file is loaded and before the first write, so both writes below stop inside
    // the engine.
    engine->gate.emplace();
    // Started without waiting for its end. Running it to completion would hang, since the gate
    // opens further down.
    const SharedFuture<void> automatic =
        test::startTask(subtitles.applySmartSubtitle(QString(), anyUsable, false));
    ASSERT_TRUE(test::processEventsUntil([&] { return engine->writes == QStringList{"2"}; }, 5s));
    const SharedFuture<void> user =
        test::startTask(subtitles.selectTrackByUser(subtitles.state().tracks[1]));
    // Two writes while the gate is closed prove that the user's pick does not queue behind the
    // automatic one.
    ASSERT_TRUE(test::processEventsUntil([&] { return engine->writes.size() == 2; }, 5s));

    // Both writes resume now. The older one finishing must not put "2" on screen over the user's
    // later choice.
    engine->gate->complete();
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return automatic.isFinished() && user.isFinished(); }, 5s));
    settle();
    EXPECT_EQ(engine->writes, (QStringList{"2", "1"}));
    EXPECT_EQ(selectedId(), "1");
    EXPECT_FALSE(shown.contains("2")) << shown.join(',').toStdString();
    // Two overlapping selections must still end with the loading flag cleared.
    EXPECT_FALSE(subtitles.state().isLoading);
}

} // namespace
} // namespace kestro
