// The T1 subtitle options: preparation over a recording writer and a real libmpv core, then the
// diff-writes that follow the style, the page's layout and the canvas.
#include <gtest/gtest.h>

#include <deque>

#include "core/storage/bundled_subtitle_fonts.h"
#include "domain/engine/bare_core.h"
#include "domain/engine/mpv_channel.h"
#include "domain/subtitle/texture_subtitles.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using Writes = TextureSubtitles::Writes;

// The default folder need not exist for the tests with a recording engine. The real engine test
// passes the bundled folder instead.
SubtitleFontSetup fontSetup(std::optional<QString> directory = QStringLiteral("/app/fonts")) {
    SubtitleFontSetup setup;
    setup.fontsDirectory = std::move(directory);
    setup.defaultFamily = QStringLiteral("Noto Sans CJK SC");
    return setup;
}

// An engine that records every batch, answers reads from a table and the batches with the
// codes it is given (0 once they run out).
struct RecordingEngine {
    std::vector<Writes> batches;
    QMap<QString, QString> properties;
    // Taken from the front, one code for each batch, so {-5} refuses the first batch and accepts
    // those after it.
    std::deque<int> codes;
    bool reselect = true;
    int readies = 0;
    // callbacks() dereferences the outer optional, so it must stay set. An empty inner value is
    // how a test says that no subtitle font was found.
    std::optional<SharedFuture<std::optional<SubtitleFontSetup>>> setup =
        SharedFuture<std::optional<SubtitleFontSetup>>::ready(fontSetup());

    // A static function with self as a parameter, because a coroutine keeps its parameters in its
    // frame while the captures of a lambda coroutine live in the lambda object. Writes is taken by
    // value for the same reason.
    static QCoro::Task<int> write(RecordingEngine* self, Writes writes) {
        self->batches.push_back(std::move(writes));
        int code = 0;
        if (!self->codes.empty()) {
            code = self->codes.front();
            self->codes.pop_front();
        }
        co_return code;
    }
    // A name missing from the table is answered with an empty string, not left out. This is how a
    // test describes an engine that lacks an option.
    static QCoro::Task<std::optional<QMap<QString, QString>>> read(RecordingEngine* self,
                                                                   QStringList names) {
        QMap<QString, QString> answer;
        for (const QString& name : names)
            answer.insert(name, self->properties.value(name));
        co_return answer;
    }
    // The callbacks hold this engine's address and look at its fields when called. A test may
    // therefore change setup, reselect or codes later, but the engine must not move; "engine = {}"
    // resets it in place.
    TextureSubtitles::Callbacks callbacks() {
        return {[this] { return *setup; },
                [this](Writes writes) { return write(this, std::move(writes)); },
                [this](QStringList names) { return read(this, std::move(names)); },
                [this] { return reselect; },
                [] { return false; },
                [this] { ++readies; }};
    }
    // Flattens all batches in the order written and keeps repeats.
    QStringList optionsWritten() const {
        QStringList options;
        for (const Writes& batch : batches)
            for (const auto& write : batch)
                options << write.first;
        return options;
    }
};

// Builds the expected batch in the exact order of writing, since the comparison is on sequences:
// the fonts directory if there is one, then the font options, then the fixed look.
Writes preparedBatch(std::optional<QString> fontsDir) {
    Writes writes;
    if (fontsDir)
        writes.emplace_back("sub-fonts-dir", *fontsDir);
    for (const EngineOptionWrite& w : fontSetup().fontWrites(QStringLiteral("Noto Sans CJK SC")))
        writes.emplace_back(w.key, w.value);
    const Writes fixed{{"sub-scale-with-window", "no"}, {"sub-bold", "yes"},
                       {"sub-color", "#FFFFFFFF"},      {"sub-border-color", "#E6000000"},
                       {"sub-border-size", "1.2"},      {"sub-blur", "0.4"},
                       {"sub-shadow-offset", "0"}};
    writes.insert(writes.end(), fixed.begin(), fixed.end());
    return writes;
}

class TextureSubtitlesTest : public ::testing::Test {
protected:
    // Replaces the previous object, so a reference from an earlier make() is dead after the next
    // one. The new object starts with no memory of earlier writes, even though the engine may
    // still hold their record.
    TextureSubtitles& make() {
        subtitles.emplace(engine.callbacks(), timers.starter());
        return *subtitles;
    }

    test::AppLogTail log;
    test::ScriptedClock clock;
    // Built over clock, which therefore has to be declared first. subtitles comes last so that it
    // is destroyed before the engine and the timers it calls.
    test::ScriptedTimers timers{clock};
    RecordingEngine engine;
    std::optional<TextureSubtitles> subtitles;
};

