#include <gtest/gtest.h>

#include <QColor>
#include <cmath>

#include "presentation/theme/tv_role_palette.h"

namespace kestro {
namespace {

TEST(TVRolePalette, FixedPalettesByRole) {
    EXPECT_EQ(TVRolePalette::forRole(DialogActionRole::neutral),
              (TVRolePalette{0xFF334155, 0xFF475569, 0xFF64748B, 0xFFCBD5E1}));
    EXPECT_EQ(TVRolePalette::forRole(DialogActionRole::primary),
              (TVRolePalette{0xFF1E3A8A, 0xFF1D4ED8, 0xFF2563EB, 0xFFDBEAFE}));
    EXPECT_EQ(TVRolePalette::forRole(DialogActionRole::destructive),
              (TVRolePalette{0xFF7F1D1D, 0xFF991B1B, 0xFFDC2626, 0xFFFECACA}));
}

TEST(TVRolePalette, RelativeLuminanceIsSrgb) {
    EXPECT_DOUBLE_EQ(relativeLuminance(0xFF000000), 0.0);
    EXPECT_NEAR(relativeLuminance(0xFFFFFFFF), 1.0, 1e-12);
    // 10/255 = 0.0392 is on the linear side of the 0.03928 knee; 11/255 is past it.
    EXPECT_NEAR(relativeLuminance(qRgb(10, 10, 10)), 10 / 255.0 / 12.92, 1e-12);
    EXPECT_NEAR(relativeLuminance(qRgb(11, 11, 11)), std::pow((11 / 255.0 + 0.055) / 1.055, 2.4),
                1e-12);
    EXPECT_NEAR(relativeLuminance(0xFFFF0000), 0.2126, 1e-12);
}

// One 8-bit step of lightness moves luminance by at most this much in these colours.
constexpr double kLuminanceSlack = 0.012;

class PrimaryIn : public ::testing::TestWithParam<QRgb> {};

TEST_P(PrimaryIn, MovesEachColourIntoTheHueAtTheSameLuminance) {
    const QRgb accent = GetParam();
    const TVRolePalette p = TVRolePalette::primaryIn(accent);
    const TVRolePalette& ref = TVRolePalette::primary;
    const QRgb made[] = {p.rest, p.hover, p.focus, p.label};
    const QRgb refs[] = {ref.rest, ref.hover, ref.focus, ref.label};
    const QColor a = QColor::fromRgb(accent);
    for (int i = 0; i < 4; ++i) {
        const QColor m = QColor::fromRgb(made[i]);
        EXPECT_EQ(qAlpha(made[i]), 255);
        EXPECT_NEAR(relativeLuminance(made[i]), relativeLuminance(refs[i]), kLuminanceSlack)
            << std::hex << accent << " colour " << i;
        // The saturation is the smaller of the two, so a grey accent gives greys.
        const double expectedSat =
            std::min(a.hslSaturationF(), QColor::fromRgb(refs[i]).hslSaturationF());
        EXPECT_NEAR(m.hslSaturationF(), expectedSat, 0.06) << std::hex << accent << " " << i;
        if (expectedSat > 0.2 && m.lightnessF() > 0.1 && m.lightnessF() < 0.9) {
            EXPECT_NEAR(m.hslHueF(), a.hslHueF(), 0.02) << std::hex << accent << " " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Accents, PrimaryIn,
                         ::testing::Values(0xFFC8A265,   // gold
                                           0xFF10B981,   // green
                                           0xFFEF4444,   // red, hue wraps near 0
                                           0xFFE11D48,   // rose, hue above 300
                                           0xFF8B5CF6,   // violet
                                           0xFF808080,   // grey: no hue
                                           0xFFFFFFFF,   // white
                                           0xFF000000)); // black

TEST(PrimaryIn, TheAccentOfThePrimaryPaletteGivesItBackClosely) {
    // #2563EB is the palette's own focus colour: its hue and saturation reproduce it.
    const TVRolePalette p = TVRolePalette::primaryIn(0xFF2563EB);
    const QColor focus = QColor::fromRgb(p.focus);
    EXPECT_NEAR(focus.red(), 0x25, 2);
    EXPECT_NEAR(focus.green(), 0x63, 2);
    EXPECT_NEAR(focus.blue(), 0xEB, 2);
}

TEST(PrimaryIn, IsCachedPerAccent) {
    const TVRolePalette first = TVRolePalette::primaryIn(0xFF14B8A6);
    EXPECT_EQ(TVRolePalette::primaryIn(0xFF14B8A6), first);
    // The key is the whole ARGB word: a translucent accent is its own entry.
    const TVRolePalette other = TVRolePalette::primaryIn(0x8014B8A6);
    EXPECT_EQ(qAlpha(other.rest), 255);
}

} // namespace
} // namespace kestro
