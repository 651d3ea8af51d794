/*
 * Checks the way from a raw screenshot frame to an image and a JPEG, the recognition of screenshot
 * failure lines, and the grab from a player. The conversion tests build small frames by hand, so
 * an expected pixel can be traced to its bytes, and the refusal cases each spoil one thing in a
 * valid frame. The last fixture opens a generated clip in a real player, asks for a JPEG until one
 * arrives and compares its flat areas with a reference picture. The player has to be initialised
 * before properties are set, and the test disposes it itself to check a request made afterwards.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <memory>

#include "domain/engine/screenshot.h"
#include "player/native/native_player.h"
#include "player/player.h"
#include "player/velune.h"
#include "support/clip_maker.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace kestro {
namespace {

using velune::MpvValue;

// Builds the map without a format entry. The padding and JPEG tests use it as it is, so a missing
// format has to be accepted and read as bgr0. The stride is the distance in bytes between the
// starts of two rows.
MpvValue frame(qint64 w, qint64 h, qint64 stride, std::vector<std::uint8_t> data) {
    MpvValue raw = MpvValue::object();
    raw["w"] = w;
    raw["h"] = h;
    raw["stride"] = stride;
    raw["data"] = MpvValue::binary(std::move(data));
    return raw;
}

// Four bytes a pixel in the order blue, green, red, unused.
const std::vector<std::uint8_t> kTwoPixels = {10, 20, 30, 0, 40, 50, 60, 0};

TEST(RawScreenshotTest, ReadsBgr0RowsAsRedGreenBlue) {
    MpvValue raw = frame(2, 1, 8, kTwoPixels);
    raw["format"] = "bgr0";
    const std::optional<QImage> image = rawScreenshotImage(raw);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(2, 1));
    // The fourth byte is 0 in both pixels; taken as alpha it would make the picture fully
    // transparent.
    EXPECT_FALSE(image->hasAlphaChannel());
    // The bytes 10, 20, 30 are blue, green and red, so red comes out as 30.
    EXPECT_EQ(image->pixel(0, 0), qRgb(30, 20, 10));
    EXPECT_EQ(image->pixel(1, 0), qRgb(60, 50, 40));
}

TEST(RawScreenshotTest, SkipsThePaddingAtTheEndOfEachRow) {
    // Two rows of one pixel, each row padded to 8 bytes; the last row needs no padding.
    const MpvValue raw = frame(1, 2, 8, {1, 2, 3, 0, 99, 99, 99, 99, 4, 5, 6, 0});
    const std::optional<QImage> image = rawScreenshotImage(raw);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(0, 0), qRgb(3, 2, 1));
    EXPECT_EQ(image->pixel(0, 1), qRgb(6, 5, 4));
}

TEST(RawScreenshotTest, RefusesFramesThatFailTheChecks) {
    // The frame is 2 pixels wide, so a row needs 8 bytes and a stride of 7 is too short. A width
    // of 2.0 is refused although it is whole: the type must be an integer. The text given as data
    // is 8 characters long, so it fails for its type and not its length. A height of 2^40 would
    // need 2^43 bytes against the 8 present, and the check must refuse it before any image is
    // allocated.
    const struct {
        const char* name;
        std::function<void(MpvValue&)> change;
    } cases[] = {
        {"rgb0 format", [](MpvValue& raw) { raw["format"] = "rgb0"; }},
        {"format not a text", [](MpvValue& raw) { raw["format"] = 0; }},
        {"stride below four bytes a pixel", [](MpvValue& raw) { raw["stride"] = 7; }},
        {"data one byte short", [](MpvValue& raw) { raw["data"].get_binary().pop_back(); }},
        {"zero width", [](MpvValue& raw) { raw["w"] = 0; }},
        {"negative height", [](MpvValue& raw) { raw["h"] = -1; }},
        {"width as a floating number", [](MpvValue& raw) { raw["w"] = 2.0; }},
        {"missing stride", [](MpvValue& raw) { raw.erase("stride"); }},
        {"data as text", [](MpvValue& raw) { raw["data"] = "abcdefgh"; }},
        {"not a map",
         [](MpvValue& raw) {
             raw = MpvValue::array({2, 1, 8});
         }},
        {"height too large for the data", [](MpvValue& raw) { raw["h"] = qint64(1) << 40; }},
    };
    for (const auto& c : cases) {
        // A new valid frame for every case, so a change cannot carry over and hide which check
        // refused it.
        MpvValue raw = frame(2, 1, 8, kTwoPixels);
        c.change(raw);
        EXPECT_FALSE(rawScreenshotImage(raw)) << c.name;
        EXPECT_FALSE(encodeRawScreenshot(raw, kScreenshotJpegQuality)) << c.name;
    }
}

TEST(RawScreenshotTest, EncodesAJpegOfTheFrameAtItsOwnSize) {
    // 64 x 32: red on the left half, blue on the right, stride padded by 16 bytes a row.
    const int w = 64, h = 32, stride = 4 * w + 16;
    std::vector<std::uint8_t> data(static_cast<size_t>(stride * h), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* pixel = data.data() + y * stride + 4 * x;
            // Byte 2 is red and byte 0 is blue; the other bytes keep the zero they were created
            // with.
            pixel[x < w / 2 ? 2 : 0] = 255;
        }
    }
    const std::optional<QByteArray> jpeg =
        encodeRawScreenshot(frame(w, h, stride, data), kScreenshotJpegQuality);
    ASSERT_TRUE(jpeg);
    // These three bytes open a JPEG file.
    EXPECT_TRUE(jpeg->startsWith("\xFF\xD8\xFF"));
    const QImage decoded = QImage::fromData(*jpeg, "JPG");
    ASSERT_EQ(decoded.size(), QSize(w, h));
    // Both points lie 24 pixels from the border between the colours at x = 32, where JPEG
    // compression mixes them. The limits of 230 and 25 leave room for the loss that remains.
    const QColor left = decoded.pixelColor(8, 16);
    const QColor right = decoded.pixelColor(56, 16);
    EXPECT_GT(left.red(), 230);
    EXPECT_LT(left.blue(), 25);
    EXPECT_GT(right.blue(), 230);
    EXPECT_LT(right.red(), 25);
}

TEST(ScreenshotFailureLineTest, RecognisesTheEngineOwnScreenshotFailures) {
    // White space around a line is ignored, but case and the closing punctuation count: without
    // its full stop "Taking screenshot failed" is no match. Messages may carry a changing part,
    // such as the file name in the one about an existing file, so they cannot all be compared as
    // whole lines.
    const struct {
        const char* line;
        bool failure;
    } cases[] = {
        {"Taking screenshot failed.", true},
        {"   Taking screenshot failed.  ", true},
        {"\tError writing screenshot!\n", true},
        {"Error when converting image.", true},
        {"Invalid screenshot filename template! Fix or remove --screenshot-template", true},
        {"Can't save screenshot, file '/tmp/x.png' already exists!", true},
        {"Taking screenshot failed", false},
        {"taking screenshot failed.", false},
        {"Error writing screenshot", false},
        {"Video: Invalid screenshot filename", false},
        {"Failed to open /tmp/clip.mkv.", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isScreenshotFailureLine(QString::fromUtf8(c.line)), c.failure) << c.line;
}

// A player kind that is not the native one.
class OtherPlayer : public velune::PlatformPlayer {
public:
    OtherPlayer() : PlatformPlayer({}) {}
};

TEST(ScreenshotPlayerJpegTest, AnswersNothingForAPlayerOfAnotherKind) {
    velune::Player player(std::make_unique<OtherPlayer>());
    EXPECT_FALSE(test::runTask(screenshotPlayerJpeg(&player)));
}

// A real player showing a testsrc2 clip with video output off; the screenshot is compared
// with the same frame decoded by ffmpeg.
class ScreenshotPlayingTest : public test::TempDirTest {
protected:
    void SetUp() override { velune::Velune::ensureInitialized(); }
    void TearDown() override {
        // The test resets the player after disposing it, so this runs only when it stopped early.
        if (player)
            test::runTask(player->dispose());
    }

    // The mean colour of the 5 x 5 block around the point.
    static QColor blockColour(const QImage& image, int cx, int cy) {
        int r = 0, g = 0, b = 0;
        for (int y = cy - 2; y <= cy + 2; ++y) {
            for (int x = cx - 2; x <= cx + 2; ++x) {
                const QColor c = image.pixelColor(x, y);
                r += c.red();
                g += c.green();
                b += c.blue();
            }
        }
        return QColor(r / 25, g / 25, b / 25);
    }

    // Whether the 11 x 11 block around the point holds one colour (no edge nearby).
    static bool flat(const QImage& image, int cx, int cy) {
        const QColor centre = image.pixelColor(cx, cy);
        for (int y = cy - 5; y <= cy + 5; ++y) {
            for (int x = cx - 5; x <= cx + 5; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - centre.red()) + std::abs(c.green() - centre.green()) +
                        std::abs(c.blue() - centre.blue()) >
                    12)
                    return false;
            }
        }
        return true;
    }

    // Not owned: it points into the player below and is dead once that is reset.
    velune::NativePlayer* native = nullptr;
    std::unique_ptr<velune::Player> player;
};

TEST_F(ScreenshotPlayingTest, GrabsTheShownFrameWithItsColours) {
    const QString clip = temp.filePath(QStringLiteral("bars.mkv"));
    test::runFfmpeg(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=320x240:rate=25:duration=3"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=3"),
         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
         QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), clip});
    const QString reference = temp.filePath(QStringLiteral("first.png"));
    // The reference is decoded from the encoded clip and not drawn anew from testsrc2, so the loss
    // from x264 is the same on both sides.
    test::runFfmpeg(
        {QStringLiteral("-i"), clip, QStringLiteral("-frames:v"), QStringLiteral("1"), reference});
    const QImage expected = QImage(reference).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(expected.size(), QSize(320, 240));

    auto platform = std::make_unique<velune::NativePlayer>(velune::PlayerConfiguration{});
    // Taken before the move, after which the local pointer is empty.
    native = platform.get();
    player = std::make_unique<velune::Player>(std::move(platform));
    test::runTask(native->initialized().wait());
    test::runTask(native->setProperty(QStringLiteral("ao"), QStringLiteral("null")));
    // Lets mpv choose the video track; with no video track selected there is no frame to grab.
    test::runTask(native->setProperty(QStringLiteral("vid"), QStringLiteral("auto")));
    test::runTask(player->open(velune::Media(clip), false));

    // The first frame is shown once the paused player has loaded the file.
    std::optional<QByteArray> jpeg;
    // Up to 150 tries with 100 ms between them, so about 15 seconds plus the requests themselves.
    // The pause runs the event loop, which the player needs to get on with loading.
    for (int attempt = 0; attempt < 150 && !jpeg; ++attempt) {
        jpeg = test::runTask(screenshotPlayerJpeg(player.get()));
        if (!jpeg)
            test::processEventsFor(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(jpeg);
    const QImage shot = QImage::fromData(*jpeg, "JPG").convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(shot.size(), expected.size());

    int compared = 0;
    // The margin of 12 covers the 5 pixels that flat reads around a point. The grid has 37 columns
    // and 27 rows, 999 points, of which more than 100 must be flat for the comparison to count.
    for (int y = 12; y < expected.height() - 12; y += 8) {
        for (int x = 12; x < expected.width() - 12; x += 8) {
            if (!flat(expected, x, y))
                continue;
            ++compared;
            const QColor want = blockColour(expected, x, y);
            const QColor got = blockColour(shot, x, y);
            // Room for the JPEG loss and for rounding in two separate conversions from YUV to RGB.
            const int tolerance = 24;
            ASSERT_NEAR(got.red(), want.red(), tolerance) << "at " << x << "," << y;
            ASSERT_NEAR(got.green(), want.green(), tolerance) << "at " << x << "," << y;
            ASSERT_NEAR(got.blue(), want.blue(), tolerance) << "at " << x << "," << y;
        }
    }
    // Enough flat regions of several colours were seen to tell channels and rows apart.
    EXPECT_GT(compared, 100);

    // Once the disposed player's core is gone its old handle reaches nothing.
    test::runTask(player->dispose());
    // The native pointer is still valid here because the player object is kept until the reset
    // below, even though it has been disposed.
    test::runTask(native->coreDestroyed().wait());
    EXPECT_FALSE(test::runTask(screenshotPlayerJpeg(player.get())));
    // Leaves nothing for TearDown, which would otherwise dispose the player a second time.
    player.reset();
}

} // namespace
} // namespace kestro
