#pragma once

#include <QColor>
#include <QRgb>

namespace kestro {

struct ThemeData;

enum class AppThemeId { defaultTheme };

enum class Brightness { light, dark };

// The app's one visual theme: a dark theme with a blue primary on slate surfaces.
// Colours are ARGB words so the record stays a compile-time constant.
struct AppThemeData {
    AppThemeId id;
    Brightness brightness;
    QRgb primary;       // buttons, focused input border, selected controls, progress, slider
    QRgb secondary;     // the lighter primary
    QRgb background;    // page background and app bar
    QRgb surface;       // cards, dialogs, bottom sheets, snack bars, bottom navigation
    QRgb surfaceRaised; // input fill, tracks, unselected switch track
    QRgb textPrimary;
    QRgb textSecondary; // also icons
    QRgb textTertiary;  // hints, small print, unselected navigation items
    QRgb success;
    QRgb warning;
    QRgb error;
    QRgb transparent;
    QRgb divider;
    QRgb cardColor;
    double emphasisOpacity;
    double radiusLarge;
    QRgb accentGold;
    QRgb white92; // white, alpha 0xEB
    QRgb white6;  // white, alpha 0x0F
    QRgb white8;  // white, alpha 0x14
    QRgb black72; // black, alpha 0xB8
    QRgb white45; // white, alpha 0x73
    QRgb white;
    QRgb black;

    bool operator==(const AppThemeData&) const = default;

    // The control theme that the app view and the styled controls take their settings from.
    ThemeData toThemeData() const;
};

inline constexpr AppThemeData kDefaultAppThemeData{
    AppThemeId::defaultTheme,
    Brightness::dark,
    0xFF3B82F6,
    0xFF60A5FA,
    0xFF0F172A,
    0xFF1E293B,
    0xFF334155,
    0xFFF8FAFC,
    0xFFCBD5E1,
    0xFF94A3B8,
    0xFF10B981,
    0xFFFBBF24,
    0xFFEF4444,
    0x00000000,
    0x1AFFFFFF,
    0xFF1E293B,
    0.8,
    20.0,
    0xFFC8A265,
    0xEBFFFFFF,
    0x0FFFFFFF,
    0x14FFFFFF,
    0xB8000000,
    0x73FFFFFF,
    0xFFFFFFFF,
    0xFF000000,
};

// `color` with its alpha replaced by `opacity` (0..1), rounded to 8 bits.
QRgb withOpacity(QRgb color, double opacity);

inline QColor toQColor(QRgb argb) {
    return QColor::fromRgba(argb);
}

// One text style of the control theme. Line height is a multiple of the size; 0 keeps the
// font's own line height.
struct TextStyleToken {
    double size;
    int weight; // 100..900
    QRgb color;
    double lineHeight;
    double letterSpacing;

    bool operator==(const TextStyleToken&) const = default;
};

struct TextThemeData {
    TextStyleToken displayLarge;
    TextStyleToken displayMedium;
    TextStyleToken displaySmall;
    TextStyleToken headlineLarge;
    TextStyleToken headlineMedium;
    TextStyleToken headlineSmall;
    TextStyleToken titleLarge;
    TextStyleToken titleMedium;
    TextStyleToken titleSmall;
    TextStyleToken bodyLarge;
    TextStyleToken bodyMedium;
    TextStyleToken bodySmall;
    TextStyleToken labelLarge;
    TextStyleToken labelMedium;
    TextStyleToken labelSmall;

