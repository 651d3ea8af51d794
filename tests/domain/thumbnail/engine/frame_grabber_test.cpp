// Grabs over the real libmpv, in this process: clips made by ffmpeg, a stalling loopback server,
// and the worker's side of the messages with its engine renewal and atomic writes.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <atomic>
#include <thread>

#include "domain/thumbnail/engine/frame_encoder.h"
#include "domain/thumbnail/engine/frame_grabber.h"
#include "domain/thumbnail/engine/headless_mpv.h"
#include "domain/thumbnail/engine/thumbnail_worker_loop.h"
#include "jpeg_facts.h"
#include "support/clip_maker.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;

// The grab fixture hands this path to HeadlessMpv::create and the loop fixture puts it in its
// MpvWorkerConfig, so both exercise the same installed library.
const QString kLibmpv = QStringLiteral("/usr/lib/x86_64-linux-gnu/libmpv.so.2");

// GoogleTest builds a new fixture for each test, so no test inherits another's engine. Within one
// test, repeated grab() calls share engine_ and meet it warm.
class ThumbnailGrabTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = HeadlessMpv::create(kLibmpv);
        // A fatal failure in SetUp skips the test body, so the tests may dereference engine_
        // without checking it again.
        ASSERT_TRUE(engine_);
        setup_ = setUpThumbnailEngine(*engine_, 2);
        ASSERT_GE(setup_.initializeCode, 0);
        // grab() reads this clock through elapsed(), which is undefined until the timer has been
        // started. It is not restarted between grabs.
        clock_.start();
    }

    // An ffmpeg-made file in the test's folder.
    QString make(const QString& name, const QStringList& arguments) const {
        // The output path goes last, where ffmpeg expects it. It is appended to a copy, so the
        // caller's argument list is unchanged.
        const QString path = dir_.filePath(name);
        test::runFfmpeg(QStringList(arguments) << path);
        return path;
    }

    // Builds a new grabber for each call, so whatever carries over from one grab to the next does
    // so through the engine. The default predicate never cancels; tests override the deadlines or
    // the predicate to force an early end.
    GrabResult grab(const QString& url, int bound = 360, GrabDeadlines deadlines = kGrabDeadlines,
                    std::function<bool()> cancelled = [] { return false; }) {
        MpvFrameGrabber grabber(
            *engine_, [this] { return clock_.elapsed(); }, std::move(cancelled), deadlines);
        return grabber.grab(GrabRequest{.url = url, .shortSideBound = bound});
    }

    // Encodes the frame and decodes the JPEG again, so pixel checks cover cropping, scaling and
    // compression together. The frame is dereferenced unchecked: assert GrabStatus::ok before
    // calling.
    static QImage thumbnailOf(const GrabResult& result) {
        const GrabbedFrame& f = *result.frame;
        return QImage::fromData(encodeThumbnailJpeg({f.data, f.width, f.height, f.stride, f.rotation}));
    }
    // Returns the bytes and not a decoded image, because readJpegFacts needs the headers, and
    // chroma sampling can't be seen in decoded pixels. It has the same precondition as
    // thumbnailOf.
    static QByteArray stillOf(const GrabResult& result) {
        const GrabbedFrame& f = *result.frame;
        return encodeStillJpeg({f.data, f.width, f.height, f.stride, f.rotation});
    }

    // Members are destroyed in reverse order, so the engine is gone before the folder whose clips
    // it opened.
    test::TempDir dir_;
    std::unique_ptr<HeadlessMpv> engine_;
    InstanceSetup setup_;
    QElapsedTimer clock_;
};

// Through 4:2:0 video and a q75 JPEG a pure colour keeps within this of itself.
bool near(QRgb pixel, QRgb expected) {
    // The comparison is strict, so a channel may be off by 63 but not 64: (200, 20, 30) still
    // counts as pure red. Red and blue differ by 255 in two channels and can't be mistaken for
    // each other.
    constexpr int kSlack = 64;
    return std::abs(qRed(pixel) - qRed(expected)) < kSlack &&
           std::abs(qGreen(pixel) - qGreen(expected)) < kSlack &&
           std::abs(qBlue(pixel) - qBlue(expected)) < kSlack;
}

