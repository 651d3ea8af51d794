// Simplified subtitle effects on a real libmpv playing an ASS track: which events the engine
// still shows after each write, read back as "sub-text".
#include <gtest/gtest.h>

#include <memory>

#include "domain/engine/bare_core.h"
#include "domain/engine/mpv_channel.h"
#include "domain/subtitle/subtitle_effects.h"
#include "support/clip_maker.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;
using test::runTask;

// Plain dialogue, a moving line and a sign from the start; a moving and a plain line from 3 s,
// beyond the demuxer's read-ahead when the effects are simplified at 0 s.
test::ClipPlan signsClip() {
    // Every cue lasts 5 s, so the three opening ones are still up when the 3 s cues start; that is
    // why both plain lines show together later on.
    const auto cue = [](std::chrono::milliseconds start, const char* text) {
        return test::ClipCue{start, 5000ms, QString::fromUtf8(text)};
    };
    return {.duration = 5000ms,
            .subtitle = test::ClipSubtitle{
                .cues = {cue(0ms, "Plain spoken words"),
                         cue(0ms, "{\\move(10,10,200,200)}Moving words"),
                         cue(0ms, "{\\pos(20,20)}EXIT"),
                         cue(3000ms, "{\\move(200,10,10,200)}Later moving words"),
                         cue(3000ms, "Later plain words")},
                .format = test::ClipSubtitleFormat::Ass}};
}

// Each test gets its own core and a channel attached to that core. Writes go through the channel,
// while the screen state is read from the core directly, so a wrong answer from the channel can't
// hide what the engine really shows.
class SubtitleEffectsPlaybackTest : public test::TempDirTest {
protected:
    void SetUp() override {
        clip = test::ClipMaker(temp.path()).make(signsClip());
        // Starting paused keeps a loaded file at 0 s, so the opening lines can be compared without
        // the clock moving on. The null outputs need neither a window nor a sound device.
        core = std::make_unique<test::BareCore>(
            velune::MpvOptions{{"vo", "null"}, {"ao", "null"}, {"pause", "yes"}});
        channel = std::make_unique<MpvChannel>();
        const qint64 address = core->address();
        runTask(channel->open([address]() -> QCoro::Task<qint64> { co_return address; }, {}));
        // A fatal failure here makes gtest skip the test body, though TearDown still runs.
        ASSERT_TRUE(channel->isAsync());
    }
    void TearDown() override {
        // The channel works on the core's handle, so it goes before the core shuts down. The core
        // itself may be null, because TearDown also runs after a SetUp that failed early.
        channel.reset();
        if (core)
            core->shutdown();
    }

    // What the engine shows now, read straight from the core.
    QString subText() const {
        // libmpv returns null when the property is unavailable, which reads as an empty string
        // here. Otherwise the string belongs to the caller: it is copied into a QString first and
        // then released with mpv_free, which accepts null.
        char* text = core->mpv().mpv_get_property_string(core->handle(), "sub-text");
        const QString read = text ? QString::fromUtf8(text) : QString();
        core->mpv().mpv_free(text);
        return read;
    }
    double timePos() const {
        // The -1 survives when the property can't be read, for instance with no file loaded, so a
        // wait for a position keeps waiting.
        double position = -1;
        core->mpv().mpv_get_property(core->handle(), "time-pos", MPV_FORMAT_DOUBLE, &position);
        return position;
    }
    // The lines of "sub-text" once they hold `wanted` (or after the wait).
    QStringList linesOnceThey(const std::function<bool(const QStringList&)>& wanted) const {
        // Refilled on each poll. If the wait runs out, the last reading is returned and the
        // caller's comparison shows what was really on screen.
        QStringList lines;
        processEventsUntil(
            [&] {
                lines = subText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                return wanted(lines);
            },
            10s);
        // Sorted so that the engine's order of simultaneous events doesn't matter; expected lists
        // must therefore be in sorted order. The predicate sees the lines unsorted.
        lines.sort();
        return lines;
    }
    void seekToStart() {
        // "exact" lands on 0 s itself instead of a nearby keyframe. A failed ASSERT leaves this
        // helper only, and the test goes on.
        ASSERT_EQ(runTask(channel->command({"seek", "0", "absolute+exact"})), 0);
    }

    // Runs writeSubtitleEffects against the real channel. Passing `override` scripts the reply to
    // "sub-ass-override" alone; the filter options still reach the engine, so a test can combine a
    // refused or lost reply with real filter state.
    QCoro::Task<SubtitleEffectsState> write(SubtitleEffectsState prev, bool simplify,
                                            std::function<QCoro::Task<int>(QString)> override = {}) {
        MpvChannel* engine = channel.get();
        if (!override) {
            override = [engine](QString value) -> QCoro::Task<int> {
                QCoro::Task<int> setting = engine->set(QStringLiteral("sub-ass-override"), value);
                co_return co_await std::move(setting);
            };
        }
        return writeSubtitleEffects(
            prev,
            [engine]() -> QCoro::Task<std::optional<QString>> {
                // Asks for the option's built-in default, not its current value: after
                // simplifying, the current value is "strip" and would be useless for restoring.
                QCoro::Task<std::optional<QString>> reading =
                    engine->readOne(QStringLiteral("option-info/sub-ass-override/default-value"));
                co_return co_await std::move(reading);
            },
            simplify, std::move(override),
            [engine](std::vector<EngineOptionWrite> writes) -> QCoro::Task<> {
                MpvWrites pairs;
                for (const EngineOptionWrite& w : writes)
                    pairs.push_back({w.key, w.value});
                QCoro::Task<int> setting = engine->setAll(std::move(pairs));
                const int code = co_await std::move(setting);
                // ASSERT_EQ can't be used here, since it expands to a plain `return`, which a
                // coroutine doesn't allow.
                EXPECT_EQ(code, 0);
            });
    }