    bool operator==(const TextThemeData&) const = default;
};

struct ColorSchemeData {
    Brightness brightness;
    QRgb primary;
    QRgb onPrimary;
    QRgb secondary;
    QRgb onSecondary;
    QRgb error;
    QRgb onError;
    QRgb surface;
    QRgb onSurface;
    bool operator==(const ColorSchemeData&) const = default;
};

struct AppBarThemeData {
    QRgb background;
    QRgb foreground;
    double elevation;
    double scrolledUnderElevation;
    TextStyleToken title;
    bool lightSystemOverlay;
    bool operator==(const AppBarThemeData&) const = default;
};

struct CardThemeData {
    QRgb color;
    double elevation;
    double margin;
    double radius;
    bool operator==(const CardThemeData&) const = default;
};

struct IconThemeData {
    double size;
    QRgb color;
    bool operator==(const IconThemeData&) const = default;
};

struct ElevatedButtonThemeData {
    QRgb background;
    QRgb foreground;
    double elevation;
    double paddingHorizontal;
    double paddingVertical;
    double radius;
    bool operator==(const ElevatedButtonThemeData&) const = default;
};

struct TextButtonThemeData {
    QRgb foreground;
    double paddingHorizontal;
    double paddingVertical;
    bool operator==(const TextButtonThemeData&) const = default;
};

struct InputDecorationThemeData {
    bool filled;
    QRgb fill;
    double radius;
    QRgb restingBorder; // transparent: no visible border at rest
    QRgb focusedBorder;
    double focusedBorderWidth;
    QRgb errorBorder;
    double errorBorderWidth;
    double paddingHorizontal;
    double paddingVertical;
    QRgb label;
    QRgb hint;
    bool floatingLabelAuto;
    bool floatingLabelAlignStart;
    bool operator==(const InputDecorationThemeData&) const = default;
};

struct BottomNavigationThemeData {
    QRgb background;
    QRgb selected;
    QRgb unselected;
    bool operator==(const BottomNavigationThemeData&) const = default;
};

struct FloatingButtonThemeData {
    QRgb background;
    QRgb foreground;
    double elevation;
    double radius;
    bool operator==(const FloatingButtonThemeData&) const = default;
};

struct SnackBarThemeData {
    QRgb background;
    QRgb text;
    double radius;
    bool floating;
    bool operator==(const SnackBarThemeData&) const = default;
};

struct ProgressThemeData {
    QRgb color;
    QRgb track;
    bool operator==(const ProgressThemeData&) const = default;
};

struct SliderThemeData {
    QRgb active;
    QRgb inactive;
    QRgb thumb;
    QRgb overlay;
    bool operator==(const SliderThemeData&) const = default;
};

struct SwitchThemeData {
    QRgb thumbSelected;
    QRgb thumbUnselected;
    QRgb trackSelected;
    QRgb trackUnselected;
    bool operator==(const SwitchThemeData&) const = default;
};

struct CheckboxThemeData {
    QRgb fillSelected;
    QRgb fillUnselected;
    QRgb check;
    double radius;
    QRgb sideColor;
    double sideWidth;
    bool sideInside;
    bool operator==(const CheckboxThemeData&) const = default;
};

struct DialogThemeData {
    QRgb background;
    double radius;
    TextStyleToken title;
    QRgb content;
    bool operator==(const DialogThemeData&) const = default;
};

struct BottomSheetThemeData {
    QRgb background;
    double topRadius;
    bool operator==(const BottomSheetThemeData&) const = default;
};

struct ListTileThemeData {
    QRgb icon;
    QRgb text;
    QRgb subtitle;
    bool operator==(const ListTileThemeData&) const = default;
};

// The control theme built from an `AppThemeData`. Sizes are logical pixels.
struct ThemeData {
    Brightness brightness;
    ColorSchemeData colorScheme;
    QRgb scaffoldBackground;
    QRgb cardColor;
    QRgb dividerColor;
    QRgb primaryColor;
    QRgb focusColor;
    AppBarThemeData appBarTheme;
    CardThemeData cardTheme;
    IconThemeData iconTheme;
    TextThemeData textTheme;
    ElevatedButtonThemeData elevatedButtonTheme;
    TextButtonThemeData textButtonTheme;
    InputDecorationThemeData inputDecorationTheme;
    BottomNavigationThemeData bottomNavigationBarTheme;
    FloatingButtonThemeData floatingActionButtonTheme;
    SnackBarThemeData snackBarTheme;
    ProgressThemeData progressIndicatorTheme;
    SliderThemeData sliderTheme;
    SwitchThemeData switchTheme;
    CheckboxThemeData checkboxTheme;
    DialogThemeData dialogTheme;
    BottomSheetThemeData bottomSheetTheme;
    ListTileThemeData listTileTheme;

    bool operator==(const ThemeData&) const = default;
};

} // namespace kestro
