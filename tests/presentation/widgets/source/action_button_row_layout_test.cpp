/*
 * Checks how the cancel, test and save buttons share a row, and when the row breaks into two or
 * three lines. The expected limits are worked out from measured label widths, not fixed numbers,
 * so they follow the font of the machine. The layout() helper turns the form kit's list of maps
 * into short text lines, which the cases compare as a whole.
 */
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QVariantMap>
#include <cmath>
#include <gtest/gtest.h>

#include "presentation/widgets/source/action_button_row_layout.h"
#include "presentation/widgets/source/form_kit.h"

namespace kestro {
namespace {

// The row's placements as "slot x,y,w,h" lines, rounded to a tenth, and its height.
struct Row {
    QStringList placed;
    qreal height = 0;
};

// The cancel and save labels and the window height of 800 are fixed; the cases vary the rest.
Row layout(qreal width, const QString& test, bool hasTest, bool hasSave, qreal windowWidth) {
    Row row;
    const QVariantList entries = FormKit().actionRowLayout(width, QStringLiteral("Cancel"), test,
                                                           QStringLiteral("Save"), hasTest, hasSave,
                                                           windowWidth, 800);
    for (const QVariant& entry : entries) {
        const QVariantMap map = entry.toMap();
        // The list mixes two kinds of entries: those with a slot are buttons, and the one without
        // carries the height of the whole row.
        if (!map.contains(QStringLiteral("slot"))) {
            row.height = map.value(QStringLiteral("height")).toReal();
            continue;
        }
        // Rounding to a tenth keeps thirds of a width comparable as text: 33.333 becomes "33.3".
        const auto r = [&](const char* key) {
            return QString::number(std::round(map.value(QString::fromLatin1(key)).toReal() * 10) / 10);
        };
        row.placed << QStringLiteral("%1 %2,%3,%4,%5")
                          .arg(map.value(QStringLiteral("slot")).toString(), r("x"), r("y"), r("width"), r("height"));
    }
    return row;
}

QFont buttonFont(int pixelSize) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    return font;
}

TEST(ActionButtonRowLayoutTest, AButtonNeedsItsBoldLabelPaddingAndLeadingIcon) {
    // The function is handed the plain font but has to measure in bold, so the expected width is
    // taken from a bold copy. With an advance of 90.3 the button needs 131, or 157 with its icon.
    QFont bold = buttonFont(14);
    bold.setWeight(QFont::Bold);
    const qreal advance = QFontMetricsF(bold).horizontalAdvance(QStringLiteral("Test Playlist"));
    EXPECT_EQ(formButtonWidth(buttonFont(14), QStringLiteral("Test Playlist"), false), std::ceil(advance + 40));
    EXPECT_EQ(formButtonWidth(buttonFont(14), QStringLiteral("Test Playlist"), true), std::ceil(advance + 40 + 26));
    EXPECT_GT(formButtonWidth(buttonFont(16), QStringLiteral("Test Playlist"), true),
              formButtonWidth(buttonFont(14), QStringLiteral("Test Playlist"), true));
}

TEST(ActionButtonRowLayoutTest, TheRowBreaksOnlyWhereTheLabelsNoLongerFit) {
    const QString playlist = QStringLiteral("Test Playlist");
    const QFont font = buttonFont(14);
    const qreal cancel = formButtonWidth(font, QStringLiteral("Cancel"), false);
    const qreal test = formButtonWidth(font, playlist, true);
    const qreal save = formButtonWidth(font, QStringLiteral("Save"), true);
    // The narrowest widths at which each layout still fits: unit × flex ≥ the button's width.
    const qreal oneLine = 2 * 16 + 4 * std::max({cancel, test, save / 2});
    // Without the test button there is one gap and three units, again two of them for save.
    const qreal twoLines = 16 + 3 * std::max(cancel, save / 2);
    // The two-line case needs widths that lie between the two limits.
    ASSERT_LT(twoLines, oneLine);

    // At a width of 432 the unit is 100: cancel at 0, test at 116, and save at 232 with a width of
    // 200.
    const auto line = [](qreal w) {
        const qreal unit = (w - 32) / 4;
        return QStringList{QStringLiteral("cancel 0,0,%1,52").arg(unit),
                           QStringLiteral("test %1,0,%2,52").arg(unit + 16).arg(unit),
                           QStringLiteral("save %1,0,%2,52").arg(2 * unit + 32).arg(2 * unit)};
    };
    struct Case {
        const char* name;
        qreal width;
        bool hasTest;
        bool hasSave;
        qreal windowWidth;
        QStringList expected;
        qreal height;
    };
    // One pixel too narrow for cancel and save side by side, so every button gets a line of its
    // own.
    const qreal narrow = twoLines - 1;
    // Lines are 52 high with gaps of 16, so the second starts at 68 and the third at 136. Save's
    // width is doubled before it is rounded: a unit of 33.33 gives 66.7, while doubling the
    // rounded 33.3 would give 66.6.
    const Case cases[] = {
        {"one line at its narrowest", oneLine, true, true, 900, line(oneLine), 52},
        {"a pixel less puts the test alone above", oneLine - 1, true, true, 900,
         {QStringLiteral("test 0,0,%1,52").arg(oneLine - 1),
          QStringLiteral("cancel 0,68,%1,52").arg(std::round((oneLine - 17) / 3 * 10) / 10),
          QStringLiteral("save %1,68,%2,52")
              .arg(std::round(((oneLine - 17) / 3 + 16) * 10) / 10)
              .arg(std::round((oneLine - 17) / 3 * 20) / 10)},
         52 * 2 + 16},
        {"cancel and save no longer fit: stacked", narrow, true, true, 900,
         {QStringLiteral("test 0,0,%1,52").arg(narrow), QStringLiteral("cancel 0,68,%1,52").arg(narrow),
          QStringLiteral("save 0,136,%1,52").arg(narrow)},
         52 * 3 + 32},
        {"cancel alone at full width, narrow window", 300, false, false, 500,
         {QStringLiteral("cancel 0,0,300,48")}, 48},
    };
    for (const Case& c : cases) {
        const Row row = layout(c.width, playlist, c.hasTest, c.hasSave, c.windowWidth);
        EXPECT_EQ(row.placed, c.expected) << c.name;
        EXPECT_EQ(row.height, c.height) << c.name;
    }
}

TEST(ActionButtonRowLayoutTest, AWindowOf1200TakesTheTVSizes) {
    const QFont tv = buttonFont(16);
    // The same limit as for the smaller font, measured with 16 pixel labels. Measuring at 14 would
    // give a width too small for one line.
    const qreal need = 2 * 16 + 4 * std::max({formButtonWidth(tv, QStringLiteral("Cancel"), false),
                                               formButtonWidth(tv, QStringLiteral("Test"), true),
                                               formButtonWidth(tv, QStringLiteral("Save"), true) / 2});
    // The limit is inclusive: 1200 gets the larger font, 1199 does not.
    EXPECT_EQ(FormKit().buttonFontSize(1200, 800), 16);
    EXPECT_EQ(FormKit().buttonFontSize(1199, 800), 14);
    const Row fits = layout(need, QStringLiteral("Test"), true, true, 1200);
    ASSERT_EQ(fits.placed.size(), 3);
    EXPECT_EQ(fits.height, 56) << "one TV-sized line";
    // One pixel less breaks the row into two lines of 56 with a gap of 16, 128 in all.
    EXPECT_EQ(layout(need - 1, QStringLiteral("Test"), true, true, 1200).height, 56 * 2 + 16)
        << "the 16-point labels no longer fit one line";
}

} // namespace
} // namespace kestro
