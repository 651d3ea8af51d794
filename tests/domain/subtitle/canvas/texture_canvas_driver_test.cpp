// The canvas driver against a scripted texture: hand-offs one after another, geometry writes
// only on change with failed ones retried, confirmation, and the 2 s stall.
#include <gtest/gtest.h>

#include <deque>

#include "domain/subtitle/texture_canvas_driver.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "toolkit/kestro_error.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;

// A texture whose resizes complete when the test says so (or at once), and an engine that
// records option writes and refuses the ones it is told to.
struct ScriptedTexture {
    // Read when a resize begins, so a test sets it before the canvas is pushed. A resize already
    // waiting is not let go by setting it to true.
    bool resizeAtOnce = true;
    bool failResize = false;
    std::vector<std::optional<CanvasPixels>> resizes;
    // One promise per resize that is still waiting, oldest at the front. The queue holds copies:
    // completing the copy ends the wait on the future taken from the original in resize().
    std::deque<SharedFuture<void>::Promise> pendingResizes;
    MpvOptionWrites writes;
    QStringList refused;
    std::optional<QString> version = QStringLiteral("mpv 0.35.1");
    double scale = 1.0;
    int stalls = 0;
    std::vector<bool> confirmations;

    static QCoro::Task<> resize(ScriptedTexture* self, std::optional<CanvasPixels> canvas) {
        // The request is recorded before it can fail or wait, so resizes counts attempts, not
        // successes. The tests read its size to learn whether a hand-off has started.
        self->resizes.push_back(canvas);
        if (self->failResize)
            throw KestroError(QStringLiteral("texture gone"));
        if (self->resizeAtOnce)
            co_return;
        SharedFuture<void>::Promise done;
        self->pendingResizes.push_back(done);
        const SharedFuture<void> waiting = done.future();
        co_await waiting;
    }
    // A refused write is recorded too, so writes shows what the driver tried. The result tells it
    // whether the value was taken, and a false here is what brings the same write back later.
    static QCoro::Task<bool> set(ScriptedTexture* self, QString option, QString value) {
        self->writes.append({option, value});
        co_return !self->refused.contains(option);
    }
    // Completes the oldest resize and lets the hand-off chain move on.
    void finishResize() {
        // Needs a waiting resize: front() on an empty deque is undefined. The event loop must have
        // run far enough for the resize to have queued its promise.
        pendingResizes.front().complete();
        pendingResizes.pop_front();
        // One completion can wake a chain of coroutines, where each resumption may post the next
        // event. Several passes let the following hand-off start before the test looks at resizes.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    // The lambdas hold this, so the texture has to outlive the driver. They are plain functions
    // that start the static coroutines, which take what they need as parameters and so do not rest
    // on a lambda's captures after a suspension.
    TextureCanvasDriver::Callbacks callbacks() {
        return {[this](std::optional<CanvasPixels> c) { return resize(this, c); },
                [this](QString o, QString v) { return set(this, std::move(o), std::move(v)); },
                [this] { return version; },
                [this] { ++stalls; },
                [this](bool confirmed) { confirmations.push_back(confirmed); },
                [this](CanvasPixels) { return scale; }};
    }
};

class TextureCanvasDriverTest : public ::testing::Test {
protected:
    // Builds a fresh driver in the same optional, which ends the previous one, so a test finishes
    // with an earlier reference before calling this again. The texture and the log are shared, and
    // records made under the earlier driver stay in them until cleared.
    TextureCanvasDriver& make(bool on = true) {
        driver_.emplace(texture.callbacks(), timers.starter());
        driver_->setCapable(true);
        test::runTask(driver_->setOn(on));
        return *driver_;
    }

