#pragma once

#include <QColor>
#include <QPalette>
#include <QRgb>
#include <QStringView>

namespace kestro {

struct ThemeData;

enum class AppThemeId { defaultTheme };

enum class Brightness { light, dark };

// The two fills of a TV keyboard key of one style: at rest and while ringed.
struct KeyFill {
    QRgb rest;
    QRgb lit;
    bool operator==(const KeyFill&) const = default;
};

// The app's one visual theme: a dark theme with a blue primary on slate surfaces. Views take
// every colour from here by the role it plays. Colours are ARGB words so the record stays a
// compile-time constant.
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

    QRgb textStrong; // headings and emphasised values on the cinema screens
    QRgb textBody;   // running text and names on the cinema screens
    QRgb textMuted;  // placeholder icons, separators, field placeholders and helper lines
    QRgb iconInactive;
    QRgb errorSoft;      // the error icon of a detail screen that failed to load
    QRgb statusPositive; // a passed connection test, a playable stream, a reachable server
    QRgb watchedMark;    // the check on a watched episode
    QRgb favorite;       // the heart on cards, app bars and favourite entries
    QRgb favoritesEmptyAccent;
    QRgb tagClearAction;
    QRgb modalBarrier; // behind a modal opened from a form or a text field
    QRgb primaryGradientEnd;

    // The accent of each source's add and edit form; SMB takes the primary.
    QRgb accentEmby;
    QRgb accentJellyfin;
    QRgb accentWebDav;
    QRgb accentM3u8;
    QRgb accentLocal;
    QRgb formCardBackground;
    QRgb focusRingGap; // the dark band between a form button and its white focus ring

    QRgb credentialWarning; // a saved password that can no longer be read
    QRgb credentialBannerFill;
    QRgb credentialCardBackground;

    // The icon colour of each browser item kind; other kinds take the primary.
    QRgb fileKindFolder;
    QRgb fileKindVideo;
    QRgb fileKindAudio;
    QRgb fileKindImage;
    QRgb fileKindDocument;
    QRgb folderPickerIcon;

    // The downloads' status colours: the app's blue, green, red and violet, and the standard
    // palette's orange, amber and the progress bar's grey, blue, orange, green and red.
    QRgb downloadBlue;
    QRgb downloadGreen;
    QRgb downloadRed;
    QRgb downloadViolet;
    QRgb downloadOrange;
    QRgb downloadAmber;
    QRgb downloadBarGrey;
    QRgb downloadBarBlue;
    QRgb downloadBarGreen;
    QRgb downloadBarRed;

    QRgb playerSheetBackground;      // the player's settings and track sheets
    QRgb playerQueueSheetBackground; // the play queue and download sheets
    QRgb playerAccent;               // selection and values in the player's sheets and overlay
    QRgb playerWarning;              // a value of the playback statistics that needs attention
    QRgb playerError;
    QRgb playerLiked;
    QRgb liveLineDropped; // a live line that kept dropping, beside its button's label

    KeyFill keyPrimary;     // also a key that is switched on
    KeyFill keyDestructive;
    KeyFill keyAction;
    KeyFill keyNeutral; // character keys
    QRgb keyOnMark;     // the bar under a key that is switched on

    // The pages the router shows for a location it cannot serve.
    QRgb routeErrorBackground;
    QRgb routeErrorBadge;

    bool operator==(const AppThemeData&) const = default;

    // The control theme that the app view and the styled controls take their settings from.
    ThemeData toThemeData() const;

    // The palette for Qt's own controls where the app shows them (the fallback folder dialog):
    // the app's surfaces, text and primary in place of the platform's light defaults.
    QPalette toPalette() const;

    // The icon colour of a browser item kind ("folder", "video", "audio", "image", "document").
    QRgb fileKindColor(QStringView kind) const;

    // A downloads colour by name ("blue", "green", "red", "violet", "orange", "amber", and
    // "barGrey", "barBlue", "barOrange", "barGreen", "barRed"); any other name is the slate of a
    // plain tile.
    QRgb downloadColor(QStringView name) const;

