/*
 * Checks the default theme at three levels: the raw ARGB tokens, the control theme that
 * toThemeData() builds from them, and the notifier that publishes them. Most control-theme checks
 * compare a field with the token it is taken from, so changing a token's value leaves them passing
 * while wiring a field to the wrong token fails. Literal numbers appear where no token is
 * compared, such as font sizes, some radii and blended colours.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "presentation/theme/app_theme_data.h"
#include "presentation/theme/theme_notifier.h"

namespace kestro {
namespace {

TEST(AppThemeData, TranslucentTonesKeepTheirColourAndAlpha) {
    const AppThemeData& t = kDefaultAppThemeData;
    const std::pair<QRgb, QRgb> tones[] = {{t.divider, 0x1AFFFFFF}, {t.white92, 0xEBFFFFFF},
                                           {t.white6, 0x0FFFFFFF},  {t.white8, 0x14FFFFFF},
                                           {t.black72, 0xB8000000}, {t.white45, 0x73FFFFFF},
                                           {t.transparent, 0u}};
    for (auto [tone, expected] : tones) {
        EXPECT_EQ(tone, expected);
        // The conversion is checked on its own because QColor's constructor from a QRgb ignores
        // the alpha byte and gives an opaque colour; the divider would then report 255 instead of
        // 0x1A = 26.
        EXPECT_EQ(toQColor(tone).alpha(), int(qAlpha(expected)));
    }
}

TEST(AppThemeData, ControlThemeTakesEachRoleFromItsRow) {
    const AppThemeData& t = kDefaultAppThemeData;
    const ThemeData theme = t.toThemeData();

    EXPECT_EQ(theme.brightness, Brightness::dark);
    EXPECT_EQ(theme.scaffoldBackground, 0xFF0F172Au);
    EXPECT_EQ(theme.appBarTheme.background, t.background);
    // The colour scheme's surface is the raised surface; cards and sheets use the surface.
    EXPECT_EQ(theme.colorScheme.surface, t.surfaceRaised);
    EXPECT_EQ(theme.colorScheme.onSurface, t.textPrimary);
    EXPECT_EQ(theme.cardTheme.color, t.surface);
    EXPECT_EQ(theme.cardColor, t.cardColor);
    EXPECT_EQ(theme.dialogTheme.background, t.surface);
    EXPECT_EQ(theme.bottomSheetTheme.background, t.surface);
    EXPECT_EQ(theme.inputDecorationTheme.fill, t.surfaceRaised);
    EXPECT_EQ(theme.progressIndicatorTheme.track, t.surfaceRaised);
    EXPECT_EQ(theme.bottomNavigationBarTheme.unselected, t.textTertiary);

    EXPECT_EQ(theme.textTheme.bodyLarge.color, t.textPrimary);
    EXPECT_EQ(theme.textTheme.bodyMedium.color, t.textSecondary);
    EXPECT_EQ(theme.textTheme.bodySmall.color, t.textTertiary);
    EXPECT_EQ(theme.textTheme.titleLarge.weight, 600);
    EXPECT_EQ(theme.textTheme.labelLarge.weight, 500);
    EXPECT_EQ(theme.appBarTheme.title.size, 18);
    EXPECT_EQ(theme.dialogTheme.title.size, 20);

    EXPECT_EQ(theme.cardTheme.radius, t.radiusLarge);
    EXPECT_EQ(theme.dialogTheme.radius, t.radiusLarge);
    EXPECT_EQ(theme.bottomSheetTheme.topRadius, t.radiusLarge);
    EXPECT_EQ(theme.inputDecorationTheme.radius, 12);
    EXPECT_EQ(theme.inputDecorationTheme.focusedBorderWidth, 1.5);
    EXPECT_EQ(theme.floatingActionButtonTheme.radius, 16);
    EXPECT_EQ(theme.checkboxTheme.radius, 4);
}

TEST(AppThemeData, DerivedTranslucentColoursRoundTheirAlpha) {
    const ThemeData theme = kDefaultAppThemeData.toThemeData();
    // 20% and 50% of 255, rounded
    EXPECT_EQ(theme.sliderTheme.overlay, 0x333B82F6u);
    // 0.5 × 255 = 127.5 rounds up to 128 = 0x80, where truncating would give 0x7F. The overlay
    // above is exact: 0.2 × 255 = 51 = 0x33.
    EXPECT_EQ(theme.switchTheme.trackSelected, 0x803B82F6u);
    EXPECT_EQ(theme.switchTheme.trackUnselected, 0xFF334155u);
    EXPECT_EQ(withOpacity(0xFF10B981, 0.15), 0x2610B981u);
    // Opacities outside 0 to 1 are clamped, so 1.5 gives alpha 0xFF and -1 gives 0x00, and the
    // colour bits stay as they were in both cases.
    EXPECT_EQ(withOpacity(0xFF10B981, 1.5), 0xFF10B981u);
    EXPECT_EQ(withOpacity(0xFF10B981, -1), 0x0010B981u);
}

TEST(ThemeNotifier, AlwaysHoldsTheDefaultTheme) {
    ThemeNotifier notifier;
    // The spy is attached after construction, so the count of 0 at the end covers the reads below
    // and not the constructor.
    QSignalSpy changed(&notifier, &NotifierBase::changed);
    EXPECT_EQ(notifier.state().themeId, AppThemeId::defaultTheme);
    EXPECT_EQ(notifier.state().themeData, kDefaultAppThemeData);
    EXPECT_EQ(notifier.state(), ThemeState{});
    EXPECT_EQ(notifier.appThemeData(), kDefaultAppThemeData);
    EXPECT_TRUE(notifier.isDarkMode());
    EXPECT_EQ(changed.count(), 0);
}

} // namespace
} // namespace kestro