    test::AppLogTail log;
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    ScriptedTexture texture;
    // Declared last and so destroyed first, while the texture and the timers its callbacks reach
    // still exist.
    std::optional<TextureCanvasDriver> driver_;
};

TEST_F(TextureCanvasDriverTest, GeometryWritesOnlyChangesAndRetriesRefusedOnes) {
    TextureCanvasDriver& off = make(false);
    test::runTask(off.applyGeometry({}));
    EXPECT_TRUE(texture.writes.isEmpty())
        << "nothing differs from the default right after construction";
    // With the canvas mode off the page's geometry is not mpv's to apply.
    test::runTask(off.applyGeometry(mpvVideoGeometryFor(VideoFitMode::cover, 1, 2.0)));
    EXPECT_TRUE(texture.writes.isEmpty());

    // The earlier checks left writes empty, so whatever appears from here on comes from this
    // second driver.
    TextureCanvasDriver& driver = make(true);
    texture.refused = {QStringLiteral("video-zoom")};
    const MpvVideoGeometry zoomed = mpvVideoGeometryFor(VideoFitMode::contain, 1, 2.0);
    test::runTask(driver.applyGeometry(zoomed));
    // One quarter turn is 90 degrees and a scale of 2.0 is a zoom of log2(2) = 1. The other
    // options equal the defaults and are left out; the refused zoom shows because attempts are
    // recorded.
    EXPECT_EQ(texture.writes, (MpvOptionWrites{{"video-rotate", "90"}, {"video-zoom", "1"}}));
    // Both changes share one log line, and the refused option is named in it as well.
    EXPECT_EQ(log.lines("geometry ").size(), 1);
    EXPECT_TRUE(log.lines("geometry ").front().endsWith("geometry video-rotate=90 video-zoom=1"));

    texture.writes.clear();
    texture.refused.clear();
    test::runTask(driver.applyGeometry(zoomed));
    // The rotation was accepted and counts as written, while the refused zoom does not. The same
    // geometry therefore yields just the zoom, and after that succeeds the third call yields
    // nothing.
    EXPECT_EQ(texture.writes, (MpvOptionWrites{{"video-zoom", "1"}})) << "the refused write again";
    texture.writes.clear();
    test::runTask(driver.applyGeometry(zoomed));
    EXPECT_TRUE(texture.writes.isEmpty());

    // Turning the canvas off puts the default geometry back.
    test::runTask(driver.setOn(false));
    // The two options that had left their defaults are reset, and no other option is touched.
    EXPECT_EQ(texture.writes, (MpvOptionWrites{{"video-rotate", "0"}, {"video-zoom", "0"}}));
}

TEST_F(TextureCanvasDriverTest, CanvasIsHandedOnceAndOffModeHandsNone) {
    TextureCanvasDriver& driver = make(true);
    const CanvasPixels canvas{1280, 960};
    test::runTask(driver.setCanvas(canvas).wait());
    // The repeated canvas still returns a future that finishes, though no second resize is made
    // for it.
    test::runTask(driver.setCanvas(canvas).wait());
    EXPECT_EQ(texture.resizes, (std::vector<std::optional<CanvasPixels>>{canvas}));
    EXPECT_EQ(log.lines("canvas 1280x960").size(), 1);

    // Off: the canvas drops to none once, whatever is pushed.
    test::runTask(driver.setOn(false));
    test::runTask(driver.setCanvas(CanvasPixels{1920, 1080}).wait());
    test::runTask(driver.setCanvas(CanvasPixels{640, 480}).wait());
    EXPECT_EQ(texture.resizes, (std::vector<std::optional<CanvasPixels>>{canvas, std::nullopt}));
    EXPECT_EQ(log.lines("canvas off: the texture follows the video").size(), 1);

    // Without a T1-capable output nothing is stored or handed.
    TextureCanvasDriver& incapable = make(true);
    incapable.setCapable(false);
    // The list still holds the entries of the earlier driver, so it is emptied before the check
    // that an incapable driver hands over nothing.
    texture.resizes.clear();
    test::runTask(incapable.setCanvas(canvas).wait());
    EXPECT_TRUE(texture.resizes.empty());
    EXPECT_EQ(incapable.wantedCanvas(), std::nullopt);
    // With nothing to hand over, rescale() returns a future that is already finished, so a caller
    // may wait on it without a special case.
    EXPECT_TRUE(incapable.rescale().isFinished());
}

TEST_F(TextureCanvasDriverTest, HandOffsRunOneAfterAnotherAndConfirmOnTheReportedSize) {
    texture.resizeAtOnce = false;
    TextureCanvasDriver& driver = make(true);
    const SharedFuture<void> first = driver.setCanvas(CanvasPixels{1280, 960});
    const SharedFuture<void> second = driver.setCanvas(CanvasPixels{1920, 1080});
    QCoreApplication::processEvents();
    EXPECT_EQ(texture.resizes.size(), 1u) << "the second waits for the first";
    // Completing the first resize does two things: it finishes the first future and starts the
    // second resize, whose own promise then keeps the second future open.
    texture.finishResize();
    EXPECT_TRUE(first.isFinished());
    EXPECT_EQ(texture.resizes.size(), 2u);
    EXPECT_FALSE(second.isFinished());

    // A reported size is compared with the latest canvas, not with the one whose resize has just
    // ended. 1280x960 was right for the first push but is out of date after the second.
    driver.noteTextureSize(1280, 960);
    EXPECT_FALSE(driver.confirmed()) << "the texture reported the old canvas";
    // The second resize is still waiting here, so confirmation rests on the reported size and not
    // on the resize having returned.
    driver.noteTextureSize(1920, 1080);
    EXPECT_TRUE(driver.confirmed());
    // A single entry: the report that did not match called back with nothing, not with false.
    EXPECT_EQ(texture.confirmations, std::vector<bool>{true});
    EXPECT_EQ(log.lines("canvas confirmed: the texture is 1920x1080").size(), 1);
    texture.finishResize();
    test::runTask(driver.awaitSettled());

    // A degrade scale renders the wanted canvas smaller.
    texture.scale = 0.75;
    // The driver asks the texture for its scale through a callback, so the new value takes effect
    // at this call. 1920 x 0.75 = 1440 and 1080 x 0.75 = 810, while the wanted canvas keeps its
    // full size.
    const SharedFuture<void> rescaled = driver.rescale();
    EXPECT_EQ(driver.renderedCanvas(), (CanvasPixels{1440, 810}));
    EXPECT_EQ(driver.wantedCanvas(), (CanvasPixels{1920, 1080}));
    EXPECT_EQ(log.lines("canvas 1920x1080 rendered at 1440x810").size(), 1);
    // No events were processed since rescale(), so with no earlier hand-off in the way the resize
    // begins inside the call itself.
    EXPECT_EQ(texture.resizes.back(), (CanvasPixels{1440, 810}));
    texture.finishResize();
    EXPECT_TRUE(rescaled.isFinished());
}

TEST_F(TextureCanvasDriverTest, AFailedHandOffWarnsAndStillSettles) {
    texture.failResize = true;
    TextureCanvasDriver& driver = make(true);
    // The error thrown by the resize ends as a log line. The future still finishes, so a failed
    // hand-off does not block those who wait for it, and it is not counted as a stall.
    test::runTask(driver.setCanvas(CanvasPixels{1280, 960}).wait());
    EXPECT_EQ(log.lines("canvas 1280x960 not applied: texture gone").size(), 1);
    test::runTask(driver.awaitSettled());
    EXPECT_FALSE(driver.stalled());
}

TEST_F(TextureCanvasDriverTest, AHandOffThatHangsStallsTheDriverForGood) {
    texture.resizeAtOnce = false;
    TextureCanvasDriver& driver = make(true);
    (void)driver.setCanvas(CanvasPixels{1280, 960});
    // Confirmed while the resize still hangs, so that the stall below has a confirmation to take
    // back.
    driver.noteTextureSize(1280, 960);
    ASSERT_TRUE(driver.confirmed());
    // Started and not run to its end, because it can finish only once the scripted time has been
    // moved on below.
    const SharedFuture<void> settling = test::startTask(driver.awaitSettled());
    // 1999 ms and then 1 ms more pin the limit: the wait is still open just below 2000 ms and ends
    // on reaching it.
    timers.advance(1999ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(settling.isFinished());
    timers.advance(1ms);
    test::runTask(settling.wait());
    EXPECT_TRUE(driver.stalled());
    EXPECT_FALSE(driver.confirmed());
    EXPECT_EQ(texture.stalls, 1);
    EXPECT_EQ(log.lines("canvas not settled after 2000 ms: controller stalled, T1 off for this "
                        "session")
                  .size(),
              1);

    // Later hand-offs no longer queue behind the hung one, nothing confirms, waits end at once.
    (void)driver.setCanvas(CanvasPixels{1920, 1080});
    QCoreApplication::processEvents();
    // The hung resize and the new one. The first promise was never completed, so the second could
    // start only because the stall released the queue.
    EXPECT_EQ(texture.resizes.size(), 2u);
    driver.noteTextureSize(1920, 1080);
    EXPECT_FALSE(driver.confirmed());
    // Returns without the timers being advanced, although two resizes are still open, and the
    // stall callback is not called a second time.
    test::runTask(driver.awaitSettled());
    EXPECT_EQ(texture.stalls, 1);
}

} // namespace
} // namespace kestro
