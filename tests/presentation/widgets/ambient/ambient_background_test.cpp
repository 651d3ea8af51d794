/*
 * Checks the geometry of the drifting background orbs, the blurred picture drawn for one, and the
 * sharing of pictures between items. Positions are pure functions of variant, phase and page size,
 * so they are tested without a window or a clock, with the phase running from 0 to 1 over a
 * period. Pictures become ready through the event loop, so the last test has to wait for them.
 */
#include <gtest/gtest.h>

#include "presentation/widgets/ambient/ambient_background.h"
#include "support/run_task.h"

namespace kestro::test {
namespace {

TEST(AmbientBackgroundTest, TheMovingOrbSlidesInAndBackWithoutAJumpAtTheRestart) {
    const QSizeF page(1000, 800);
    for (const char* name : {"tagged", "favorites", "playlists", "history"}) {
        SCOPED_TRACE(name);
        const AmbientVariant v = ambientVariantNamed(name).value();
        const QPointF start = ambientMovingOrbAt(v, 0, page);
        // A phase just short of 1 stands for the last moment before the period restarts; it has to
        // meet phase 0, or the orb would jump there.
        const QPointF end = ambientMovingOrbAt(v, 0.999999, page);
        EXPECT_NEAR(start.x(), end.x(), 0.01);
        EXPECT_NEAR(start.y(), end.y(), 0.01);
        EXPECT_NE(ambientMovingOrbAt(v, 0.5, page), start);
    }
    // Tagged videos: top from -110 to -60 at half the period, right from -110 to -50.
    const AmbientVariant tagged = ambientVariantNamed("tagged").value();
    // A right offset becomes x = page width − diameter − offset: 1000 − 300 + 110 = 810 at the
    // start and 750 at half the period, so the orb drifts 60 to the left while it sinks by 50.
    EXPECT_EQ(ambientMovingOrbAt(tagged, 0, page), QPointF(1000 - 300 + 110, -110));
    EXPECT_EQ(ambientMovingOrbAt(tagged, 0.5, page), QPointF(1000 - 300 + 50, -60));
    // Playlists move from the left and the top.
    const AmbientVariant playlists = ambientVariantNamed("playlists").value();
    EXPECT_EQ(ambientMovingOrbAt(playlists, 0.5, page), QPointF(-45, -70));
    EXPECT_EQ(playlists.periodMs, 28'000);
    // The fixed orbs stand off two edges.
    EXPECT_EQ(ambientFixedOrbAt(tagged, page), QPointF(-40, 800 - 280 + 80));
    EXPECT_EQ(ambientFixedOrbAt(playlists, page), QPointF(1000 - 280 + 60, 800 - 280 + 60));
    const AmbientVariant history = ambientVariantNamed("history").value();
    EXPECT_EQ(history.moving.diameter, 350);
    EXPECT_NEAR(history.moving.color.alphaF(), 0.25, 0.001);
    EXPECT_FALSE(ambientVariantNamed("home"));
}

TEST(AmbientBackgroundTest, AnOrbIsBlurredAndFadesOutTowardsItsMargin) {
    const AmbientOrb orb{300, QColor(59, 130, 246, 51), 80};
    const QImage image = ambientOrbImage(orb);
    // An eighth of the circle and its two margins of three sigmas.
    EXPECT_EQ(image.width(), 98);
    EXPECT_EQ(image.height(), 98);
    const int centre = qAlpha(image.pixel(49, 49));
    const int edge = qAlpha(image.pixel(49 + 19, 49)); // the circle's rim
    const int corner = qAlpha(image.pixel(0, 0));
    EXPECT_GT(centre, edge);
    EXPECT_GT(edge, corner);
    // 51 is the alpha of the orb's own colour; blurring spreads it outwards and cannot raise it.
    EXPECT_LE(centre, 51);
    EXPECT_LE(corner, 1);
}

// Makes the two protected QML parser hooks callable, so that a test can build an item in C++
// through the same steps as the QML engine.
class ShownAmbientOrb : public AmbientOrbItem {
public:
    using AmbientOrbItem::classBegin;
    using AmbientOrbItem::componentComplete;
};

TEST(AmbientBackgroundTest, EachPictureIsMadeOncePerDiameterColourAndSigma) {
    // The counter is shared by all items in the process, so just the difference from this starting
    // value says anything about this test.
    const int before = AmbientOrbItem::picturesMade();
    ShownAmbientOrb first;
    ShownAmbientOrb second;
    ShownAmbientOrb other;
    for (ShownAmbientOrb* item : {&first, &second, &other}) {
        item->classBegin();
        item->setDiameter(280);
        item->setSigma(100);
        // The third item differs in alpha alone, 40 against 38, which is enough to need a picture
        // of its own; the first two share one, giving two pictures for three items.
        item->setColor(QColor(96, 165, 250, item == &other ? 40 : 38));
        item->componentComplete();
    }
    ASSERT_TRUE(processEventsUntil(
        [&] { return first.ready() && second.ready() && other.ready(); }));
    EXPECT_EQ(AmbientOrbItem::picturesMade(), before + 2);
}

} // namespace
} // namespace kestro::test
