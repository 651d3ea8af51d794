// The pure steps of a grab and the encoder: capture times, scale boxes, rotation and the box
// average, and the JPEGs they make.
#include <gtest/gtest.h>

#include <QImage>

#include "domain/thumbnail/engine/frame_encoder.h"
#include "domain/thumbnail/engine/frame_grabber.h"
#include "jpeg_facts.h"

namespace kestro {
namespace {

TEST(ThumbnailCaptureTime, FollowsTheDurationBands) {
    // Durations in seconds against the second to capture. 100 gives 20 and 299 gives 60, a fifth
    // of the length with 59.8 rounded up. 7200 and 14400 both give 300, and a missing duration
    // gives the same 10 as one of half a second.
    const std::vector<std::pair<std::optional<double>, int>> cases = {
        {1.0, 0},       {3.0, 2},        {100.0, 20},   {299.0, 60},  {45 * 60.0, 150},
        {3600.0, 180},  {7200.0, 300},   {4 * 3600.0, 300}, {std::nullopt, 10}, {0.5, 10},
        {450.0, 60},    {6.0, 5},
    };
    for (const auto& [duration, seconds] : cases)
        EXPECT_EQ(smartCaptureSeconds(duration), seconds) << duration.value_or(-1);
}

TEST(ThumbnailScaleBox, BoundsTheShortSideWithThePixelAspectDecidingIt) {
    // The short side goes from 1080 to 360, a third, and 1920 / 3 = 640.
    EXPECT_EQ(scaleBox(VideoTrackInfo{.width = 1920, .height = 1080}, 360), (ScaleBox{640, 360}));
    // The pixel aspect makes the picture 768 wide when shown, so the height of 576 is the short
    // side. The box is still scaled from the stored size: 360 / 576 = 0.625 and 720 x 0.625 = 450,
    // not 480.
    EXPECT_EQ(scaleBox(VideoTrackInfo{.width = 720, .height = 576, .pixelAspect = 16.0 / 15}, 360),
              (ScaleBox{450, 360}));
    EXPECT_EQ(scaleBox(VideoTrackInfo{.width = 3840, .height = 2160}, 1080),
              (ScaleBox{1920, 1080}));
    // The short side is already below the limit, and a small picture is not enlarged.
    EXPECT_EQ(scaleBox(VideoTrackInfo{.width = 320, .height = 240}, 360), (ScaleBox{320, 240}));
    EXPECT_EQ(scaleBox(VideoTrackInfo{.width = 0, .height = 240}, 360), std::nullopt);
}

TEST(ThumbnailScaleBox, PicksTheFirstPictureTrackOverAlbumArt) {
    const velune::MpvValue list = velune::MpvValue::parse(R"([
        {"type": "audio", "id": 1},
        {"type": "video", "id": 2, "albumart": true, "demux-w": 500, "demux-h": 500},
        {"type": "video", "id": 3, "codec": "h264", "demux-w": 1920, "demux-h": 1080,
         "demux-rotation": -90, "demux-par": 1.0}
    ])");
    const std::optional<VideoTrackInfo> track = pickVideoTrack(list);
    ASSERT_TRUE(track);
    // A rotation of -90 is brought into the range from 0 up and becomes 270.
    EXPECT_EQ(*track, (VideoTrackInfo{3, "h264", 1920, 1080, 270, 1.0, false}));
    // Album art is passed over just when there is a real picture track; alone it is accepted and
    // marked as art.
    const velune::MpvValue artOnly = velune::MpvValue::array({list[1]});
    EXPECT_TRUE(pickVideoTrack(artOnly)->albumArt);
    EXPECT_EQ(pickVideoTrack(velune::MpvValue::object()), std::nullopt);
}

// A 4 x 2 frame whose pixels are numbered 0..7 row by row, in every channel (blue = n, green =
// 10 n, red = 20 n), with a stride wider than the row.
QByteArray numberedFrame() {
    // A row has 4 x 4 = 16 bytes of pixels and 4 of padding. The filler shows up as 127, which is
    // no multiple of 20, if a reader ignores the stride.
    QByteArray data(2 * 20, '\x7f');
    for (int n = 0; n < 8; ++n) {
        // Pixel 5 is in row 1 and column 1, so it starts at 20 + 4 = 24.
        const int at = (n / 4) * 20 + (n % 4) * 4;
        data[at] = static_cast<char>(n);
        data[at + 1] = static_cast<char>(10 * n);
        data[at + 2] = static_cast<char>(20 * n);
    }
    return data;
}

// Red is 20 times the pixel's number, so one channel is enough to tell which pixel ended up where.
std::vector<int> redOf(const QImage& image) {
    std::vector<int> red;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red.push_back(qRed(image.pixel(x, y)));
    return red;
}

TEST(ThumbnailRender, TurnsTheFrameUprightAtEachRotation) {
    const QByteArray data = numberedFrame();
    // At 90 degrees the turn is clockwise: the first row is 80, 0, the left column read from the
    // bottom up. -90 gives the same as 270, and 45, which is no quarter turn, leaves the frame as
    // it is.
    const std::vector<std::pair<int, std::vector<int>>> cases = {
        {0, {0, 20, 40, 60, 80, 100, 120, 140}},
        {90, {80, 0, 100, 20, 120, 40, 140, 60}},
        {180, {140, 120, 100, 80, 60, 40, 20, 0}},
        {270, {60, 140, 40, 120, 20, 100, 0, 80}},
        {-90, {60, 140, 40, 120, 20, 100, 0, 80}},
        {45, {0, 20, 40, 60, 80, 100, 120, 140}},
    };
    for (const auto& [rotation, red] : cases) {
        const QImage still = renderStillFrame({data, 4, 2, 20, rotation});
        const bool turned = rotation == 90 || rotation == 270 || rotation == -90;
        EXPECT_EQ(still.size(), turned ? QSize(2, 4) : QSize(4, 2)) << rotation;
        EXPECT_EQ(redOf(still), red) << rotation;
    }
}

TEST(ThumbnailRender, AveragesBoxesWithIntegerDivisionAfterACentreCrop) {
    const QByteArray data = numberedFrame();
    // 2 x 1 from 4 x 2: each target pixel averages a 2 x 2 box.
    const QImage halves = renderThumbnailFrame({data, 4, 2, 20, 0}, 2, 1);
    // 200 / 4 = 50 and 360 / 4 = 90.
    EXPECT_EQ(redOf(halves), (std::vector<int>{(0 + 20 + 80 + 100) / 4, (40 + 60 + 120 + 140) / 4}));
    EXPECT_EQ(qBlue(halves.pixel(0, 0)), (0 + 1 + 4 + 5) / 4); // 2.5 drops to 2
    // 1 x 1 square from 4 x 2: the centre 2 x 2 columns 1..2.
    const QImage square = renderThumbnailFrame({data, 4, 2, 20, 0}, 1, 1);
    EXPECT_EQ(redOf(square), (std::vector<int>{(20 + 40 + 100 + 120) / 4}));
    // Turned 90 degrees the frame is 2 x 4: a 2 x 1 target keeps the middle rows.
    const QImage turned = renderThumbnailFrame({data, 4, 2, 20, 90}, 2, 1);
    // Upright, the rows are 80 0, 100 20, 120 40 and 140 60. Averaging the two middle ones by
    // column gives 110 and 30.
    EXPECT_EQ(redOf(turned), (std::vector<int>{(100 + 120) / 2, (20 + 40) / 2}));
}

TEST(ThumbnailRender, EncoderRejectsFramesItCannotRead) {
    // The first row needs its full stride of 20 bytes and the last one just its 16 bytes of
    // pixels, 36 in all. This buffer is one byte short of that.
    const QByteArray short_(4 * 4 + 20 - 1, '\0');
    EXPECT_THROW(encodeThumbnailJpeg({short_, 4, 2, 20, 0}), InvalidFrameError);
    // A stride of 15 cannot hold a row of 16 bytes. The buffer would be long enough for it, so the
    // stride alone is the reason to refuse.
    EXPECT_THROW(encodeStillJpeg({short_, 4, 2, 15, 0}), InvalidFrameError);
    EXPECT_THROW(encodeStillJpeg({short_, 0, 2, 20, 0}), InvalidFrameError);
    // Exactly 36 bytes: the padding after the last row may be missing.
    const QByteArray exact(4 * 4 + 20, '\0');
    EXPECT_NO_THROW(encodeStillJpeg({exact, 4, 2, 20, 0}));
}

TEST(ThumbnailRender, WritesBaselineJfifWithoutChromaSubsampling) {
    const QByteArray frame(640 * 360 * 4, '\x40');
    const QByteArray thumb = encodeThumbnailJpeg({frame, 640, 360, 640 * 4, 0});
    const std::optional<test::JpegFacts> facts = test::readJpegFacts(thumb);
    ASSERT_TRUE(facts);
    EXPECT_TRUE(facts->jfif);
    EXPECT_TRUE(facts->baseline);
    EXPECT_TRUE(facts->fullChroma);
    EXPECT_EQ(facts->components, 3);
    EXPECT_EQ(QSize(facts->width, facts->height), QSize(320, 180));
    // A quarter turn swaps the sides to 360 x 640, and the still keeps every pixel where the
    // thumbnail was halved.
    const QByteArray still = encodeStillJpeg({frame, 640, 360, 640 * 4, 90});
    EXPECT_EQ(test::readJpegFacts(still)->width, 360);
    EXPECT_EQ(test::readJpegFacts(still)->height, 640);
}

} // namespace
} // namespace kestro
