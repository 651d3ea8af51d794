/*
 * Turns one set of theme colours into a Qt palette, a ThemeData record for the app's own widgets,
 * and colours looked up by name. toPalette and toThemeData draw on the same colour members, so a
 * change to one such as primary reaches both. Each call builds a new value, so a result taken
 * earlier does not follow later changes. The lookups always return a colour or fill, using a
 * fallback for names they do not know.
 */
#include "presentation/theme/app_theme_data.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestro {

// Replaces the alpha of the colour and does not multiply it, so any earlier transparency is lost.
// The opacity is clamped first, which keeps alpha within 0 to 255: 0.5 gives 127.5, rounded to
// 128, and 1.7 gives 255.
QRgb withOpacity(QRgb color, double opacity) {
    const int alpha = static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0));
    return qRgba(qRed(color), qGreen(color), qBlue(color), alpha);
}

namespace {

// The third-generation type scale: size, weight, line height, letter spacing.
TextStyleToken style(double size, int weight, double lineHeightPx, double letterSpacing,
                     QRgb color) {
    // The token holds the line height as a multiple of the font size, so the pixel value is
    // divided: 24 px at size 16 becomes 1.5. The size must therefore not be zero.
    return TextStyleToken{size, weight, color, lineHeightPx / size, letterSpacing};
}

// A style that keeps the font's own line height and spacing.
TextStyleToken plain(double size, int weight, QRgb color) {
    return TextStyleToken{size, weight, color, 0.0, 0.0};
}

} // namespace

QPalette AppThemeData::toPalette() const {
    QPalette palette;
    // QPalette::All sets the active, inactive and disabled groups alike, so this palette does not
    // grey out disabled widgets; that has to be done elsewhere.
    const auto set = [&](QPalette::ColorRole role, QRgb color) {
        palette.setColor(QPalette::All, role, toQColor(color));
    };
    set(QPalette::Window, surface);
    set(QPalette::WindowText, textPrimary);
    set(QPalette::Base, background);
    set(QPalette::AlternateBase, surfaceRaised);
    set(QPalette::Text, textPrimary);
    set(QPalette::PlaceholderText, textTertiary);
    set(QPalette::Button, surfaceRaised);
    set(QPalette::ButtonText, textPrimary);
    set(QPalette::BrightText, white);
    set(QPalette::Light, surfaceRaised);
    set(QPalette::Midlight, surfaceRaised);
    set(QPalette::Mid, textMuted);
    set(QPalette::Dark, iconInactive);
    set(QPalette::Shadow, black);
    set(QPalette::Highlight, primary);
    set(QPalette::HighlightedText, white);
    set(QPalette::Link, secondary);
    set(QPalette::LinkVisited, secondary);
    set(QPalette::ToolTipBase, surface);
    set(QPalette::ToolTipText, textPrimary);
    return palette;
}

