/*
 * Checks the rules behind the hero banner, meaning its size class, its text and its image, and the
 * Gaussian blur in blurred_image.h. The rule tests build plain history entries or window sizes,
 * call HeroLayout or HeroRules directly and compare the results, so no window is opened. The
 * window size is the only argument of the layout rule; the device facts reach it through a
 * ScopedInstance, which has to be alive before the layout is computed. The blur test draws one
 * hard edge and compares single pixels with the normal distribution.
 */
#include <QImage>
#include <gtest/gtest.h>

#include "core/device/device_utils.h"
#include "presentation/widgets/continue_watching/hero_rules.h"
#include "presentation/widgets/media/blurred_image.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using std::chrono::milliseconds;

// The default duration of 1000 ms makes positions easy to read: 300 ms is 30 % and 900 ms is 90 %
// of the item. Fields that are not set here keep the defaults of HistoryItem, so a test adds its
// image addresses itself.
HistoryItem entry(QString title, std::optional<QString> subtitle, bool server, bool watched,
                  milliseconds position, milliseconds duration = milliseconds(1000)) {
    HistoryItem item;
    item.title = std::move(title);
    item.subtitle = std::move(subtitle);
    item.isMediaServer = server;
    item.watched = watched;
    item.position = position;
    item.duration = duration;
    return item;
}

TEST(HeroRules, SizeClassesAndBannerHeights) {
    // Default facts replace those of the machine running the test, so that in the table below the
    // window width alone decides between the layouts.
    ScopedInstance<DeviceFacts> desktop{DeviceFacts{}};
    struct Case {
        QSizeF window;
        double margin;
        double height;
        double sigma;
        bool tv;
    };
    // The other rows follow the same sum: (1400 − 2 × 48) × 9 / 16 = 733.5, which 55 % of 800 cuts
    // to 440, while 55 % of 2000 leaves it alone. At 400 wide, (400 − 2 × 20) × 9 / 16 = 202.5
    // stands although the window is just 200 high.
    const Case cases[] = {
        // (1000 − 64) × 9 / 16 = 526.5, limited to 45 % of 900.
        {{1000, 900}, 32, 405, 60, false},
        {{1000, 2000}, 32, 526.5, 60, false},
        // From 1200 wide the TV layout: margins 48, at most 55 % of the height.
        {{1400, 800}, 48, 440, 20, true},
        {{1400, 2000}, 48, 733.5, 20, true},
        // Narrow: no limit.
        {{400, 200}, 20, 202.5, 60, false},
    };
    for (const Case& c : cases) {
        const HeroLayout layout = HeroLayout::of(c.window);
        SCOPED_TRACE(c.window.width());
        EXPECT_EQ(layout.sideMargin, c.margin);
        EXPECT_DOUBLE_EQ(layout.bannerHeight(c.window), c.height);
        EXPECT_EQ(layout.blurSigma, c.sigma);
        EXPECT_EQ(layout.tvLayout, c.tv);
    }
    // A TV device takes the TV layout at any width.
    DeviceFacts tvFacts;
    tvFacts.isTV = true;
    // This instance lies on top of the desktop one and is destroyed before it, so the two unwind
    // in the right order. A width of 800 is below the 1200 limit, which leaves the device flag as
    // the sole reason for the TV layout.
    ScopedInstance<DeviceFacts> tv{std::move(tvFacts)};
    EXPECT_TRUE(HeroLayout::of({800, 600}).tvLayout);
}

