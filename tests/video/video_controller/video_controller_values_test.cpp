// The video binding's values and its own property writer.
#include <QTimer>

#include "support/run_task.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/state/scoped_instance.h"
#include "video/video_controller/video_output_size.h"
#include "video_controller_fixture.h"

namespace kestro::velune {
namespace {

using namespace std::chrono_literals;

// Mixes plain int values with one qint64, so a passing parse shows that both integer widths are
// accepted. Each call builds a new map that the caller may change freely.
QVariantMap statsReply() {
    return {{QStringLiteral("count"), 3},        {QStringLiteral("total"), qint64(5)},
            {QStringLiteral("wallP50Us"), 1200}, {QStringLiteral("wallP95Us"), 2500},
            {QStringLiteral("wallMaxUs"), 4000}, {QStringLiteral("cpuP50Us"), 900},
            {QStringLiteral("cpuP95Us"), 1100}};
}

TEST(VideoRenderStatsTest, AReplyGivesStatsOnlyWithAllSevenIntegers) {
    const std::optional<VideoRenderStats> stats = VideoRenderStats::fromMap(statsReply());
    ASSERT_TRUE(stats);
    // All seven numbers differ, so two swapped fields would fail here. The text form joins count
    // and total as n=3/5.
    EXPECT_EQ(*stats, (VideoRenderStats{3, 5, 1200us, 2500us, 4000us, 900us, 1100us}));
    EXPECT_EQ(stats->toString(), QStringLiteral("VideoRenderStats(n=3/5 wall p50=1200us "
                                                "p95=2500us max=4000us cpu p50=900us p95=1100us)"));

    // Each entry damages one key and leaves the other six valid, so a refusal can only come from
    // that key. The type decides, not the value: 4000.0 is a whole number and "5" could be
    // converted, yet both are refused. The null case keeps the key but gives it an empty variant.
    const std::vector<std::pair<const char*, std::function<void(QVariantMap&)>>> spoiled = {
        {"no cpuP95Us", [](QVariantMap& m) { m.remove(QStringLiteral("cpuP95Us")); }},
        {"no count", [](QVariantMap& m) { m.remove(QStringLiteral("count")); }},
        {"a double", [](QVariantMap& m) { m[QStringLiteral("wallMaxUs")] = 4000.0; }},
        {"a text", [](QVariantMap& m) { m[QStringLiteral("total")] = QStringLiteral("5"); }},
        {"a null", [](QVariantMap& m) { m[QStringLiteral("cpuP50Us")] = QVariant(); }},
    };
    for (const auto& [name, spoil] : spoiled) {
        SCOPED_TRACE(name);
        // A fresh reply each round keeps one entry's damage from hiding the result of the next.
        QVariantMap reply = statsReply();
        spoil(reply);
        EXPECT_EQ(VideoRenderStats::fromMap(reply), std::nullopt);
    }
    // Input that is no map at all, empty or a list, also gives no stats instead of throwing.
    EXPECT_EQ(VideoRenderStats::fromMap(QVariant()), std::nullopt);
    EXPECT_EQ(VideoRenderStats::fromMap(QVariantList{1, 2}), std::nullopt);
}

TEST(VideoOutputSizeTest, OnlyAChangedSizeWithoutAFixedOneResizes) {
    using Pixels = VideoOutputPixels;
    // An expected value of nullopt means that no resize is to be made.
    struct Case {
        const char* name;
        std::optional<Pixels> previous;
        std::optional<Pixels> fixed;
        Pixels current;
        std::optional<Pixels> expected;
    };
    // With a fixed size the answer is nullopt, not the fixed size: the video going from 1280x720
    // to 1920x1080 under a fixed 800x600 asks for nothing, and neither does a first size.
    const std::vector<Case> cases = {
        {"first size", std::nullopt, std::nullopt, {1920, 1080}, Pixels{1920, 1080}},
        {"changed", Pixels{1280, 720}, std::nullopt, {1920, 1080}, Pixels{1920, 1080}},
        {"unchanged", Pixels{1920, 1080}, std::nullopt, {1920, 1080}, std::nullopt},
        {"fixed", Pixels{1280, 720}, Pixels{800, 600}, {1920, 1080}, std::nullopt},
        {"fixed first", std::nullopt, Pixels{800, 600}, {1920, 1080}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outputSizeForVideo(c.previous, c.fixed, c.current), c.expected);
    }

    // A fixed size needs both sides, and both must be positive; one missing, zero or negative side
    // drops the whole pair.
    EXPECT_EQ(Pixels::fixedFrom(800, 600), (Pixels{800, 600}));
    EXPECT_EQ(Pixels::fixedFrom(800, std::nullopt), std::nullopt);
    EXPECT_EQ(Pixels::fixedFrom(std::nullopt, 600), std::nullopt);
    EXPECT_EQ(Pixels::fixedFrom(0, 600), std::nullopt);
    EXPECT_EQ(Pixels::fixedFrom(800, -1), std::nullopt);
}

TEST(VideoControllerConfigurationTest, CopyWithSetsTheDriverOnlyWhenNoneWasSet) {
    VideoControllerConfiguration plain;
    const VideoControllerConfiguration copied = plain.copyWith(QStringLiteral("no"));
    EXPECT_EQ(copied.vo, QStringLiteral("libmpv"));
    EXPECT_EQ(copied.hwdec, QStringLiteral("no"));
    EXPECT_TRUE(copied.enableHardwareAcceleration);

    VideoControllerConfiguration given;
    given.vo = QStringLiteral("gpu");
    given.hwdec = QStringLiteral("auto");
    given.enableHardwareAcceleration = false;
    // The hwdec argument replaces the old value even when it is nullopt, so "auto" is cleared,
    // while the vo that was set is kept.
    const VideoControllerConfiguration kept = given.copyWith(std::nullopt);
    EXPECT_EQ(kept.vo, QStringLiteral("gpu"));
    EXPECT_EQ(kept.hwdec, std::nullopt);
    EXPECT_FALSE(kept.enableHardwareAcceleration);
}

class NativePlayerMpvIoTest : public ::testing::Test {
protected:
    // The lambda reaches console through this and only when a line is printed, so tests can
    // compare the printed text.
    ScopedInstance<DebugConsoleSink> consoleSink_{
        DebugConsoleSink{[this](const QString& line) { console.push_back(line); }}};
    std::vector<QString> console;
};

TEST_F(NativePlayerMpvIoTest, WritesEveryEntryAtOnceAndNeverClaimsSuccess) {
    std::vector<QStringList> commands;
    std::vector<SharedFuture<void>::Promise> pending;
    NativePlayerMpvIo io([&](QStringList arguments) -> QCoro::Task<> {
        commands.push_back(arguments);
        SharedFuture<void>::Promise done;
        // The stored copy shares its state with done, so completing it later resumes the coroutine
        // waiting below.
        pending.push_back(done);
        co_await done.future();
    });
    auto task = io.setAll({{QStringLiteral("vo"), QStringLiteral("libmpv")},
                           {QStringLiteral("vid"), QStringLiteral("auto")}});
    // Both commands are issued before either answers.
    QTimer::singleShot(0, [&] {
        // Writing one entry after the other would show a single command here, as no promise has
        // been completed yet.
        EXPECT_EQ(commands.size(), 2u);
        for (auto& promise : pending)
            promise.complete();
    });
    // The first field counts the entries written; the second stays false even though both commands
    // completed.
    EXPECT_EQ(test::runTask(std::move(task)), (VideoMpvWrites{2, false}));
    EXPECT_EQ(commands,
              (std::vector<QStringList>{{"set", "vo", "libmpv"}, {"set", "vid", "auto"}}));
    EXPECT_TRUE(console.empty());

    EXPECT_EQ(test::runTask(io.setAll({})), (VideoMpvWrites{0, false}));
    EXPECT_EQ(commands.size(), 2u);
}

TEST_F(NativePlayerMpvIoTest, AFailureOrTimeOutIsOnlyPrinted) {
    NativePlayerMpvIo failing([](QStringList) -> QCoro::Task<> {
        throw KestroError(QStringLiteral("refused"));
        // Never reached, but it makes the lambda a coroutine, so the exception travels in the task
        // and not out of the call itself.
        co_return;
    });
    EXPECT_EQ(test::runTask(failing.setAll({{QStringLiteral("a"), QStringLiteral("1")},
                                            {QStringLiteral("b"), QStringLiteral("2")}})),
              (VideoMpvWrites{2, false}));
    // Two failing writes share one line that lists both entries.
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], QStringLiteral("velune_video: a=1 b=2: refused"));

    SharedFuture<void>::Promise never;
    // The promise is never completed, so only the 100ms limit can end this write.
    NativePlayerMpvIo hanging([never](QStringList) -> QCoro::Task<> { co_await never.future(); },
                              100ms);
    EXPECT_EQ(test::runTask(hanging.setAll({{QStringLiteral("c"), QStringLiteral("3")}})),
              (VideoMpvWrites{1, false}));
    ASSERT_EQ(console.size(), 2u);
    // Only the prefix is compared, which leaves the wording of the time-out message open.
    EXPECT_TRUE(console[1].startsWith(QStringLiteral("velune_video: c=3: ")))
        << console[1].toStdString();

    // Without a native player there is nothing to write through.
    EXPECT_EQ(
        test::runTask(
            NativePlayerMpvIo(std::nullopt).setAll({{QStringLiteral("d"), QStringLiteral("4")}})),
        (VideoMpvWrites{0, false}));
}

} // namespace
} // namespace kestro::velune