TEST_F(TextureSubtitlesTest, PreparationWritesFontsAndLookAndReselectsOnlyAfterAFontsDirectory) {
    struct Case {
        const char* name;
        QString fontsDirProbe;
        bool needsReselect;
        QString sid;
        std::vector<Writes> batches;
    };
    // Turning the subtitle track off and back on to the same id makes the engine load it again
    // with the new fonts. It is a batch of its own, after the one with the fonts directory.
    const Writes reselect{{"sid", "no"}, {"sid", "3"}};
    // A reselect needs three things at once: the fonts directory option, an engine that needs it,
    // and a numbered track. The last two rows fail on the track, as neither "no" nor " auto ",
    // spaces and all, names one to return to.
    const std::vector<Case> cases = {
        // mpv 0.35 has no "sub-fonts-dir": the fonts come through config-dir, no reselect.
        {"no fonts-dir option", "", true, "3", {preparedBatch(std::nullopt)}},
        {"reselect before 0.41",
         "sub-fonts-dir",
         true,
         "3",
         {preparedBatch("/app/fonts"), reselect}},
        {"no reselect from 0.41", "sub-fonts-dir", false, "3", {preparedBatch("/app/fonts")}},
        {"selection off", "sub-fonts-dir", true, "no", {preparedBatch("/app/fonts")}},
        {"selection auto", "sub-fonts-dir", true, " auto ", {preparedBatch("/app/fonts")}},
    };
    for (const Case& c : cases) {
        engine = {};
        // The option is probed by asking for its name under option-info; an empty answer means the
        // engine does not have it.
        engine.properties = {{"option-info/sub-fonts-dir/name", c.fontsDirProbe}, {"sid", c.sid}};
        engine.reselect = c.needsReselect;
        TextureSubtitles& subs = make();
        test::runTask(subs.prepare().wait());
        EXPECT_TRUE(subs.ready()) << c.name;
        EXPECT_EQ(engine.batches, c.batches) << c.name;
        EXPECT_EQ(engine.readies, 1) << c.name;
        // A second prepare() must not announce readiness again, as the owner's callback would
        // otherwise run twice.
        test::runTask(subs.prepare().wait());
        EXPECT_EQ(engine.readies, 1) << c.name << ": prepared once";
    }
    // The log tail spans the loop, so one line for each case adds up to the number of cases.
    EXPECT_EQ(log.lines("generic sub-keepout: false").size(), cases.size());
    EXPECT_EQ(log.lines("ready: SubtitleFontSetup(Noto Sans CJK SC in /app/fonts").size(),
              cases.size());
}

TEST_F(TextureSubtitlesTest, PreparationWithoutFontsOrWithRefusedWritesStaysNotReady) {
    engine.setup = SharedFuture<std::optional<SubtitleFontSetup>>::ready(std::nullopt);
    TextureSubtitles& fontless = make();
    test::runTask(fontless.prepare().wait());
    EXPECT_FALSE(fontless.ready());
    EXPECT_TRUE(engine.batches.empty());
    EXPECT_EQ(log.lines("no subtitle font: text subtitles stay on the Tessel overlay").size(), 1);

    engine = {};
    // The code refuses the first batch, the one with fonts and look. Preparation stops there
    // instead of going on with an engine that took none or part of it.
    engine.codes = {-5};
    TextureSubtitles& refused = make();
    test::runTask(refused.prepare().wait());
    EXPECT_FALSE(refused.ready());
    // The fonts were found, but the setup is not offered after refused writes, so no caller can
    // take it for one in use.
    EXPECT_EQ(refused.fontSetup(), std::nullopt);
    EXPECT_EQ(engine.readies, 0);
    EXPECT_EQ(log.lines("font / style writes failed (-5): text stays on the Tessel overlay").size(),
              1);
}