// SetUp insists only on a non-negative initialize code, so an option the library refuses would not
// stop the other tests. This one fails on it and prints the refused names.
TEST_F(ThumbnailGrabTest, EveryOptionIsTakenByTheSystemsLibmpv) {
    EXPECT_TRUE(setup_.failedOptions.isEmpty()) << setup_.failedOptions.join(", ").toStdString();
}

TEST_F(ThumbnailGrabTest, FullHdH264IsScaledByTheEngineAndEncodedAt320By180) {
    // At 25 frames a second a keyframe interval of 250 is 10 s, so the 5 s point of this 12 s clip
    // lies far from any regular keyframe.
    const QString clip = make("hd.mp4", {"-f", "lavfi", "-i", "color=c=0xff0000:s=1920x1080:r=25:d=12",
                                         "-c:v", "libx264", "-g", "250", "-pix_fmt", "yuv420p"});
    const GrabResult result = grab(clip);
    ASSERT_EQ(result.status, GrabStatus::ok) << result.log.join("\n").toStdString();
    EXPECT_EQ(result.codec, QStringLiteral("h264"));
    EXPECT_EQ(result.width, 1920);
    EXPECT_EQ(result.height, 1080);
    // The default bound of 360 applies to the short side: 1080 / 3 = 360, and 1920 / 3 = 640. The
    // encoder then halves this to 320 by 180. A width of 1920 here would mean that the full frame
    // had been copied out.
    EXPECT_EQ(result.frame->width, 640); // scaled by the engine, not here
    EXPECT_EQ(result.frame->height, 360);
    EXPECT_NEAR(*result.duration, 12.0, 0.1);
    EXPECT_FALSE(result.engineStuck);
    const QImage thumb = thumbnailOf(result);
    EXPECT_EQ(thumb.size(), QSize(320, 180));
    EXPECT_TRUE(near(thumb.pixel(160, 90), qRgb(255, 0, 0)));
}

// Red for 4 s, then blue: the 12 s clip is taken at 5 s, after the seek, not from the first
// frame the engine decodes once the track is on.
TEST_F(ThumbnailGrabTest, TheFrameIsTheOneTheSeekReached) {
    // The filter paints the whole picture blue from t = 4 on, so the colour alone tells which side
    // of the seek a frame came from. Keyframes come at least once a second.
    const QString clip = make("turns.mkv", {"-f", "lavfi", "-i", "color=c=0xff0000:s=320x180:r=25:d=12",
                                            "-vf", "drawbox=w=iw:h=ih:color=0x0000ff:t=fill:enable='gte(t,4)'",
                                            "-c:v", "libx264", "-g", "25", "-pix_fmt", "yuv420p"});
    for (int job = 0; job < 2; ++job) { // a fresh engine, then one warm from the first grab
        const GrabResult result = grab(clip);
        ASSERT_EQ(result.status, GrabStatus::ok) << result.log.join("\n").toStdString();
        // A missing capture time becomes 0 and fails the check, where dereferencing an empty
        // optional would be undefined.
        EXPECT_GE(result.capturedAt.value_or(0), 4.0);
        EXPECT_TRUE(near(thumbnailOf(result).pixel(160, 90), qRgb(0, 0, 255))) << job;
    }
}

TEST_F(ThumbnailGrabTest, FourByThreeLosesEqualStripsAtTopAndBottom) {
    // A 16:9 cut of 640x480 is 640x360, which drops 120 rows, 60 at each end. The blue bars cover
    // just those rows, 0 to 59 and 420 to 479.
    const QString clip = make(
        "square.mkv", {"-f", "lavfi", "-i", "color=c=0xff0000:s=640x480:r=25:d=2", "-vf",
                       "drawbox=y=0:w=640:h=60:color=0x0000ff:t=fill,drawbox=y=420:w=640:h=60:color=0x0000ff:t=fill",
                       "-c:v", "libx264", "-pix_fmt", "yuv444p"});
    const GrabResult result = grab(clip);
    ASSERT_EQ(result.status, GrabStatus::ok);
    const QImage thumb = thumbnailOf(result);
    // Rows 1 and 178 lie next to the edges of the 180-row thumbnail. A cut that was off centre, or
    // the whole picture squeezed in, would show blue in one of them.
    for (const QPoint at : {QPoint(160, 1), QPoint(160, 90), QPoint(160, 178)})
        EXPECT_TRUE(near(thumb.pixel(at), qRgb(255, 0, 0))) << at.y();
}

