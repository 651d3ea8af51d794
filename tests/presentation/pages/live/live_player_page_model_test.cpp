/*
 * Exercises the live player page model and the pure rule functions beside it with no real player,
 * network or clock. The rule tests call functions directly; the page tests share a fixture that
 * builds a page over a scripted session, guide, timers and adapter. A page test usually runs
 * make(), start(), then user actions mixed with advance(), and reads the outcome from the page's
 * getters and from the opens the session recorded. Time moves only through the scripted clock, so
 * delays such as the 350 ms one before an open are stepped over exactly. Session, preferences and
 * line health outlive a page, so tests that build several pages clear what the last one left.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_store.h"
#include "data/preferences/preference_keys.h"
#include "domain/epg/epg_service.h"
#include "domain/live/failover/line_health_registry.h"
#include "domain/live/line_memory.h"
#include "presentation/pages/live/source_switcher_model.h"
#include "presentation/pages/live/live_player_page_model.h"
#include "presentation/pages/live/live_player_rules.h"
#include "presentation/pages/player/scripted_player_session.h"
#include "support/qstring_printing.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_m3u8_adapter.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"

using namespace kestro;
using std::chrono::milliseconds;
using std::chrono::seconds;
using test::runTask;

namespace {

// Compact test input for one channel. The position of a URL in urls becomes its line index on the
// page, and tvgId has a default so that plans can be written with a name and URLs alone.
struct ChannelPlan {
    QString name;
    QStringList urls;
    std::optional<QString> tvgId = std::nullopt;
};
struct GroupPlan {
    QString name;
    std::vector<ChannelPlan> channels;
};

// Turns plans into the model's own groups, keeping the order of groups, channels and URLs, since
// the tests address them by index. The group name goes both on the group and on each channel in
// it.
std::vector<LiveChannelGroup> liveGroupsOf(const std::vector<GroupPlan>& plans) {
    std::vector<LiveChannelGroup> groups;
    for (const GroupPlan& plan : plans) {
        LiveChannelGroup group{plan.name, {}};
        for (const ChannelPlan& c : plan.channels) {
            LiveChannel channel{c.name, plan.name, {}, c.tvgId};
            for (const QString& url : c.urls)
                channel.sources.push_back(LiveSource{url});
            group.channels.push_back(std::move(channel));
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

// Builds the URL that both the plans and the expectations use, so a recorded open can be traced to
// its channel and line: lineUrl("A", 1) ends in /A/1. The channel name is a path segment of its
// own, which lets a test look for "/C/".
QString lineUrl(const QString& channel, int line) {
    return QStringLiteral("http://127.0.0.1/%1/%2").arg(channel).arg(line);
}

// Numbers the lines from 0, so channelOf("A", 3) has the URLs lineUrl("A", 0) to lineUrl("A", 2).
ChannelPlan channelOf(const QString& name, int lines = 2) {
    ChannelPlan plan{name, {}};
    for (int i = 0; i < lines; ++i)
        plan.urls << lineUrl(name, i);
    return plan;
}

// Five channels in three groups: A B | C D | E, each with two lines.
std::vector<GroupPlan> fiveChannels() {
    // Flat indexes run across the groups: A is 0, B 1, C 2, D 3 and E 4, while E's group index is
    // 2.
    return {{"G1", {channelOf("A"), channelOf("B")}},
            {"G2", {channelOf("C"), channelOf("D")}},
            {"G3", {channelOf("E")}}};
}

// A guide whose answers the test sets per channel name, or holds.
class ScriptedGuide final : public EpgService {
public:
    void dispose() override {}
    void registerChannels(const QString& url, std::vector<GuideChannel> channels) override {
        registered.emplace_back(url, std::move(channels));
    }
    // Notes the lookup before answering, so a held one counts too. The name is taken by value
    // because a coroutine can outlive its caller's string while it is suspended.
    QCoro::Task<EpgNowNext> nowNext(QString name, std::optional<QString>,
                                    std::optional<QString>) override {
        lookups << name;
        if (held) {
            // Emptying held before the wait makes a hold apply to one lookup only: a second lookup
            // made while this one is suspended is answered from the table. The local copy keeps
            // the future alive until the answer comes.
            const SharedFuture<EpgNowNext> answer = *std::exchange(held, std::nullopt);
            co_return co_await answer;
        }
        // A name without an entry yields a default EpgNowNext, which stands for a channel with no
        // guide.
        co_return answers.value(name);
    }

    QHash<QString, EpgNowNext> answers;
    std::optional<SharedFuture<EpgNowNext>> held;
    QStringList lookups;
    std::vector<std::pair<QString, std::vector<GuideChannel>>> registered;
};

// Fills in the titles only. Both optionals need a programme before their title can be written,
// since reaching through an empty one is undefined.
EpgNowNext nowNextOf(const QString& now, const QString& next) {
    EpgNowNext guide;
    guide.now = EpgProgramme{};
    guide.now->title = now;
    guide.next = EpgProgramme{};
    guide.next->title = next;
    return guide;
}

// Owns everything the page points at. The page gets raw pointers to the session, preferences,
// health and guide, so these must live longer than it does.
class LivePlayerPageModelTest : public ::testing::Test {
protected:
    // The tests compare notices and labels with English text, so the locale must not depend on the
    // machine.
    void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
    // Drops the page first, while its services still exist, then lets work it left in the event
    // queue or the preferences store run out before the members go.
    void TearDown() override {
        page.reset();
        settle();
    }

    // Builds and wires a page but does not start it, so a test can still set more, such as the
    // playlist revision. The new model is constructed before the old one is released; a test that
    // builds several resets page first, so that two never share the session.
    void make(const std::vector<GroupPlan>& groups, bool withSource = true) {
        page = std::make_unique<LivePlayerPageModel>();
        LivePlayerPageServices services;
        services.session = &session;
        services.preferences = prefs.get();
        services.health = &health;
        services.guide = &guide;
        // Reads the fixture's adapter when the page asks for it, not when the services are wired.
        // A test that needs one sets it before start(); otherwise the page gets a null pointer.
        services.adapterOf = [this](QString) -> QCoro::Task<std::shared_ptr<SourceAdapter>> {
            // A copy: co_return of the member would move it out.
            std::shared_ptr<SourceAdapter> found = adapter;
            co_return found;
        };
        services.timers = timers.starter();
        services.wallClock = [this] { return clock.now(); };
        page->setServices(std::move(services));
        page->setChannelGroupList(makeLiveChannelGroupList(liveGroupsOf(groups)));
        if (withSource)
            page->setSourceId(QStringLiteral("src1"));
    }
    void start() {
        page->start();
        settle();
    }
    // Runs queued events and preference writes in turns, because finishing one can start the
    // other: an event may save a setting, and the finished save may resume a coroutine. The last
    // processEvents() delivers what the third round posted. The scripted clock stands still
    // throughout.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            runTask(prefs->settle());
        }
        QCoreApplication::processEvents();
    }
    // Moves scripted time by the whole step and only then settles. A test that must see the moment
    // something happens therefore takes small steps instead of one long one.
    void advance(milliseconds by) {
        timers.advance(std::chrono::duration_cast<std::chrono::microseconds>(by));
        settle();
    }
    // The empty string covers a session that has opened nothing yet, where back() would be
    // undefined.
    QString lastOpen() const { return session.opens.empty() ? QString() : session.opens.back().url; }
    // The engine's picture of a line that plays: buffering while it starts, then playing.
    void playFirstFrame() {
        // The state is changed before the signal goes out, so a listener that reads playerState
        // from its handler finds the same value the signal carries.
        session.playerState.isBuffering = true;
        emit session.bufferingChanges(true);
        session.publish(session.playerState);
        // The fall in buffering, the playing flag and the URL change together, so no listener sees
        // a playing state that still names the previous line.
        session.playerState.isBuffering = false;
        session.playerState.isPlaying = true;
        session.playerState.currentMediaUrl = lastOpen();
        emit session.bufferingChanges(false);
        session.publish(session.playerState);
        settle();
    }

    // The order of these members matters. The timers and the origin are initialized from the
    // clock, and the preferences open a file inside temp, so each must come after what it uses;
    // destruction then runs in reverse, with the page first.
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    test::ScriptedPlayerSession session;
    test::TempDir temp;
    std::unique_ptr<PreferencesStore> prefs =
        runTask(PreferencesStore::open(temp.filePath(QStringLiteral("prefs.json"))));
    // Line health counts from the start of the test: subtracting this reading makes its first time
    // zero whatever the scripted clock starts at.
    const std::chrono::microseconds origin = clock.monotonic();
    LineHealthRegistry health{[this] { return LiveDuration(clock.monotonic() - origin); }};
    ScriptedGuide guide;
    std::shared_ptr<test::ScriptedM3u8Adapter> adapter;
    std::unique_ptr<LivePlayerPageModel> page;
};

// Pairs of neighbours pin the boundaries: 2160 is 4K but 2159 is 2K, and 1080 is 1080P but 1079
// falls to 720P. Low heights such as 479 keep their own number.
TEST(LivePlayerRules, ResolutionLabels) {
    const std::pair<int, const char*> cases[] = {
        {4320, "4K"}, {2160, "4K"}, {2159, "2K"}, {1440, "2K"}, {1080, "1080P"}, {1079, "720P"},
        {720, "720P"}, {576, "576P"}, {480, "480P"}, {479, "479P"}, {360, "360P"}};
    for (const auto& [height, label] : cases)
        EXPECT_EQ(liveResolutionLabel(height), QString::fromUtf8(label)) << height;
}

TEST(LivePlayerRules, SwipesNeedAClearDirectionBeyond100) {
    const std::tuple<double, double, LiveSwipe> cases[] = {
        {0, -100, LiveSwipe::none},          {0, -100.5, LiveSwipe::nextChannel},
        {0, 300, LiveSwipe::previousChannel}, {-300, 0, LiveSwipe::nextSource},
        {300, 10, LiveSwipe::previousSource}, {200, 200, LiveSwipe::none},
        {-200, -200, LiveSwipe::none},        {100, 0, LiveSwipe::none},
        // Speeds as Qt's floats carry them: a drag at 100 px/s, an even diagonal.
        {0, -100.0000015, LiveSwipe::none},   {-141.42136, -141.42135, LiveSwipe::none},
        {0, -100.01, LiveSwipe::nextChannel},
    };
    for (const auto& [vx, vy, swipe] : cases)
        EXPECT_EQ(liveSwipeOf(vx, vy), swipe) << vx << ", " << vy;
}

TEST(LivePlayerRules, ScreenOwnerAndBlockingError) {
    using O = PlayerOverlayState;
    // An open overlay owns the screen even when the blocking flags are set. Without an overlay,
    // one flag of the three is enough for blocking recovery, as the three single-flag cases below
    // show.
    EXPECT_EQ(liveScreenOwner(O::exitConfirm, true, true, true), ScreenOwner::exitConfirm);
    EXPECT_EQ(liveScreenOwner(O::sourceSwitcher, true, false, false), ScreenOwner::sourceSwitcher);
    EXPECT_EQ(liveScreenOwner(O::channelList, false, false, true), ScreenOwner::channelList);
    EXPECT_EQ(liveScreenOwner(O::none, true, false, false), ScreenOwner::blockingRecovery);
    EXPECT_EQ(liveScreenOwner(O::none, false, true, false), ScreenOwner::blockingRecovery);
    EXPECT_EQ(liveScreenOwner(O::none, false, false, true), ScreenOwner::blockingRecovery);
    EXPECT_EQ(liveScreenOwner(O::none, false, false, false), ScreenOwner::playback);
    EXPECT_EQ(toString(ScreenOwner::blockingRecovery), "ScreenOwner.blockingRecovery");

    // The one combination that blocks: an error with no buffering, no wait, auto-switch at 0,
    // nothing being judged and inputs not gated.
    const LiveBlockingFacts blocking{true, false, LiveRetryWait::none, 0, false, false};
    EXPECT_TRUE(liveBlockingError(blocking));
    struct Case {
        const char* name;
        LiveBlockingFacts facts;
    };
    // Each row differs from the blocking facts in a single field, so a failure names the fact that
    // is no longer taken into account.
    const Case unblocked[] = {
        {"no error", {false, false, LiveRetryWait::none, 0, false, false}},
        {"buffering", {true, true, LiveRetryWait::none, 0, false, false}},
        {"a wait", {true, false, LiveRetryWait::inPlace, 0, false, false}},
        {"auto-switch on", {true, false, LiveRetryWait::none, 5, false, false}},
        {"judging", {true, false, LiveRetryWait::none, 0, true, false}},
        {"gated", {true, false, LiveRetryWait::none, 0, false, true}},
    };
    for (const Case& c : unblocked)
        EXPECT_FALSE(liveBlockingError(c.facts)) << c.name;
}

TEST(LivePlayerRules, LevelAndFirstFrameGuard) {
    // Buffering outranks movement, and not playing outranks both: with the first argument false
    // the level is halted even though the last one is true.
    EXPECT_EQ(livePlaybackLevel(true, true, true), PlaybackLevel::stalled);
    EXPECT_EQ(livePlaybackLevel(true, false, true), PlaybackLevel::moving);
    EXPECT_EQ(livePlaybackLevel(true, false, false), PlaybackLevel::stalled);
    EXPECT_EQ(livePlaybackLevel(false, false, true), PlaybackLevel::halted);

    // A guard that was never armed lets everything through, so it starts out passed.
    LiveFirstFrameGuard guard;
    EXPECT_TRUE(guard.passed);
    // Armed while the old line still buffered: its fall and the next file's rise.
    guard.arm(true);
    // Repeating the value it was armed with is not a new rise. Only after the fall to false does
    // the next true belong to the new file; passing earlier would credit the old line's buffering
    // to the new one.
    guard.observeBuffering(true);
    EXPECT_FALSE(guard.passed);
    guard.observeBuffering(false);
    EXPECT_FALSE(guard.passed);
    guard.observeBuffering(true);
    EXPECT_TRUE(guard.passed);
}

TEST(LivePlayerRules, OpenHeadersPutTheLineOverThePage) {
    LiveChannel channel{"A", "G", {LiveSource{"http://127.0.0.1/1"}, LiveSource{"http://127.0.0.1/2"}}};
    channel.sources[1].headers = TextMap{{"Referer", "line"}, {"X-Line", "1"}};
    const std::optional<TextMap> pageHeaders = TextMap{{"User-Agent", "Kestro"}, {"Referer", "page"}};
    // A line without headers of its own gets the page's headers unchanged, and nullopt stays
    // nullopt instead of becoming an empty map.
    EXPECT_EQ(liveOpenHeaders(pageHeaders, channel, "http://127.0.0.1/1"), pageHeaders);
    EXPECT_EQ(liveOpenHeaders(std::nullopt, channel, "http://127.0.0.1/1"), std::nullopt);
    // The maps are merged key by key: User-Agent survives from the page, Referer takes the line's
    // value and X-Line is added.
    EXPECT_EQ(liveOpenHeaders(pageHeaders, channel, "http://127.0.0.1/2"),
              (TextMap{{"User-Agent", "Kestro"}, {"Referer", "line"}, {"X-Line", "1"}}));
    EXPECT_EQ(liveOpenHeaders(std::nullopt, channel, "http://127.0.0.1/2"),
              (TextMap{{"Referer", "line"}, {"X-Line", "1"}}));
}

TEST_F(LivePlayerPageModelTest, StartsOnTheSavedChannel) {
    struct Case {
        const char* saved;
        std::vector<GroupPlan> groups;
        int flat;
        int group;
    };
    // A saved name is looked up across the groups. An unknown one falls back to the first channel,
    // and a name found in two groups takes the first match: B is in G2 and G3, so flat index 1 in
    // group 1.
    const Case cases[] = {
        {"E", fiveChannels(), 4, 2},
        {"Nowhere", fiveChannels(), 0, 0},
        {"B", {{"G1", {channelOf("A")}}, {"G2", {channelOf("B")}}, {"G3", {channelOf("B")}}}, 1, 1},
    };
    for (const Case& c : cases) {
        // Must be stored before start(), which reads it to choose the channel. The cases share one
        // store, so each overwrites the name left by the one before.
        runTask(prefs->setString(PreferenceKeys::iptvLastChannelName("src1"), c.saved));
        session.opens.clear();
        make(c.groups);
        start();
        EXPECT_EQ(page->channelIndex(), c.flat) << c.saved;
        EXPECT_EQ(page->groupIndex(), c.group) << c.saved;
        ASSERT_EQ(session.opens.size(), 1u) << c.saved;
        EXPECT_EQ(lastOpen(), lineUrl(page->channelName(), 0));
        EXPECT_TRUE(session.opens.back().isLive);
        EXPECT_EQ(session.opens.back().policy, PlaybackTlsPolicy::legacyUnverified);
        // Releases this page before the next case builds its own on the same session.
        page.reset();
        settle();
    }
}

TEST_F(LivePlayerPageModelTest, QuickChannelChangesOpenOnlyTheLast) {
    make(fiveChannels());
    start();
    ASSERT_EQ(session.opens.size(), 1u);
    // Four steps lead from A to E. At the end of the loop 320 ms have passed since the first
    // change and 80 ms since the last, so no 350 ms wait can have run out.
    for (int i = 0; i < 4; ++i) {
        page->nextChannel();
        advance(milliseconds(80));
    }
    EXPECT_EQ(session.opens.size(), 1u) << "within 350 ms of the last change";
    advance(milliseconds(350));
    ASSERT_EQ(session.opens.size(), 2u);
    EXPECT_EQ(lastOpen(), lineUrl("E", 0));

    page->nextChannel();
    advance(milliseconds(350));
    EXPECT_EQ(lastOpen(), lineUrl("A", 0)) << "next on the last channel wraps";
    page->previousChannel();
    advance(milliseconds(350));
    EXPECT_EQ(lastOpen(), lineUrl("E", 0)) << "previous on the first wraps";
    EXPECT_EQ(page->groupIndex(), 2);
}

TEST_F(LivePlayerPageModelTest, PreviousAndNextLine) {
    make({{"G", {channelOf("A", 3), channelOf("B", 1)}}});
    start();
    page->previousSource();
    EXPECT_EQ(page->lineIndex(), 2);
    advance(milliseconds(350));
    EXPECT_EQ(lastOpen(), lineUrl("A", 2));
    page->nextSource();
    EXPECT_EQ(page->lineIndex(), 0);

    page->selectChannel(0, 1);
    const size_t opens = session.opens.size();
    EXPECT_EQ(lastOpen(), lineUrl("B", 0)) << "a channel from the list opens at once";
    page->previousSource();
    page->nextSource();
    advance(milliseconds(350));
    EXPECT_EQ(page->lineIndex(), 0);
    EXPECT_EQ(session.opens.size(), opens) << "a one-line channel has no other line";
    EXPECT_EQ(page->lineBadge(), "");
    EXPECT_EQ(page->lineButtonText(), "Source 1/1");
}

TEST_F(LivePlayerPageModelTest, StaleOpensAndWaitsEndWithoutEffect) {
    make(fiveChannels());
    // Holding the outcome keeps the first open running for as long as the test likes, which is
    // what gates the inputs.
    SharedFuture<PlayerOpenOutcome>::Promise first;
    session.heldOpen = first.future();
    start();
    EXPECT_TRUE(page->inputsGated());
    page->selectChannel(1, 0);
    EXPECT_EQ(lastOpen(), lineUrl("C", 0));
    EXPECT_FALSE(page->inputsGated()) << "the newer open is done";
    // Both late results belong to A, which is no longer tuned. They must not show a notice, gate
    // the inputs again or cause a third open.
    session.publish(session.playerState.copyWith().error(QStringLiteral("late")));
    first.complete(PlayerOpenOutcome::failed);
    settle();
    EXPECT_FALSE(page->inputsGated());
    EXPECT_EQ(page->notice(), "");
    EXPECT_EQ(session.opens.size(), 2u);
}

TEST_F(LivePlayerPageModelTest, BackoffWaitTexts) {
    make(fiveChannels());
    start();
    // Both lines of A fail to connect: the round ends without a picture.
    for (int i = 0; i < 8 && !page->waiting(); ++i)
        advance(seconds(6));
    ASSERT_TRUE(page->waiting());
    EXPECT_EQ(page->retryWait(), LiveRetryWait::backoffDead);
    EXPECT_EQ(page->reconnectText(), "Can't connect yet, retrying…");

    // The user tunes elsewhere: the pending wait's attempt is no longer the controller's.
    const size_t opens = session.opens.size();
    page->selectChannel(1, 0);
    EXPECT_EQ(session.opens.size(), opens + 1);
    // C never gets a picture either, so its own lines may be tried again during this minute. The
    // check is therefore on whose URL was opened, not on how many opens there were.
    advance(seconds(60));
    for (size_t i = opens; i < session.opens.size(); ++i)
        EXPECT_TRUE(session.opens[i].url.contains("/C/")) << "the old wait opens nothing";
}

// A failed open publishes the engine's error: with auto-switch off nothing judges it and the
// panel shows it; with auto-switch on the line fails at its connect deadline.
TEST_F(LivePlayerPageModelTest, AFailedOpenBlocksOnlyWithAutoSwitchOff) {
    // The setting is in seconds and 0 turns auto-switch off. It is stored before the page is
    // built.
    for (const int n : {0, 5}) {
        runTask(prefs->setInt(SourceSwitcherSettings::autoSwitchTimeoutKey, n));
        make(fiveChannels());
        SharedFuture<PlayerOpenOutcome>::Promise opening;
        // The error state and the error signal below must arrive while the open is still running,
        // so its outcome is held until both are out.
        session.heldOpen = opening.future();
        start();
        EXPECT_EQ(page->autoSwitchSeconds(), n);
        // The message carries a token in its URL. The panel must keep the readable start of the
        // text and leave out the token's value.
        session.publish(session.playerState.copyWith().error(
            QStringLiteral("Failed to open http://127.0.0.1/A/0?token=s3cr3t")));
        emit session.playbackError(QStringLiteral("dropped while the open runs"));
        opening.complete(PlayerOpenOutcome::failed);
        settle();
        if (n == 0) {
            EXPECT_EQ(page->screenOwner(), ScreenOwner::blockingRecovery);
            EXPECT_TRUE(page->blockingDetail().startsWith("Failed to open"))
                << page->blockingDetail().toStdString();
            EXPECT_FALSE(page->blockingDetail().contains("s3cr3t"));
            EXPECT_EQ(page->blockingMessage(), "This channel is not responding");
        } else {
            EXPECT_EQ(page->screenOwner(), ScreenOwner::playback);
            // One-second steps make waited the number of seconds until the page leaves A's first
            // line. The limit of 20 ends the loop if it never does.
            int waited = 0;
            while (lastOpen() == lineUrl("A", 0) && waited < 20) {
                advance(seconds(1));
                ++waited;
            }
            EXPECT_EQ(waited, 10) << "the connect deadline";
            EXPECT_EQ(lastOpen(), lineUrl("A", 1));
            EXPECT_EQ(page->notice(),
                      "Switched to Line 2: the previous line could not connect");
        }
        page.reset();
        settle();
        // The session serves both rounds, so the error state and the opens of this one are cleared
        // before the next page starts.
        session.playerState = {};
        session.opens.clear();
    }
}

TEST_F(LivePlayerPageModelTest, EndOfFileErrorIsHandledOncePerAppearance) {
    make(fiveChannels());
    start();
    playFirstFrame();
    const size_t opens = session.opens.size();
    session.publish(session.playerState.copyWith().isPlaying(false));
    // The same end-of-file error is published twice in a row, as a player does when other parts of
    // its state change while the error stands.
    session.playerState.fileEndError = FileEndError{-13};
    session.publish(session.playerState);
    session.publish(session.playerState);
    advance(seconds(1));
    const size_t afterFirst = session.opens.size();
    // Reopening at once and waiting before a retry are both accepted answers, so the test looks
    // for either.
    const bool waited = page->waiting();
    EXPECT_TRUE(afterFirst > opens || waited) << "the dead line is reopened or left";
    // Gives the reaction to the first error time to finish, so that a later open could only come
    // from the repeated error.
    advance(seconds(3));
    const size_t settled = session.opens.size();
    session.publish(session.playerState);
    advance(seconds(1));
    EXPECT_EQ(session.opens.size(), settled) << "the same error again is not handled again";
}

TEST_F(LivePlayerPageModelTest, PauseAndResumeKeepAManualLine) {
    make(fiveChannels());
    start();
    page->nextSource();
    advance(milliseconds(350));
    EXPECT_EQ(lastOpen(), lineUrl("A", 1));
    playFirstFrame();
    // Pausing parks the player and saves the channel name. The name is read back without settling,
    // so the store must show a new value immediately.
    page->pauseLive();
    EXPECT_TRUE(page->paused());
    EXPECT_TRUE(session.calls.contains("stop parked"));
    EXPECT_EQ(prefs->getString(PreferenceKeys::iptvLastChannelName("src1")), "A");
    page->resumeLive();
    EXPECT_FALSE(page->paused());
    // Resuming opens the line the user chose, not the channel's first.
    EXPECT_EQ(lastOpen(), lineUrl("A", 1));
    EXPECT_TRUE(page->controller()->hud().manual) << "the new tune starts on the manual line";

    // A refusal while the page does not hold the player changes nothing.
    const std::optional<PlayerLease> held = std::exchange(session.holder, std::nullopt);
    emit session.playRefused();
    settle();
    EXPECT_FALSE(page->paused());
    session.holder = held;
    emit session.playRefused();
    settle();
    EXPECT_TRUE(page->paused());
    EXPECT_EQ(page->notice(), "Can't play right now: another app is using audio (e.g. a call)");
}

TEST_F(LivePlayerPageModelTest, PlaylistUpdates) {
    // Set before make() and start(), so the page finds it when it asks for its adapter and can
    // listen for updates.
    adapter = std::make_shared<test::ScriptedM3u8Adapter>();
    M3u8Playlist playlist;
    // The playlist is flat, with one entry per line: A's two at 0 and 1, B's two at 2 and 3.
    // Entries with the same name form one channel, which matches the groups handed to make().
    playlist.groups = {"G1"};
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("B")}) {
        for (int i = 0; i < 2; ++i) {
            M3u8Channel channel;
            channel.name = name;
            channel.group = "G1";
            channel.url = lineUrl(name, i);
            playlist.channels << channel;
        }
    }
    adapter->currentPlaylist = playlist;
    adapter->currentRevision = 3;
    make({{"G1", {channelOf("A"), channelOf("B")}}});
    // Tells the page that its groups already reflect revision 3, the adapter's current one, so
    // that only a different revision counts as news.
    page->setPlaylistRevision(3);
    start();
    ASSERT_TRUE(page->canRefresh());
    page->nextChannel();
    advance(milliseconds(350));
    ASSERT_EQ(page->channelName(), "B");

    // The same revision changes nothing.
    adapter->playlistUpdates().publish(playlist);
    settle();
    EXPECT_EQ(page->notice(), "");

    // The lines of B reordered: the channel stays, the line follows its URL.
    M3u8Playlist reordered = playlist;
    // Swaps the two lines of B. The page is on B's first URL, which now sits second, hence line
    // index 1 below.
    std::swap(reordered.channels[2], reordered.channels[3]);
    adapter->currentPlaylist = reordered;
    adapter->currentRevision = 4;
    adapter->playlistUpdates().publish(reordered);
    settle();
    EXPECT_EQ(page->channelName(), "B");
    EXPECT_EQ(page->lineIndex(), 1);
    EXPECT_EQ(page->notice(), "Channel list updated");

    // B dropped: it keeps playing, detached, and the list shows no selection.
    M3u8Playlist dropped = playlist;
    // Removes two entries from index 2, which are both lines of B.
    dropped.channels.remove(2, 2);
    adapter->currentPlaylist = dropped;
    adapter->currentRevision = 5;
    adapter->playlistUpdates().publish(dropped);
    settle();
    EXPECT_EQ(page->channelName(), "B");
    EXPECT_EQ(page->playingIndex(), -1);
    EXPECT_EQ(page->notice(), "The channel you are watching is no longer in the playlist");

    // An empty playlist is ignored and its revision not retried.
    M3u8Playlist empty;
    adapter->currentPlaylist = empty;
    adapter->currentRevision = 6;
    adapter->playlistUpdates().publish(empty);
    settle();
    EXPECT_EQ(page->channelName(), "B");
    // A full playlist under the same revision 6 changes nothing, so updates are told apart by the
    // adapter's revision and not by their content.
    adapter->currentPlaylist = playlist;
    adapter->playlistUpdates().publish(playlist);
    settle();
    EXPECT_EQ(page->playingIndex(), -1) << "revision 6 counts as applied";

    page->nextChannel();
    EXPECT_EQ(page->channelName(), "A") << "the next change leaves the detached channel";
}

// An adapter whose refresh adopts a bigger playlist, announcing it on its updates as it goes.
class RefreshingAdapter final : public test::ScriptedM3u8Adapter {
public:
    QCoro::Task<RefreshResult> refresh() override {
        // Playlist and revision are replaced before the update is published, because a listener
        // reads both from the adapter. The counts 3 and 5 are fixed, so a test pairs this class
        // with three channels growing to five.
        currentPlaylist = next;
        ++currentRevision;
        playlistUpdates().publish(*currentPlaylist);
        co_return RefreshResult{RefreshOutcome::updated, 3, 5};
    }
    M3u8Playlist next;
};

// One line per channel, using the same URL as channelOf(name, 1), so the playlist and the page's
// first groups agree.
M3u8Playlist playlistOf(const QStringList& names) {
    M3u8Playlist playlist;
    playlist.groups = {"G1"};
    for (const QString& name : names) {
        M3u8Channel channel;
        channel.name = name;
        channel.group = "G1";
        channel.url = lineUrl(name, 0);
        playlist.channels << channel;
    }
    return playlist;
}

TEST_F(LivePlayerPageModelTest, AnUpdateDuringARefreshShowsOnlyTheRefreshNotice) {
    auto refreshing = std::make_shared<RefreshingAdapter>();
    refreshing->currentPlaylist = playlistOf({"A", "B", "C"});
    refreshing->currentRevision = 1;
    refreshing->next = playlistOf({"A", "B", "C", "D", "E"});
    adapter = refreshing;
    make({{"G1", {channelOf("A", 1), channelOf("B", 1), channelOf("C", 1)}}});
    page->setPlaylistRevision(1);
    start();
    ASSERT_TRUE(page->canRefresh());
    ASSERT_NE(page->playlistRefresh(), nullptr);
    page->refreshPlaylist();
    settle();
    // The update published midway would by itself give "Channel list updated"; the refresh's own
    // notice must be the one left. The size check below shows that the new list was still taken
    // over.
    EXPECT_EQ(page->notice(), "Playlist updated: 3 → 5 channels");
    EXPECT_EQ(page->channelGroups().front().channels.size(), 5u);
}

TEST_F(LivePlayerPageModelTest, AVerdictReachesTheControllerOncePerAttempt) {
    make(fiveChannels());
    // A second view of the same store and source id as the page's, so what the page forgets is
    // missing here too.
    LiveLineMemory memory(*prefs, "src1", [this] { return clock.now(); });
    runTask(memory.remember("A", true, lineUrl("A", 0), {lineUrl("A", 0), lineUrl("A", 1)}));
    start();
    playFirstFrame();
    advance(seconds(4));
    session.publish(session.playerState.copyWith().videoUndecodable(VideoUndecodable{"hevc", 10}));
    settle();
    EXPECT_TRUE(health.isUndecodable(lineUrl("A", 0)));
    EXPECT_EQ(memory.entryFor("A"), std::nullopt) << "the remembered line is forgotten";
    // Clearing the mark makes a second verdict visible: if it were passed on, the line would be
    // marked again.
    health.clearUndecodable(lineUrl("A", 0));
    session.publish(session.playerState.copyWith().videoUndecodable(VideoUndecodable{"av1"}));
    settle();
    advance(seconds(1));
    EXPECT_FALSE(health.isUndecodable(lineUrl("A", 0))) << "the second verdict is not handed on";
}

TEST_F(LivePlayerPageModelTest, GuideFollowsTheKey) {
    guide.answers["A"] = nowNextOf("News at six", "Weather");
    make(fiveChannels());
    start();
    EXPECT_EQ(page->programmeLine(), "NOW · News at six");

    // A late answer for the old key is dropped; the new key clears at once.
    SharedFuture<EpgNowNext>::Promise late;
    page->nextChannel();
    advance(milliseconds(350));
    EXPECT_EQ(page->programmeLine(), "") << "B has no guide";
    // The hold catches the lookup for C. Going back to B starts a new lookup, which is answered
    // from the table because the hold is already used up, and only then does C's answer arrive.
    guide.held = late.future();
    page->nextChannel();
    advance(milliseconds(350));
    page->previousChannel();
    advance(milliseconds(350));
    late.complete(nowNextOf("Old", "Older"));
    settle();
    EXPECT_EQ(page->channelName(), "B");
    EXPECT_EQ(page->programmeLine(), "");

    // Same titles on a tick: no change signal.
    guide.answers["B"] = nowNextOf("Film", "Late show");
    page->selectChannel(0, 1);
    settle();
    playFirstFrame();
    EXPECT_EQ(page->programmeLine(), "NOW · Film");
    // Hiding the controls is itself a change of the page, so it has to happen before the counter
    // is connected.
    advance(seconds(6)); // the controls hide
    int changes = 0;
    QObject::connect(page.get(), &LivePlayerPageModel::changed, [&changes] { ++changes; });
    const int lookups = int(guide.lookups.size());
    // Exactly one guide lookup falls into these 24 seconds. It shows that the tick did run, so the
    // zero changes below mean equal titles and not a missing tick.
    advance(seconds(24));
    EXPECT_EQ(int(guide.lookups.size()), lookups + 1);
    EXPECT_EQ(changes, 0) << "a tick with the same titles rebuilds nothing";
}

TEST_F(LivePlayerPageModelTest, BackgroundSavesAndResumeIgnoresAVerdict) {
    make(fiveChannels());
    start();
    playFirstFrame();
    page->nextChannel();
    advance(milliseconds(350));
    // Going to the background saves both the channel and its group.
    page->onForegroundChanged(false);
    EXPECT_EQ(prefs->getString(PreferenceKeys::iptvLastChannelName("src1")), "B");
    EXPECT_EQ(prefs->getString(PreferenceKeys::iptvLastGroupName("src1")), "G1");
    page->onForegroundChanged(true);
    // No scripted time passes between the resume and the verdict, so the verdict falls well inside
    // the 3 s in which it is ignored.
    playFirstFrame();
    session.publish(session.playerState.copyWith().videoUndecodable(VideoUndecodable{"hevc"}));
    settle();
    EXPECT_FALSE(health.isUndecodable(lastOpen())) << "a verdict within 3 s of resuming";
}

TEST_F(LivePlayerPageModelTest, KeysAndOverlays) {
    make(fiveChannels());
    start();
    // The return value says whether the page used the key. Escape works as a toggle: it raises the
    // exit question, takes it away, then raises it again.
    EXPECT_TRUE(page->handleKey(Qt::Key_Escape, 0, true, false));
    EXPECT_EQ(page->screenOwner(), ScreenOwner::exitConfirm);
    advance(seconds(6));
    EXPECT_FALSE(page->controlsVisible()) << "they hide under the exit question";
    page->handleKey(Qt::Key_Escape, 0, true, false);
    EXPECT_EQ(page->screenOwner(), ScreenOwner::playback);
    page->handleKey(Qt::Key_Escape, 0, true, false);
    EXPECT_EQ(page->screenOwner(), ScreenOwner::exitConfirm);
    page->closeOverlay();

    EXPECT_TRUE(page->handleKey(Qt::Key_Info, 0, true, false));
    EXPECT_TRUE(page->statsShown());
    page->openSourceSwitcher();
    // Opening an overlay hides the statistics without switching them off, so they come back by
    // themselves when it closes.
    EXPECT_FALSE(page->statsShown()) << "hidden while an overlay is open";
    EXPECT_FALSE(page->handleKey(Qt::Key_Down, 0, true, false)) << "the switcher has the keys";
    // The same six seconds hid the controls under the exit question, so the kind of overlay
    // decides whether they stay.
    advance(seconds(6));
    EXPECT_TRUE(page->controlsVisible()) << "the controls stay under the switcher";
    page->closeOverlay();
    EXPECT_TRUE(page->statsShown());
}

} // namespace