// The component records are filled by position, so the order of values must match the order of
// fields in each struct. Swapping two neighbouring colours or two numbers still compiles.
ThemeData AppThemeData::toThemeData() const {
    constexpr QRgb onColor = 0xFFFFFFFF;
    // The empty braces value-initialise the record, so a plain field that is not assigned below is
    // zero and not indeterminate.
    ThemeData t{};
    t.brightness = Brightness::dark;
    t.colorScheme =
        ColorSchemeData{Brightness::dark, primary,       onColor,    secondary, onColor, error,
                        onColor,          surfaceRaised, textPrimary};
    t.scaffoldBackground = background;
    t.cardColor = cardColor;
    t.dividerColor = divider;
    t.primaryColor = primary;
    t.focusColor = transparent;

    t.appBarTheme =
        AppBarThemeData{background, textPrimary, 0.0, 0.0, plain(18, 600, textPrimary), true};
    t.cardTheme = CardThemeData{surface, 0.0, 0.0, 20.0};
    t.iconTheme = IconThemeData{24.0, textSecondary};

    // Place alone tells these styles apart: the ninth and the thirteenth entry have identical
    // values, so neither can be dropped as a duplicate without shifting those after it.
    t.textTheme = TextThemeData{
        style(57, 400, 64, -0.25, textPrimary),  style(45, 400, 52, 0, textPrimary),
        style(36, 400, 44, 0, textPrimary),      style(32, 400, 40, 0, textPrimary),
        style(28, 400, 36, 0, textPrimary),      style(24, 400, 32, 0, textPrimary),
        style(22, 600, 28, 0, textPrimary),      style(16, 500, 24, 0.15, textPrimary),
        style(14, 500, 20, 0.1, textPrimary),    style(16, 400, 24, 0.5, textPrimary),
        style(14, 400, 20, 0.25, textSecondary), style(12, 400, 16, 0.4, textTertiary),
        style(14, 500, 20, 0.1, textPrimary),    style(12, 500, 16, 0.5, textSecondary),
        style(11, 500, 16, 0.5, textTertiary),
    };

    t.elevatedButtonTheme = ElevatedButtonThemeData{primary, onColor, 0.0, 24.0, 12.0, 12.0};
    t.textButtonTheme = TextButtonThemeData{primary, 16.0, 8.0};
    t.inputDecorationTheme = InputDecorationThemeData{
        true, surfaceRaised, 12.0, transparent,   primary,      1.5,  error,
        1.0,  20.0,          16.0, textSecondary, textTertiary, true, true};
    t.bottomNavigationBarTheme = BottomNavigationThemeData{surface, primary, textTertiary};
    t.floatingActionButtonTheme = FloatingButtonThemeData{primary, onColor, 4.0, 16.0};
    t.snackBarTheme = SnackBarThemeData{surface, textPrimary, 12.0, true};
    t.progressIndicatorTheme = ProgressThemeData{primary, surfaceRaised};
    // The last colour is primary at an opacity of 0.2, which is an alpha of 51.
    t.sliderTheme = SliderThemeData{primary, surfaceRaised, primary, withOpacity(primary, 0.2)};
    t.switchTheme =
        SwitchThemeData{primary, textTertiary, withOpacity(primary, 0.5), surfaceRaised};
    t.checkboxTheme = CheckboxThemeData{primary, transparent, onColor, 4.0, transparent, 2.0, true};
    t.dialogTheme = DialogThemeData{surface, 20.0, plain(20, 600, textPrimary), textSecondary};
    t.bottomSheetTheme = BottomSheetThemeData{surface, 20.0};
    t.listTileTheme = ListTileThemeData{textSecondary, textPrimary, textSecondary};
    return t;
}

// Names must match exactly, including case: "video" finds its colour, while "Video", an empty name
// or an unlisted kind gets primary.
QRgb AppThemeData::fileKindColor(QStringView kind) const {
    const std::pair<QStringView, QRgb> kinds[] = {{u"folder", fileKindFolder},
                                                  {u"video", fileKindVideo},
                                                  {u"audio", fileKindAudio},
                                                  {u"image", fileKindImage},
                                                  {u"document", fileKindDocument}};
    for (const auto& [name, color] : kinds) {
        if (name == kind)
            return color;
    }
    return primary;
}

// Matches like fileKindColor, but an unknown name gets the muted text colour. The bar names are
// separate keys, so "blue" and "barBlue" can differ.
QRgb AppThemeData::downloadColor(QStringView name) const {
    const std::pair<QStringView, QRgb> colors[] = {
        {u"blue", downloadBlue},         {u"green", downloadGreen},
        {u"red", downloadRed},           {u"violet", downloadViolet},
        {u"orange", downloadOrange},     {u"amber", downloadAmber},
        {u"barGrey", downloadBarGrey},   {u"barBlue", downloadBarBlue},
        {u"barOrange", downloadOrange},  {u"barGreen", downloadBarGreen},
        {u"barRed", downloadBarRed}};
    for (const auto& [key, color] : colors) {
        if (key == name)
            return color;
    }
    return textMuted;
}

KeyFill AppThemeData::keyFill(QStringView style) const {
    if (style == u"primary")
        return keyPrimary;
    if (style == u"destructive")
        return keyDestructive;
    if (style == u"action")
        return keyAction;
    // Reached for any other name, including an empty one, so a misspelt style shows as a neutral
    // key and raises no error.
    return keyNeutral;
}

} // namespace kestro