    // The key fills of a TV keyboard style ("primary", "destructive", "action"); any other
    // style is a plain character key.
    KeyFill keyFill(QStringView style) const;
};

inline constexpr AppThemeData kDefaultAppThemeData{
    .id = AppThemeId::defaultTheme,
    .brightness = Brightness::dark,
    .primary = 0xFF3B82F6,
    .secondary = 0xFF60A5FA,
    .background = 0xFF0F172A,
    .surface = 0xFF1E293B,
    .surfaceRaised = 0xFF334155,
    .textPrimary = 0xFFF8FAFC,
    .textSecondary = 0xFFCBD5E1,
    .textTertiary = 0xFF94A3B8,
    .success = 0xFF10B981,
    .warning = 0xFFFBBF24,
    .error = 0xFFEF4444,
    .transparent = 0x00000000,
    .divider = 0x1AFFFFFF,
    .cardColor = 0xFF1E293B,
    .emphasisOpacity = 0.8,
    .radiusLarge = 20.0,
    .accentGold = 0xFFC8A265,
    .white92 = 0xEBFFFFFF,
    .white6 = 0x0FFFFFFF,
    .white8 = 0x14FFFFFF,
    .black72 = 0xB8000000,
    .white45 = 0x73FFFFFF,
    .white = 0xFFFFFFFF,
    .black = 0xFF000000,

    .textStrong = 0xFFF1F5F9,
    .textBody = 0xFFE2E8F0,
    .textMuted = 0xFF64748B,
    .iconInactive = 0xFF475569,
    .errorSoft = 0xFFF87171,
    .statusPositive = 0xFF22C55E,
    .watchedMark = 0xFF4ADE80,
    .favorite = 0xFFEF5350,
    .favoritesEmptyAccent = 0xFFE57373,
    .tagClearAction = 0xFFEF5350,
    .modalBarrier = 0x99000000,
    .primaryGradientEnd = 0xFF2563EB,

    .accentEmby = 0xFF10B981,
    .accentJellyfin = 0xFF8B5CF6,
    .accentWebDav = 0xFF22C55E,
    .accentM3u8 = 0xFF06B6D4,
    .accentLocal = 0xFF6366F1,
    .formCardBackground = 0xFF1A1A1A,
    .focusRingGap = 0xFF0B1020,

    .credentialWarning = 0xFFF59E0B,
    .credentialBannerFill = 0xFF2A1F0E,
    .credentialCardBackground = 0xFF1E1E22,

    .fileKindFolder = 0xFFFFB300,
    .fileKindVideo = 0xFF2196F3,
    .fileKindAudio = 0xFF9C27B0,
    .fileKindImage = 0xFF26A69A,
    .fileKindDocument = 0xFFEF5350,
    .folderPickerIcon = 0xFFFFA000,

    .downloadBlue = 0xFF3B82F6,
    .downloadGreen = 0xFF10B981,
    .downloadRed = 0xFFEF4444,
    .downloadViolet = 0xFF8B5CF6,
    .downloadOrange = 0xFFFF9800,
    .downloadAmber = 0xFFFFC107,
    .downloadBarGrey = 0xFF9E9E9E,
    .downloadBarBlue = 0xFF2196F3,
    .downloadBarGreen = 0xFF4CAF50,
    .downloadBarRed = 0xFFF44336,

    .playerSheetBackground = 0xEB000000,
    .playerQueueSheetBackground = 0xFF1C1C1E,
    .playerAccent = 0xFFFFC107,
    .playerWarning = 0xFFFFC107,
    .playerError = 0xFFE53935,
    .playerLiked = 0xFFE53935,
    .liveLineDropped = 0xFFFB923C,

    .keyPrimary = {0xFF2563EB, 0xFF3B82F6},
    .keyDestructive = {0xFFB91C1C, 0xFFEF4444},
    .keyAction = {0xFF475569, 0xFF64748B},
    .keyNeutral = {0xFF334155, 0xFF475569},
    .keyOnMark = 0xFF93C5FD,

    .routeErrorBackground = 0xFF121212,
    .routeErrorBadge = 0xFFCF6679,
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