TEST_F(TextureSubtitlesTest, AwaitReadyWaitsAtMostTwoSeconds) {
    TextureSubtitles& idle = make();
    test::runTask(idle.awaitReady()); // nothing started: at once

    SharedFuture<std::optional<SubtitleFontSetup>>::Promise slowFonts;
    // This future stays open until complete() is called below, which holds the preparation at its
    // first step.
    engine.setup = slowFonts.future();
    TextureSubtitles& slow = make();
    (void)slow.prepare();
    // Starts the wait without blocking on it, so that the test can move the scripted time itself.
    const SharedFuture<void> waiting = test::startTask(slow.awaitReady());
    timers.advance(1999ms);
    // Gives a wait that ended too early the chance to finish before the check. Without this, the
    // check could pass just because its continuation had not run yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(waiting.isFinished());
    // 1999 + 1 reaches the limit of 2000 ms exactly, so the limit itself already ends the wait.
    timers.advance(1ms);
    test::runTask(waiting.wait());
    EXPECT_EQ(log.lines("not ready after 2000 ms; opening anyway").size(), 1);
    // Giving up the wait does not cancel the preparation: once the fonts arrive it goes on and
    // becomes ready.
    slowFonts.complete(fontSetup());
    test::runTask(slow.prepare().wait());
    EXPECT_TRUE(slow.ready());
}

TEST_F(TextureSubtitlesTest, AnInactiveCanvasOnlyTakesBackWhatAnActiveOneWrote) {
    TextureSubtitles& subs = make();
    // The style is remembered although nothing is written; its 1.5 shows up as "1.50" in the batch
    // sent on activation.
    test::runTask(subs.setStyle({1.5, 0.1, 0}));
    EXPECT_TRUE(engine.batches.empty()) << "inactive and nothing written yet";

    // The page keeps the bottom band clear: subtitles rest above it on the canvas.
    const TextureSubtitleLayout onCanvas{false, 0, 960, 120, 720, true, true, false};
    test::runTask(subs.setLayout(onCanvas));
    EXPECT_TRUE(engine.batches.empty());
    // Activation sends the remembered style and layout together as one batch.
    test::runTask(subs.setCanvasActive(true));
    ASSERT_EQ(engine.batches.size(), 1u);
    QMap<QString, QString> active;
    for (const auto& [option, value] : engine.batches[0])
        active.insert(option, value);
    EXPECT_EQ(active.value("sub-scale"), "1.50");
    EXPECT_TRUE(active.contains("sub-margin-y"));
    // 83 fits a band 120 high on a page 720 high: 600 / 720 = 0.833.
    EXPECT_EQ(active.value("sub-pos"), "83");
    EXPECT_EQ(active.value("sub-use-margins"), "yes");
    EXPECT_EQ(active.value("sub-ass-force-margins"), "yes");
    EXPECT_FALSE(active.contains("stretch-image-subs-to-screen")) << "no is never introduced";
    EXPECT_FALSE(engine.optionsWritten().contains("sub-keepout")) << "the engine has none";

    test::runTask(subs.setCanvasActive(false));
    ASSERT_EQ(engine.batches.size(), 2u);
    QMap<QString, QString> back;
    for (const auto& [option, value] : engine.batches[1])
        back.insert(option, value);
    // The comparison covers the whole batch, so no option may be reset that was not written while
    // active.
    EXPECT_EQ(back, (QMap<QString, QString>{{"sub-scale", "1.00"},
                                            {"sub-pos", "100"},
                                            {"sub-use-margins", "no"},
                                            {"sub-ass-force-margins", "no"}}))
        << "margin-y is left as it was";
    // The options are back already, so a repeated deactivation finds no difference, and a new
    // style waits for the next activation.
    test::runTask(subs.setCanvasActive(false));
    test::runTask(subs.setStyle({2.0, 0.2, 0}));
    EXPECT_EQ(engine.batches.size(), 2u);
}

TEST_F(TextureSubtitlesTest, StretchedImageSubtitlesOnlyForPgsOnTheActiveCanvas) {
    struct Case {
        bool onCanvas, pgs;
        std::optional<QString> stretch;
    };
    // The canvas is active in all three cases. The last one has the layout off the canvas, which
    // is enough to leave the option unwritten even for PGS.
    const Case cases[] = {
        {true, true, "yes"}, {true, false, std::nullopt}, {false, true, std::nullopt}};
    for (const Case& c : cases) {
        engine = {};
        TextureSubtitles& subs = make();
        test::runTask(subs.setCanvasActive(true));
        test::runTask(subs.setLayout(
            TextureSubtitleLayout{true, 0, 960, 120, 720, false, c.onCanvas, c.pgs}));
        std::optional<QString> stretch;
        // Later batches override earlier ones, so the value left at the end of the loop is the one
        // the engine would be using.
        for (const Writes& batch : engine.batches)
            for (const auto& [option, value] : batch)
                if (option == "stretch-image-subs-to-screen")
                    stretch = value;
        EXPECT_EQ(stretch, c.stretch) << c.onCanvas << c.pgs;
    }
}