    QString clip;
    std::unique_ptr<test::BareCore> core;
    std::unique_ptr<MpvChannel> channel;
};

// Follows one file through simplify, playback, seek and restore. The state returned by the first
// write has to be handed to the second, because that is how the function learns there is something
// to undo.
TEST_F(SubtitleEffectsPlaybackTest, SimplifyingDropsEventsDecodedAfterItAndUndoingRestoresThem) {
    const QStringList opening{"EXIT", "Moving words", "Plain spoken words"};
    ASSERT_EQ(runTask(channel->set("sid", "1")), 0);
    ASSERT_EQ(runTask(channel->command({"loadfile", clip})), 0);
    // An accepted "loadfile" doesn't mean that the file is already showing, so the three lines are
    // waited for.
    ASSERT_EQ(linesOnceThey([](const QStringList& l) { return l.size() == 3; }), opening);

    const SubtitleEffectsState simplified = runTask(write({}, true));
    EXPECT_EQ(simplified, (SubtitleEffectsState{true, false}));
    // On a paused file libmpv takes the effect lines on screen away at once.
    EXPECT_EQ(linesOnceThey([](const QStringList& l) { return l.size() == 1; }),
              QStringList{"Plain spoken words"});

    // Events decoded after the write are dropped, the plain one among them shown.
    ASSERT_EQ(runTask(channel->set("pause", "no")), 0);
    // 3.2 s is past the start of the later cues and leaves 1.8 s of the 5 s clip in which to pause
    // again.
    ASSERT_TRUE(processEventsUntil([&] { return timePos() >= 3.2; }, 15s));
    ASSERT_EQ(runTask(channel->set("pause", "yes")), 0);
    // Waiting for the plain line first makes the comparison meaningful: its moving neighbour
    // starts at the same time, so its absence then means it was dropped.
    EXPECT_EQ(linesOnceThey([](const QStringList& l) { return l.contains("Later plain words"); }),
              (QStringList{"Later plain words", "Plain spoken words"}));

    // A seek decodes again, now through the filter.
    seekToStart();
    EXPECT_EQ(linesOnceThey([](const QStringList& l) { return l.size() == 1; }),
              QStringList{"Plain spoken words"});

    const SubtitleEffectsState restored = runTask(write(simplified, false));
    EXPECT_EQ(restored, (SubtitleEffectsState{false, false}));
    EXPECT_EQ(runTask(channel->readOrEmpty("sub-filter-regex-enable")), "no");
    // Events dropped by the filter come back only when they are decoded again, hence the seek
    // after restoring.
    seekToStart();
    EXPECT_EQ(linesOnceThey([](const QStringList& l) { return l.size() == 3; }), opening);
}

// No file is loaded: only the option values and the returned state matter here.
TEST_F(SubtitleEffectsPlaybackTest, ARefusedStripTakesItsFilterBackAndAnUnansweredOneIsRetried) {
    const auto replying = [](int code) {
        return [code](QString) -> QCoro::Task<int> { co_return code; };
    };
    // The filter is turned on before the strip is tried, so a refusal has to turn it off again and
    // leave the state as if nothing had been asked.
    const SubtitleEffectsState refused = runTask(write({}, true, replying(-4)));
    EXPECT_EQ(refused, SubtitleEffectsState{});
    EXPECT_EQ(runTask(channel->readOrEmpty("sub-filter-regex-enable")), "no");

    // After a timeout the engine may or may not have applied the strip. The state therefore says
    // simplified but unsure, and the filter stays on.
    const SubtitleEffectsState unanswered = runTask(write({}, true, replying(kMpvReplyTimedOut)));
    EXPECT_EQ(unanswered, (SubtitleEffectsState{true, true}));
    EXPECT_EQ(runTask(channel->readOrEmpty("sub-filter-regex-enable")), "yes");
    EXPECT_EQ(runTask(channel->readOrEmpty("sub-ass-override")), "yes")
        << "the scripted reply wrote nothing";

    // The same request writes again, this time for real.
    const SubtitleEffectsState retried = runTask(write(unanswered, true));
    EXPECT_EQ(retried, (SubtitleEffectsState{true, false}));
    EXPECT_EQ(runTask(channel->readOrEmpty("sub-ass-override")), "strip");
}

} // namespace
} // namespace kestro