TEST_F(ThumbnailGrabTest, StillOfARotatedMp4IsTurnedUprightAtFullSize) {
    const QString upright = make("upright.mp4", {"-f", "lavfi", "-i", "color=c=0x00ff00:s=1920x1080:r=25:d=2",
                                                 "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    // The mp4 muxer writes the display matrix only when it copies the stream; the tag turns
    // counterclockwise, so 270 is a quarter turn clockwise.
    const QString clip = make("turned.mp4", {"-i", upright, "-c", "copy", "-metadata:s:v:0", "rotate=270"});
    // The bound equals the clip's short side, so the still keeps its full size.
    const GrabResult result = grab(clip, 1080);
    ASSERT_EQ(result.status, GrabStatus::ok);
    // The grabber only reports the turn; the pixels are turned by the encoder, which is why the
    // JPEG's size below is 1080 by 1920 with the sides swapped.
    EXPECT_EQ(result.frame->rotation, 90);
    const std::optional<test::JpegFacts> facts = test::readJpegFacts(stillOf(result));
    ASSERT_TRUE(facts);
    EXPECT_EQ(QSize(facts->width, facts->height), QSize(1080, 1920));
    EXPECT_TRUE(facts->jfif && facts->fullChroma);
}

TEST_F(ThumbnailGrabTest, UltraHdStillIsBoundedToFullHd) {
    const QString clip = make("uhd.mkv", {"-f", "lavfi", "-i", "color=c=0x0000ff:s=3840x2160:r=5:d=1",
                                          "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    const GrabResult result = grab(clip, 1080);
    ASSERT_EQ(result.status, GrabStatus::ok);
    // The short side goes from 2160 to 1080, so both sides are halved. result.width below still
    // reports the source's 3840, not the size of the grabbed frame.
    EXPECT_EQ(QSize(result.frame->width, result.frame->height), QSize(1920, 1080));
    EXPECT_EQ(result.width, 3840);
}

TEST_F(ThumbnailGrabTest, CoverArtOfAnMp3IsTakenAtTheStart) {
    const QString cover = dir_.filePath("cover.png");
    QImage(64, 64, QImage::Format_RGB32).save(cover);
    QImage art(64, 64, QImage::Format_RGB32);
    art.fill(qRgb(255, 255, 0));
    art.save(cover);
    // Both inputs are mapped, so the file holds 30 s of sound and the picture marked as attached.
    // The length alone would allow a seek, but the cover is a single picture, expected at time 0.
    const QString song = make("song.mp3", {"-f", "lavfi", "-i", "sine=d=30", "-i", cover, "-map", "0",
                                           "-map", "1", "-c:a", "libmp3lame", "-c:v", "png",
                                           "-disposition:v", "attached_pic", "-id3v2_version", "3"});
    const GrabResult result = grab(song);
    ASSERT_EQ(result.status, GrabStatus::ok) << result.log.join("\n").toStdString();
    EXPECT_NEAR(result.capturedAt.value_or(0), 0.0, 0.1);
    EXPECT_TRUE(near(thumbnailOf(result).pixel(160, 90), qRgb(255, 255, 0)));
}

TEST_F(ThumbnailGrabTest, OneSecondClipIsTakenAtZeroWithoutSeeking) {
    const QString clip = make("short.mkv", {"-f", "lavfi", "-i", "testsrc=s=320x240:r=25:d=1",
                                            "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    const GrabResult result = grab(clip);
    ASSERT_EQ(result.status, GrabStatus::ok);
    // The fallback is -1 so that a missing capture time fails; a fallback of 0 would pass
    // unnoticed.
    EXPECT_NEAR(result.capturedAt.value_or(-1), 0.0, 0.05);
}

TEST_F(ThumbnailGrabTest, TextNamedMkvIsAnUnrecognisedFormat) {
    // The file holds 1000 bytes of plain text, so the extension is the only thing that suggests a
    // video.
    const QString fake = dir_.writeFile("notes.mkv", QByteArray("this is not a video\n").repeated(50));
    const GrabResult result = grab(fake);
    EXPECT_EQ(result.status, GrabStatus::unrecognizedFormat);
    // The engine's own end-of-file code is kept beside the status, so both the raw value and its
    // translation are checked.
    EXPECT_EQ(result.endFileError, -17);
    EXPECT_FALSE(result.frame);
}

TEST_F(ThumbnailGrabTest, StallingServerTimesOutAtTheLoadDeadline) {
    test::LoopbackHttpServer server;
    server.route("GET", "/stall.mkv", test::HttpReply::bytes("x").stalled());
    GrabDeadlines deadlines = kGrabDeadlines;
    // Only the load deadline is shortened; the others keep their defaults. The server never
    // completes its reply before releaseStalls, so this deadline has to end the grab.
    deadlines.load = 1s;
    const GrabResult result = grab(server.url("/stall.mkv").toString(), 360, deadlines);
    server.releaseStalls();
    EXPECT_EQ(result.status, GrabStatus::loadTimeout);
    // The two bounds make a window: the grab may not give up before its 1000 ms are over, and must
    // notice within 300 ms after that.
    EXPECT_GE(result.loadMs, 1000);
    EXPECT_LT(result.loadMs, 1300);
}

TEST_F(ThumbnailGrabTest, CancelIsSeenAtTheNextEventWait) {
    test::LoopbackHttpServer server;
    server.route("GET", "/stall.mkv", test::HttpReply::bytes("x").stalled());
    // Written by the canceller thread and read by the grab on the test's thread, so it has to be
    // atomic.
    std::atomic<bool> stop{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(400ms);
        stop = true;
    });
    const GrabResult result =
        grab(server.url("/stall.mkv").toString(), 360, kGrabDeadlines, [&] { return stop.load(); });
    // Joined before the std::thread object is destroyed, since destroying a joinable thread
    // terminates the process. The thread also refers to stop, which lives on this stack.
    canceller.join();
    server.releaseStalls();
    EXPECT_EQ(result.status, GrabStatus::cancelled);
    EXPECT_LT(result.loadMs, 400 + 100 + 60); // one 0.1 s wait, and a little scheduling
}

// Drives the loop by direct calls to handle(), with no child process. Replies land in sent_ before
// handle() returns, so the tests read them straight away.
class ThumbnailWorkerLoopTest : public ::testing::Test {
protected:
    ThumbnailWorkerLoop loopWith(int jobsPerEngine = 50) {
        MpvWorkerConfig config{.libraryPath = kLibmpv, .jobsPerEngine = jobsPerEngine,
                               .markerPath = dir_.filePath("marker"), .markerHead = "77"};
        // The tests store to cancel_ after the loop is built and expect the loop to see it. The
        // callback refers to the fixture, so the loop must not outlive it.
        return ThumbnailWorkerLoop(config, 4242, cancel_,
                                   [this](const ThumbnailMessage& m) { sent_.push_back(m); });
    }
    // Sends one job and decodes its reply. It also checks that the reply carries the same id and
    // that the marker file is gone, whether the job succeeded, failed or was cancelled.
    MpvThumbnailJobResult run(ThumbnailWorkerLoop& loop, std::int64_t id, const MpvThumbnailJob& job) {
        loop.handle(ThumbnailMessage::array({"job", id, job.toMap()}));
        EXPECT_EQ(sent_.back()[0], "result");
        EXPECT_EQ(sent_.back()[1], id);
        EXPECT_FALSE(QFile::exists(dir_.filePath("marker")));
        return MpvThumbnailJobResult::fromMap(sent_.back()[2]);
    }

    test::TempDir dir_;
    // No job here has the id -1, so nothing is cancelled until a test stores an id.
    std::atomic<std::int64_t> cancel_{-1};
    std::vector<ThumbnailMessage> sent_;
};

TEST_F(ThumbnailWorkerLoopTest, RenewsTheEngineAfterFiftyJobsAndWritesEachFileWhole) {
    const QString clip = dir_.filePath("tiny.mkv");
    test::runFfmpeg({"-f", "lavfi", "-i", "color=c=0x808080:s=64x36:r=5:d=1", "-c:v", "libx264",
                     "-pix_fmt", "yuv420p", clip});
    ThumbnailWorkerLoop loop = loopWith();
    for (int id = 1; id <= 51; ++id) {
        const QString output = dir_.filePath(QStringLiteral("out_%1.jpg").arg(id));
        const MpvThumbnailJobResult result = run(loop, id, {.url = clip, .output = output});
        ASSERT_EQ(result.grab.status, GrabStatus::ok) << id;
        EXPECT_TRUE(result.written);
        // handleSerial counts the engines used so far: jobs 1 to 50 run on the first, and job 51
        // is the first on the second.
        EXPECT_EQ(result.handleSerial, id <= 50 ? 1 : 2) << id;
        EXPECT_TRUE(result.failedOptions.isEmpty());
        EXPECT_TRUE(QFile::exists(output));
        EXPECT_FALSE(QFile::exists(output + ".tmp"));
    }
}

TEST_F(ThumbnailWorkerLoopTest, AJobAlreadyCancelledTouchesNoEngine) {
    ThumbnailWorkerLoop loop = loopWith();
    // Set before the job is delivered, so the loop finds the id already cancelled. The serial of 0
    // below shows that no engine was created, and the status that the missing input was never
    // tried.
    cancel_ = 9;
    const MpvThumbnailJobResult result =
        run(loop, 9, {.url = "/nowhere.mkv", .output = dir_.filePath("x.jpg")});
    EXPECT_EQ(result.grab.status, GrabStatus::cancelled);
    EXPECT_EQ(result.handleSerial, 0);
}

TEST_F(ThumbnailWorkerLoopTest, MissingOutputFolderIsAnEncodeFailureThatKeepsTheTimings) {
    const QString clip = dir_.filePath("tiny.mkv");
    test::runFfmpeg({"-f", "lavfi", "-i", "color=c=0x808080:s=64x36:r=5:d=1", "-c:v", "libx264",
                     "-pix_fmt", "yuv420p", clip});
    ThumbnailWorkerLoop loop = loopWith();
    // The folder "gone" is never created, so the grab itself succeeds and only the write fails.
    // That is why codec and width are still expected in a failed result.
    const QString output = dir_.filePath("gone/out.jpg");
    const MpvThumbnailJobResult result = run(loop, 1, {.url = clip, .output = output});
    EXPECT_EQ(result.grab.status, GrabStatus::encodeFailed);
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.grab.codec, QStringLiteral("h264"));
    EXPECT_EQ(result.grab.width, 64);
    EXPECT_FALSE(QFile::exists(output + ".tmp"));
    EXPECT_TRUE(QDir(dir_.path()).entryList({"*.tmp"}, QDir::Files).isEmpty());
}

TEST_F(ThumbnailWorkerLoopTest, AJobWithoutItsOutputIsAnInternalError) {
    ThumbnailWorkerLoop loop = loopWith();
    // The map is built by hand because it has to lack "output". The loop must answer with a result
    // and not let an exception out, and it must still take the shutdown that follows.
    loop.handle(ThumbnailMessage::array({"job", 3, ThumbnailMessage{{"url", "/x.mkv"}}}));
    EXPECT_EQ(MpvThumbnailJobResult::fromMap(sent_.back()[2]).grab.status, GrabStatus::internalError);
    loop.handle(ThumbnailMessage::array({"shutdown"}));
    EXPECT_EQ(sent_.back(), ThumbnailMessage::array({"bye"}));
    EXPECT_TRUE(loop.finished());
}

} // namespace
} // namespace kestro