TEST_F(TextureSubtitlesTest, ResizedCanvasResendsMarginsWrittenAsYes) {
    TextureSubtitles& subs = make();
    test::runTask(subs.canvasResized());
    EXPECT_TRUE(engine.batches.empty()) << "never written";

    test::runTask(subs.setCanvasActive(true));
    test::runTask(
        subs.setLayout(TextureSubtitleLayout{false, 0, 960, 120, 720, false, true, false}));
    // Cleared so that the check below sees the resize alone.
    engine.batches.clear();
    test::runTask(subs.canvasResized());
    // The value has not changed, so a plain comparison with the last write would send nothing.
    // canvasResized() has to force this one option out again, and no other.
    EXPECT_EQ(engine.batches, (std::vector<Writes>{{{"sub-use-margins", "yes"}}}));

    // With the layout off the canvas the margins go back to "no", which sets up the other half of
    // the rule.
    test::runTask(
        subs.setLayout(TextureSubtitleLayout{false, 0, 960, 120, 720, false, false, false}));
    engine.batches.clear();
    test::runTask(subs.canvasResized());
    EXPECT_TRUE(engine.batches.empty()) << "a 'no' is forgotten, not resent";
    test::runTask(subs.canvasResized());
    EXPECT_TRUE(engine.batches.empty());
}

TEST_F(TextureSubtitlesTest, AFailedBatchIsResentAndTheKeepoutOptionUsedWhenTheEngineHasIt) {
    engine.properties = {{"option-info/sub-keepout/name", "sub-keepout"}};
    TextureSubtitles& subs = make();
    test::runTask(subs.prepare().wait());
    EXPECT_TRUE(subs.genericKeepout());
    engine.batches.clear();
    // Set after prepare(), as the preparation's own batch would otherwise use up the code.
    engine.codes = {-8};
    test::runTask(subs.setCanvasActive(true));
    ASSERT_EQ(engine.batches.size(), 1u);
    EXPECT_TRUE(engine.optionsWritten().contains("sub-keepout"));
    EXPECT_EQ(log.lines(" failed: -8").size(), 1);

    // The default style changes nothing, so what is written here comes from the failed batch
    // alone. Its values were not recorded as taken, so they still count as different.
    test::runTask(subs.setStyle({}));
    ASSERT_EQ(engine.batches.size(), 2u);
    EXPECT_EQ(engine.batches[1], engine.batches[0]) << "the same values, written again";
    // The resend was answered with 0, so the values now count as written and the same call has
    // nothing left to send.
    test::runTask(subs.setStyle({}));
    EXPECT_EQ(engine.batches.size(), 2u);
}

// libmpv 0.35 answers the preparation's batch with 0 once "sub-fonts-dir" is left out.
TEST(TextureSubtitlesEngineTest, ARealEngineTakesThePreparedBatch) {
    test::AppLogTail log;
    test::BareCore core;
    MpvChannel channel;
    const qint64 address = core.address();
    test::runTask(channel.open([address]() -> QCoro::Task<qint64> { co_return address; }, {}));
    // Both lists, like channel, are captured by reference and are declared before subs so that
    // they outlive it.
    std::vector<Writes> batches;
    std::vector<int> codes;
    TextureSubtitles subs({[] {
                               return SharedFuture<std::optional<SubtitleFontSetup>>::ready(
                                   fontSetup(bundledSubtitleFontsDirectory()));
                           },
                           [&](Writes writes) -> QCoro::Task<int> {
                               // Recorded before the move below, which hands the batch over to the
                               // channel.
                               batches.push_back(writes);
                               QCoro::Task<int> writing = channel.setAll(std::move(writes));
                               const int code = co_await std::move(writing);
                               codes.push_back(code);
                               co_return code;
                           },
                           [&](QStringList names) { return channel.read(std::move(names)); },
                           [] { return true; }, [] { return false; }, [] {}});
    test::runTask(subs.prepare().wait());
    EXPECT_TRUE(subs.ready());
    ASSERT_FALSE(batches.empty());
    // The first batch is the one with fonts and look; a reselect batch may or may not follow,
    // depending on the engine's selected track.
    EXPECT_EQ(codes.front(), 0);
    bool fontsDirWritten = false;
    for (const auto& write : batches.front())
        fontsDirWritten |= write.first == "sub-fonts-dir";
    // Compares with what the object found out about this engine, so the test holds both for a
    // libmpv that has the option and for one that lacks it.
    EXPECT_EQ(fontsDirWritten, subs.fontsDirOption());
    EXPECT_EQ(log.lines("generic sub-keepout: false").size(), 1);
    core.shutdown();
}

} // namespace
} // namespace kestro
