/*
 * Renders icons in a window and counts coloured pixels in the grabbed image, then checks the
 * lookup from name to glyph without any window. The rendering test has to load the QML, show the
 * window and grab it in that order. pixelsOf then turns each item's box into a count that the
 * expectations bound.
 */
#include <QImage>
#include <QQuickItem>
#include <gtest/gtest.h>

#include "presentation/widgets/icon/icon_font.h"
#include "support/qml_window_fixture.h"

using namespace kestro;

namespace {

// Pixels of the grab inside `item`'s box whose colour is near `colour`.
int pixelsOf(const QImage& image, QQuickItem* item, QColor colour) {
    // The box is mapped to scene coordinates, widened to whole pixels and cut to the image, so
    // pixelColor gets no point outside it. QRect's bottom() and right() are inclusive, hence the
    // <= in both loops; an empty box counts 0.
    const QRect box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                          .toAlignedRect()
                          .intersected(image.rect());
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - colour.red()) < 40 && qAbs(pixel.green() - colour.green()) < 40 &&
                qAbs(pixel.blue() - colour.blue()) < 40)
                ++count;
        }
    }
    return count;
}

TEST(Icon, DrawsTheGlyphOfItsNameInItsColourAndSize) {
    test::QmlWindowFixture fixture(QSize(300, 100));
    QQuickItem* root = fixture.loadSource(R"(
import QtQuick
import Kestro
Rectangle {
    color: "black"
    Icon { objectName: "check"; name: "check"; size: 64; color: "#ff0000" }
    Icon { objectName: "home"; x: 100; name: "home"; size: 32; color: "#00ff00" }
    Icon { objectName: "unknown"; x: 200; name: "no_such_icon"; size: 64; color: "#ff0000" }
}
)");
    ASSERT_TRUE(root) << fixture.errors().toStdString();
    ASSERT_TRUE(fixture.show());
    const QImage image = fixture.grab();

    auto* check = test::findVisualItem(root, "check");
    auto* home = test::findVisualItem(root, "home");
    auto* unknown = test::findVisualItem(root, "unknown");
    ASSERT_TRUE(check && home && unknown);
    EXPECT_EQ(check->width(), 64);
    EXPECT_EQ(home->height(), 32);
    // A check mark covers a good part of its square, in its own colour only.
    const int checkPixels = pixelsOf(image, check, Qt::red);
    // The square has 4096 pixels, so the bounds are 204 and 2048: a blank item fails the lower
    // one, a solid square the upper one.
    EXPECT_GT(checkPixels, 64 * 64 / 20);
    EXPECT_LT(checkPixels, 64 * 64 / 2);
    EXPECT_EQ(pixelsOf(image, check, Qt::green), 0);
    EXPECT_GT(pixelsOf(image, home, Qt::green), 32 * 32 / 10);
    // A name the set lacks draws nothing rather than the name's letters.
    EXPECT_EQ(pixelsOf(image, unknown, Qt::red), 0);
}

TEST(IconFont, MapsTheSetsNamesToItsCodepoints) {
    EXPECT_FALSE(IconFont::family().isEmpty());
    const std::pair<const char*, char32_t> cases[] = {
        {"check", 0xe5ca}, {"home", 0xe88a}, {"play_arrow", 0xe037}, {"10k", 0xe951}};
    for (const auto& [name, codepoint] : cases)
        EXPECT_EQ(IconFont::glyph(name), QString::fromUcs4(&codepoint, 1)) << name;
    // A null and an empty QString compare equal, so either answer passes.
    EXPECT_EQ(IconFont::glyph("no_such_icon"), QString());
}

} // namespace
