/*
 * Serves the theme to QML as maps, colours and numbers. The constructor takes the default theme
 * record, builds the control theme from it and links the focus tracker's signal to this object's
 * own. Each theme section is copied into a fresh QVariantMap on every call, with c() and
 * styleMap() converting colours and text styles. Grid sizes, role palettes and tag colours come
 * from the static helpers of the other theme classes. The map keys are the names QML reads, so
 * renaming one leaves QML with undefined instead of a build error.
 */
#include "presentation/theme/theme_view_model.h"

#include <QFont>

#include "presentation/theme/focus_highlight.h"
#include "presentation/theme/layout_tokens.h"
#include "presentation/theme/tag_colors.h"
#include "presentation/theme/tv_role_palette.h"

namespace kestro {

namespace {

// A bare QRgb would reach QML as a plain number; a QColor arrives as a colour value with its alpha
// kept.
QColor c(QRgb argb) {
    return toQColor(argb);
}

// The map holds the style twice: as separate values and as a ready QFont. The font carries no
// colour or line height, so a text item must take those from their own keys. Line height is given
// both as the factor and in pixels: size 14 with factor 1.5 gives a lineHeightPx of 21.
QVariantMap styleMap(const TextStyleToken& s) {
    QFont font;
    // The font takes whole pixels, so a size of 13.5 becomes 14 there while the "size" entry keeps
    // 13.5.
    font.setPixelSize(qRound(s.size));
    // The token's 100..900 weights fit the scale of QFont::Weight, so the number is cast without a
    // table.
    font.setWeight(QFont::Weight(s.weight));
    // The spacing is absolute, in pixels, not a percentage of the glyph width; at 0 the font keeps
    // its default spacing untouched.
    if (s.letterSpacing != 0.0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, s.letterSpacing);
    return QVariantMap{
        {QStringLiteral("size"), s.size},
        {QStringLiteral("weight"), s.weight},
        {QStringLiteral("color"), c(s.color)},
        {QStringLiteral("lineHeight"), s.lineHeight},
        // For `lineHeightMode: Text.FixedHeight`; 0 keeps the font's own.
        {QStringLiteral("lineHeightPx"), s.lineHeight * s.size},
        {QStringLiteral("letterSpacing"), s.letterSpacing},
        {QStringLiteral("font"), font},
    };
}

// Both rolePalette() and primaryPaletteIn() go through here, so QML finds the same four keys
// whichever palette it asks for.
QVariantMap paletteMap(const TVRolePalette& p) {
    return QVariantMap{{QStringLiteral("rest"), c(p.rest)},
                       {QStringLiteral("hover"), c(p.hover)},
                       {QStringLiteral("focus"), c(p.focus)},
                       {QStringLiteral("label"), c(p.label)}};
}

} // namespace

// Members are initialised in the order the class declares them, so data_ has to stay declared
// before theme_, which is built from it.
ThemeViewModel::ThemeViewModel(QObject* parent)
    : QObject(parent), data_(kDefaultAppThemeData), theme_(data_.toThemeData()) {
    // The call of instance() creates the tracker if nothing has yet, so input is watched from here
    // on at the latest. The link ends by itself when this object is destroyed.
    connect(&FocusHighlight::instance(), &FocusHighlight::modeChanged, this,
            &ThemeViewModel::keyboardHighlightChanged);
}

// The scheme's brightness is left out of the map; QML gets only the colours.
QVariantMap ThemeViewModel::colorScheme() const {
    const auto& s = theme_.colorScheme;
    return QVariantMap{{QStringLiteral("primary"), c(s.primary)},
                       {QStringLiteral("onPrimary"), c(s.onPrimary)},
                       {QStringLiteral("secondary"), c(s.secondary)},
                       {QStringLiteral("onSecondary"), c(s.onSecondary)},
                       {QStringLiteral("error"), c(s.error)},
                       {QStringLiteral("onError"), c(s.onError)},
                       {QStringLiteral("surface"), c(s.surface)},
                       {QStringLiteral("onSurface"), c(s.onSurface)}};
}

// The "title" entry is itself a map from styleMap(), so QML reads title.font or title.color.
QVariantMap ThemeViewModel::appBarTheme() const {
    const auto& s = theme_.appBarTheme;
    return QVariantMap{{QStringLiteral("background"), c(s.background)},
                       {QStringLiteral("foreground"), c(s.foreground)},
                       {QStringLiteral("elevation"), s.elevation},
                       {QStringLiteral("scrolledUnderElevation"), s.scrolledUnderElevation},
                       {QStringLiteral("title"), styleMap(s.title)},
                       {QStringLiteral("lightSystemOverlay"), s.lightSystemOverlay}};
}

QVariantMap ThemeViewModel::cardTheme() const {
    const auto& s = theme_.cardTheme;
    return QVariantMap{{QStringLiteral("color"), c(s.color)},
                       {QStringLiteral("elevation"), s.elevation},
                       {QStringLiteral("margin"), s.margin},
                       {QStringLiteral("radius"), s.radius}};
}

QVariantMap ThemeViewModel::iconTheme() const {
    return QVariantMap{{QStringLiteral("size"), theme_.iconTheme.size},
                       {QStringLiteral("color"), c(theme_.iconTheme.color)}};
}

// Builds a map and a QFont for each style on every call, so code that needs several styles does
// better to keep the result than to ask again.
QVariantMap ThemeViewModel::textTheme() const {
    const auto& t = theme_.textTheme;
    return QVariantMap{
        {QStringLiteral("displayLarge"), styleMap(t.displayLarge)},
        {QStringLiteral("displayMedium"), styleMap(t.displayMedium)},
        {QStringLiteral("displaySmall"), styleMap(t.displaySmall)},
        {QStringLiteral("headlineLarge"), styleMap(t.headlineLarge)},
        {QStringLiteral("headlineMedium"), styleMap(t.headlineMedium)},
        {QStringLiteral("headlineSmall"), styleMap(t.headlineSmall)},
        {QStringLiteral("titleLarge"), styleMap(t.titleLarge)},
        {QStringLiteral("titleMedium"), styleMap(t.titleMedium)},
        {QStringLiteral("titleSmall"), styleMap(t.titleSmall)},
        {QStringLiteral("bodyLarge"), styleMap(t.bodyLarge)},
        {QStringLiteral("bodyMedium"), styleMap(t.bodyMedium)},
        {QStringLiteral("bodySmall"), styleMap(t.bodySmall)},
        {QStringLiteral("labelLarge"), styleMap(t.labelLarge)},
        {QStringLiteral("labelMedium"), styleMap(t.labelMedium)},
        {QStringLiteral("labelSmall"), styleMap(t.labelSmall)},
    };
}

QVariantMap ThemeViewModel::elevatedButtonTheme() const {
    const auto& s = theme_.elevatedButtonTheme;
    return QVariantMap{{QStringLiteral("background"), c(s.background)},
                       {QStringLiteral("foreground"), c(s.foreground)},
                       {QStringLiteral("elevation"), s.elevation},
                       {QStringLiteral("paddingHorizontal"), s.paddingHorizontal},
                       {QStringLiteral("paddingVertical"), s.paddingVertical},
                       {QStringLiteral("radius"), s.radius}};
}

QVariantMap ThemeViewModel::textButtonTheme() const {
    const auto& s = theme_.textButtonTheme;
    return QVariantMap{{QStringLiteral("foreground"), c(s.foreground)},
                       {QStringLiteral("paddingHorizontal"), s.paddingHorizontal},
                       {QStringLiteral("paddingVertical"), s.paddingVertical}};
}

// The resting border comes with a colour but no width, unlike the focused and error borders.
QVariantMap ThemeViewModel::inputDecorationTheme() const {
    const auto& s = theme_.inputDecorationTheme;
    return QVariantMap{{QStringLiteral("filled"), s.filled},
                       {QStringLiteral("fill"), c(s.fill)},
                       {QStringLiteral("radius"), s.radius},
                       {QStringLiteral("restingBorder"), c(s.restingBorder)},
                       {QStringLiteral("focusedBorder"), c(s.focusedBorder)},
                       {QStringLiteral("focusedBorderWidth"), s.focusedBorderWidth},
                       {QStringLiteral("errorBorder"), c(s.errorBorder)},
                       {QStringLiteral("errorBorderWidth"), s.errorBorderWidth},
                       {QStringLiteral("paddingHorizontal"), s.paddingHorizontal},
                       {QStringLiteral("paddingVertical"), s.paddingVertical},
                       {QStringLiteral("label"), c(s.label)},
                       {QStringLiteral("hint"), c(s.hint)},
                       {QStringLiteral("floatingLabelAuto"), s.floatingLabelAuto},
                       {QStringLiteral("floatingLabelAlignStart"), s.floatingLabelAlignStart}};
}

QVariantMap ThemeViewModel::bottomNavigationBarTheme() const {
    const auto& s = theme_.bottomNavigationBarTheme;
    return QVariantMap{{QStringLiteral("background"), c(s.background)},
                       {QStringLiteral("selected"), c(s.selected)},
                       {QStringLiteral("unselected"), c(s.unselected)}};
}

QVariantMap ThemeViewModel::floatingActionButtonTheme() const {
    const auto& s = theme_.floatingActionButtonTheme;
    return QVariantMap{{QStringLiteral("background"), c(s.background)},
                       {QStringLiteral("foreground"), c(s.foreground)},
                       {QStringLiteral("elevation"), s.elevation},
                       {QStringLiteral("radius"), s.radius}};
}

QVariantMap ThemeViewModel::snackBarTheme() const {
    const auto& s = theme_.snackBarTheme;
    return QVariantMap{{QStringLiteral("background"), c(s.background)},
                       {QStringLiteral("text"), c(s.text)},
                       {QStringLiteral("radius"), s.radius},
                       {QStringLiteral("floating"), s.floating}};
}

QVariantMap ThemeViewModel::progressIndicatorTheme() const {
    return QVariantMap{{QStringLiteral("color"), c(theme_.progressIndicatorTheme.color)},
                       {QStringLiteral("track"), c(theme_.progressIndicatorTheme.track)}};
}

QVariantMap ThemeViewModel::sliderTheme() const {
    const auto& s = theme_.sliderTheme;
    return QVariantMap{{QStringLiteral("active"), c(s.active)},
                       {QStringLiteral("inactive"), c(s.inactive)},
                       {QStringLiteral("thumb"), c(s.thumb)},
                       {QStringLiteral("overlay"), c(s.overlay)}};
}

QVariantMap ThemeViewModel::switchTheme() const {
    const auto& s = theme_.switchTheme;
    return QVariantMap{{QStringLiteral("thumbSelected"), c(s.thumbSelected)},
                       {QStringLiteral("thumbUnselected"), c(s.thumbUnselected)},
                       {QStringLiteral("trackSelected"), c(s.trackSelected)},
                       {QStringLiteral("trackUnselected"), c(s.trackUnselected)}};
}

QVariantMap ThemeViewModel::checkboxTheme() const {
    const auto& s = theme_.checkboxTheme;
    return QVariantMap{{QStringLiteral("fillSelected"), c(s.fillSelected)},
                       {QStringLiteral("fillUnselected"), c(s.fillUnselected)},
                       {QStringLiteral("check"), c(s.check)},
                       {QStringLiteral("radius"), s.radius},
                       {QStringLiteral("sideColor"), c(s.sideColor)},
                       {QStringLiteral("sideWidth"), s.sideWidth},
                       {QStringLiteral("sideInside"), s.sideInside}};
}

// The title is a full text style, but the content is a colour alone, so body text needs its font
// from elsewhere.
QVariantMap ThemeViewModel::dialogTheme() const {
    const auto& s = theme_.dialogTheme;
    return QVariantMap{{QStringLiteral("background"), c(s.background)},
                       {QStringLiteral("radius"), s.radius},
                       {QStringLiteral("title"), styleMap(s.title)},
                       {QStringLiteral("content"), c(s.content)}};
}

QVariantMap ThemeViewModel::bottomSheetTheme() const {
    return QVariantMap{{QStringLiteral("background"), c(theme_.bottomSheetTheme.background)},
                       {QStringLiteral("topRadius"), theme_.bottomSheetTheme.topRadius}};
}

QVariantMap ThemeViewModel::listTileTheme() const {
    const auto& s = theme_.listTileTheme;
    return QVariantMap{{QStringLiteral("icon"), c(s.icon)},
                       {QStringLiteral("text"), c(s.text)},
                       {QStringLiteral("subtitle"), c(s.subtitle)}};
}

// This is the same constant that PosterGrid::solve() leaves between columns, so a QML grid spaced
// by it fits the computed tile widths.
qreal ThemeViewModel::posterGridSpacing() const {
    return PosterGrid::spacing;
}

qreal ThemeViewModel::tvLayoutMinWidth() const {
    return UIConstants::tvLayoutMinWidth;
}

// Read from the tracker on each call, with no copy kept here. A handler of
// keyboardHighlightChanged gets the new value, since the tracker stores the mode before it emits.
bool ThemeViewModel::keyboardHighlight() const {
    return FocusHighlight::instance().mode() == FocusHighlightMode::traditional;
}

bool ThemeViewModel::isTVLayout(qreal windowWidth, qreal windowHeight) const {
    return UIConstants::isTVLayout(QSizeF(windowWidth, windowHeight));
}

QVariantMap ThemeViewModel::posterGrid(qreal width, qreal windowHeight) const {
    // No text scale is passed, so captions are sized for 1.0 and captionHeight is 57.7 at every
    // width. The tileHeight already includes it.
    const PosterGridMetrics m = PosterGrid::resolve(width, windowHeight);
    return QVariantMap{{QStringLiteral("columns"), m.columns},
                       {QStringLiteral("tileWidth"), m.tileWidth},
                       {QStringLiteral("tileHeight"), m.tileHeight},
                       {QStringLiteral("captionHeight"), m.captionHeight}};
}

qreal ThemeViewModel::gutterOf(qreal width) const {
    return PosterGrid::gutterOf(width);
}

int ThemeViewModel::decodeWidthFor(qreal logicalWidth, qreal devicePixelRatio) const {
    return PosterGrid::decodeWidthFor(logicalWidth, devicePixelRatio);
}

int ThemeViewModel::shownInSection(int columns, int total) const {
    // Only the column count matters to this calculation, so the sizes are zero. With 6 columns and
    // 40 items the cap is 16 and the result 12; a column count of 0 returns the cap itself.
    return PosterGridMetrics{columns, 0, 0, 0}.shownInSection(total);
}

// An unknown or empty role falls through to neutral, and the match is case-sensitive.
QVariantMap ThemeViewModel::rolePalette(const QString& role) const {
    if (role == u"primary")
        return paletteMap(TVRolePalette::primary);
    if (role == u"destructive")
        return paletteMap(TVRolePalette::destructive);
    return paletteMap(TVRolePalette::neutral);
}

QVariantMap ThemeViewModel::primaryPaletteIn(const QColor& accent) const {
    // rgba() gives the ARGB word with the accent's own alpha, where rgb() would make it opaque.
    return paletteMap(TVRolePalette::primaryIn(accent.rgba()));
}

// Looks in data_ rather than in the control theme, which has no colours for item kinds.
QColor ThemeViewModel::fileKindColor(const QString& kind) const {
    return c(data_.fileKindColor(kind));
}

QColor ThemeViewModel::downloadColor(const QString& name, double opacity) const {
    const QRgb color = data_.downloadColor(name);
    // From 1.0 up the colour passes through with its own alpha; below that, the opacity replaces
    // the alpha instead of multiplying it. 0xFF3B82F6 at 0.2 becomes 0x333B82F6.
    return c(opacity >= 1.0 ? color : withOpacity(color, opacity));
}

QVariantMap ThemeViewModel::keyFill(const QString& style) const {
    const KeyFill fill = data_.keyFill(style);
    return QVariantMap{{QStringLiteral("rest"), c(fill.rest)}, {QStringLiteral("lit"), c(fill.lit)}};
}

// Text that does not parse raises no error: the fallback colour comes back, and QML cannot tell it
// from a stored one.
QColor ThemeViewModel::tagColor(const QString& text) const {
    return c(TagColors::hexToColor(text));
}

// The 15% replaces any alpha in the text, so "#80FF0000" and "#FF0000" give the same background.
QColor ThemeViewModel::tagBackgroundColor(const QString& text) const {
    return c(TagColors::getBackgroundColor(text));
}

} // namespace kestro