TEST(HeroRules, NextUpEntriesDropTheStoredEpisodeMarker) {
    const std::optional<QString> sub = QStringLiteral("Pilot");
    struct Case {
        const char* name;
        HistoryItem item;
        bool nextUp;
        HeroDisplayText shown;
    };
    // The rows pin next up as a server entry that is watched or has no progress. Where a marker
    // ends the title, marker and subtitle go together. "  S1E4" keeps both, since cutting its
    // marker would leave a blank title.
    const Case cases[] = {
        {"watched server episode", entry("Show S1E4", sub, true, true, milliseconds(900)), true,
         {"Show", std::nullopt}},
        {"server episode without progress", entry("Show s01e04", sub, true, false, milliseconds(0)),
         true, {"Show", std::nullopt}},
        {"full-width space before the marker",
         entry(QString::fromUtf8("剧集\u3000S2E10"), sub, true, true, milliseconds(0)), true,
         {QString::fromUtf8("剧集"), std::nullopt}},
        {"only a marker", entry("  S1E4", sub, true, true, milliseconds(0)), true,
         {"  S1E4", sub}},
        {"no marker", entry("Show", sub, true, true, milliseconds(0)), true, {"Show", sub}},
        {"marker not at the end", entry("Show S1E4 Extra", sub, true, true, milliseconds(0)), true,
         {"Show S1E4 Extra", sub}},
        {"server episode in progress", entry("Show S1E4", sub, true, false, milliseconds(300)),
         false, {"Show S1E4", sub}},
        {"local file", entry("Clip S1E4", std::nullopt, false, true, milliseconds(0)), false,
         {"Clip S1E4", std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag and the text are checked apart because they can differ: three of the rows are
        // next up and still show title and subtitle unchanged.
        EXPECT_EQ(HeroRules::isNextUp(c.item), c.nextUp);
        const HeroDisplayText shown = HeroRules::displayText(c.item);
        EXPECT_EQ(shown.title, c.shown.title);
        EXPECT_EQ(shown.subtitle, c.shown.subtitle);
    }
}

TEST(HeroRules, ImagesFallBackByKind) {
    HistoryItem local = entry("a", std::nullopt, false, false, milliseconds(1));
    local.backdropUrl = QStringLiteral("https://server/backdrop");
    local.thumbnail = QStringLiteral("thumbnails/a.jpg");
    // A local entry never shows a backdrop address, only its hero still ...
    EXPECT_EQ(HeroRules::bannerImage(local), std::nullopt);
    // The two images fall back differently: without a hero still the banner has nothing to show,
    // while the backdrop goes on to the thumbnail.
    EXPECT_EQ(HeroRules::backdropImage(local), "thumbnails/a.jpg");
    local.heroThumbnail = QStringLiteral("hero_screenshots/a.jpg");
    EXPECT_EQ(HeroRules::bannerImage(local), "hero_screenshots/a.jpg");

    // The copy still carries the hero still set above. It is reset so that the banner can come
    // from nothing but the backdrop address; the thumbnail stays for the last check.
    HistoryItem server = local;
    server.isMediaServer = true;
    server.heroThumbnail.reset();
    EXPECT_EQ(HeroRules::bannerImage(server), "https://server/backdrop");
    EXPECT_EQ(HeroRules::backdropImage(server), "https://server/backdrop");
    server.backdropUrl.reset();
    EXPECT_EQ(HeroRules::backdropImage(server), "thumbnails/a.jpg");
}

TEST(ImageBlur, SpreadsAnEdgeByItsSigmaAndKeepsFlatAreas) {
    // Black left half, white right half.
    QImage image(200, 20, QImage::Format_RGB32);
    // The fill covers the whole image; the loop then overwrites columns 100 to 199, so the edge
    // runs between columns 99 and 100.
    image.fill(Qt::black);
    for (int y = 0; y < 20; ++y)
        for (int x = 100; x < 200; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    const QImage blurred = gaussianBlurred(image, 10.0);
    // A fatal check, because the pixels read below would lie outside a smaller image.
    ASSERT_EQ(blurred.size(), image.size());
    // Black and white blur to pure greys, so the red channel stands for all three. Row 10 is in
    // the middle, and the rows are all alike.
    auto grey = [&](int x) { return qRed(blurred.pixel(x, 10)); };
    // Far from the edge nothing changes; at the edge it is half way; one sigma in, about 84 %
    // of the step (the normal distribution's value at 1).
    EXPECT_EQ(grey(5), 0);
    EXPECT_EQ(grey(195), 255);
    // Pixel centres sit at x + 0.5, so columns 110 and 89 are both 10.5 from the edge, one on
    // either side, and their shares of the step add up to 1. The margins absorb that half pixel
    // and the rounding to whole grey values.
    EXPECT_NEAR(grey(100), 128, 10);
    EXPECT_NEAR(grey(110), 0.84 * 255, 12);
    EXPECT_NEAR(grey(89), 0.16 * 255, 12);
}

} // namespace
} // namespace kestro
