/*
 * Gives QML one singleton, Theme, from which it reads colours, sizes, control styles and layout
 * rules. The inline getters read two stored members: data_ for the single tokens and theme_ for
 * the scaffold colour. Apart from keyboardHighlight, the properties are CONSTANT, so bindings do
 * not watch them and both members must hold their final values before QML first reads them. Rules
 * that depend on a width, a role or a name are invokable methods instead; a binding calls them
 * again only when a property it reads for the arguments changes.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "presentation/theme/app_theme_data.h"

namespace kestro {

// The theme as QML binds to it: the app theme's tokens, the control theme's sections (maps
// with colours, sizes and, for text styles, a ready `font`), and the layout rules.
class ThemeViewModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON

    Q_PROPERTY(bool dark READ dark CONSTANT)
    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor secondary READ secondary CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor surfaceRaised READ surfaceRaised CONSTANT)
    Q_PROPERTY(QColor textPrimary READ textPrimary CONSTANT)
    Q_PROPERTY(QColor textSecondary READ textSecondary CONSTANT)
    Q_PROPERTY(QColor textTertiary READ textTertiary CONSTANT)
    Q_PROPERTY(QColor success READ success CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor transparent READ transparent CONSTANT)
    Q_PROPERTY(QColor divider READ divider CONSTANT)
    Q_PROPERTY(QColor cardColor READ cardColor CONSTANT)
    Q_PROPERTY(qreal emphasisOpacity READ emphasisOpacity CONSTANT)
    Q_PROPERTY(qreal radiusLarge READ radiusLarge CONSTANT)
    Q_PROPERTY(QColor accentGold READ accentGold CONSTANT)
    Q_PROPERTY(QColor white92 READ white92 CONSTANT)
    Q_PROPERTY(QColor white6 READ white6 CONSTANT)
    Q_PROPERTY(QColor white8 READ white8 CONSTANT)
    Q_PROPERTY(QColor black72 READ black72 CONSTANT)
    Q_PROPERTY(QColor white45 READ white45 CONSTANT)
    Q_PROPERTY(QColor white READ white CONSTANT)
    Q_PROPERTY(QColor black READ black CONSTANT)
    Q_PROPERTY(QColor textStrong READ textStrong CONSTANT)
    Q_PROPERTY(QColor textBody READ textBody CONSTANT)
    Q_PROPERTY(QColor textMuted READ textMuted CONSTANT)
    Q_PROPERTY(QColor iconInactive READ iconInactive CONSTANT)
    Q_PROPERTY(QColor errorSoft READ errorSoft CONSTANT)
    Q_PROPERTY(QColor statusPositive READ statusPositive CONSTANT)
    Q_PROPERTY(QColor watchedMark READ watchedMark CONSTANT)
    Q_PROPERTY(QColor favorite READ favorite CONSTANT)
    Q_PROPERTY(QColor favoritesEmptyAccent READ favoritesEmptyAccent CONSTANT)
    Q_PROPERTY(QColor tagClearAction READ tagClearAction CONSTANT)
    Q_PROPERTY(QColor modalBarrier READ modalBarrier CONSTANT)
    Q_PROPERTY(QColor primaryGradientEnd READ primaryGradientEnd CONSTANT)
    Q_PROPERTY(QColor accentEmby READ accentEmby CONSTANT)
    Q_PROPERTY(QColor accentJellyfin READ accentJellyfin CONSTANT)
    Q_PROPERTY(QColor accentWebDav READ accentWebDav CONSTANT)
    Q_PROPERTY(QColor accentM3u8 READ accentM3u8 CONSTANT)
    Q_PROPERTY(QColor accentLocal READ accentLocal CONSTANT)
    Q_PROPERTY(QColor formCardBackground READ formCardBackground CONSTANT)
    Q_PROPERTY(QColor focusRingGap READ focusRingGap CONSTANT)
    Q_PROPERTY(QColor credentialWarning READ credentialWarning CONSTANT)
    Q_PROPERTY(QColor credentialBannerFill READ credentialBannerFill CONSTANT)
    Q_PROPERTY(QColor credentialCardBackground READ credentialCardBackground CONSTANT)
    Q_PROPERTY(QColor folderPickerIcon READ folderPickerIcon CONSTANT)
    Q_PROPERTY(QColor playerSheetBackground READ playerSheetBackground CONSTANT)
    Q_PROPERTY(QColor playerQueueSheetBackground READ playerQueueSheetBackground CONSTANT)
    Q_PROPERTY(QColor playerAccent READ playerAccent CONSTANT)
    Q_PROPERTY(QColor playerWarning READ playerWarning CONSTANT)
    Q_PROPERTY(QColor playerError READ playerError CONSTANT)
    Q_PROPERTY(QColor playerLiked READ playerLiked CONSTANT)
    Q_PROPERTY(QColor liveLineDropped READ liveLineDropped CONSTANT)
    Q_PROPERTY(QColor keyOnMark READ keyOnMark CONSTANT)
    Q_PROPERTY(QColor routeErrorBackground READ routeErrorBackground CONSTANT)
    Q_PROPERTY(QColor routeErrorBadge READ routeErrorBadge CONSTANT)

    Q_PROPERTY(QVariantMap colorScheme READ colorScheme CONSTANT)
    Q_PROPERTY(QColor scaffoldBackground READ scaffoldBackground CONSTANT)
    Q_PROPERTY(QVariantMap appBarTheme READ appBarTheme CONSTANT)
    Q_PROPERTY(QVariantMap cardTheme READ cardTheme CONSTANT)
    Q_PROPERTY(QVariantMap iconTheme READ iconTheme CONSTANT)
    Q_PROPERTY(QVariantMap textTheme READ textTheme CONSTANT)
    Q_PROPERTY(QVariantMap elevatedButtonTheme READ elevatedButtonTheme CONSTANT)
    Q_PROPERTY(QVariantMap textButtonTheme READ textButtonTheme CONSTANT)
    Q_PROPERTY(QVariantMap inputDecorationTheme READ inputDecorationTheme CONSTANT)
    Q_PROPERTY(QVariantMap bottomNavigationBarTheme READ bottomNavigationBarTheme CONSTANT)
    Q_PROPERTY(QVariantMap floatingActionButtonTheme READ floatingActionButtonTheme CONSTANT)
    Q_PROPERTY(QVariantMap snackBarTheme READ snackBarTheme CONSTANT)
    Q_PROPERTY(QVariantMap progressIndicatorTheme READ progressIndicatorTheme CONSTANT)
    Q_PROPERTY(QVariantMap sliderTheme READ sliderTheme CONSTANT)
    Q_PROPERTY(QVariantMap switchTheme READ switchTheme CONSTANT)
    Q_PROPERTY(QVariantMap checkboxTheme READ checkboxTheme CONSTANT)
    Q_PROPERTY(QVariantMap dialogTheme READ dialogTheme CONSTANT)
    Q_PROPERTY(QVariantMap bottomSheetTheme READ bottomSheetTheme CONSTANT)
    Q_PROPERTY(QVariantMap listTileTheme READ listTileTheme CONSTANT)

    Q_PROPERTY(qreal posterGridSpacing READ posterGridSpacing CONSTANT)
    Q_PROPERTY(qreal tvLayoutMinWidth READ tvLayoutMinWidth CONSTANT)
    // True while focus is moved by keys; with a view's TV flag it decides the focus ring:
    // `focused && (isTV || Theme.keyboardHighlight)`.
    Q_PROPERTY(bool keyboardHighlight READ keyboardHighlight NOTIFY keyboardHighlightChanged)

public:
    // Callable without arguments, which lets the QML engine create the singleton itself on first
    // use and own it. There is no static create function, so a required parameter here would leave
    // the engine unable to build it.
    explicit ThemeViewModel(QObject* parent = nullptr);

    // A brightness other than Brightness::dark reads as not dark. Since the property is CONSTANT,
    // a later change of the stored brightness would not reach bindings that have already been
    // evaluated.
    bool dark() const { return data_.brightness == Brightness::dark; }
    // Each colour getter converts the stored value anew on each call. A new token needs both a
    // getter and a Q_PROPERTY that names it: the getters are not Q_INVOKABLE, so QML cannot see
    // one that has no property.
    QColor primary() const { return toQColor(data_.primary); }
    QColor secondary() const { return toQColor(data_.secondary); }
    QColor background() const { return toQColor(data_.background); }
    QColor surface() const { return toQColor(data_.surface); }
    QColor surfaceRaised() const { return toQColor(data_.surfaceRaised); }
    QColor textPrimary() const { return toQColor(data_.textPrimary); }
    QColor textSecondary() const { return toQColor(data_.textSecondary); }
    QColor textTertiary() const { return toQColor(data_.textTertiary); }
    QColor success() const { return toQColor(data_.success); }
    QColor warning() const { return toQColor(data_.warning); }
    QColor error() const { return toQColor(data_.error); }
    // Comes from the stored data like the other tokens, so it is whatever the app theme holds
    // under that name and not Qt's built-in colour.
    QColor transparent() const { return toQColor(data_.transparent); }
    QColor divider() const { return toQColor(data_.divider); }
    QColor cardColor() const { return toQColor(data_.cardColor); }
    // Passed on as a plain number, without a range check. An Item's opacity runs from 0 to 1 in
    // QML, so the stored value has to lie in that range to be usable there.
    qreal emphasisOpacity() const { return data_.emphasisOpacity; }
    qreal radiusLarge() const { return data_.radiusLarge; }
    QColor accentGold() const { return toQColor(data_.accentGold); }
    // The number is only part of the name: the getter applies no opacity of its own, so any alpha
    // must come with the stored colour. The same holds for the other numbered tokens below.
    QColor white92() const { return toQColor(data_.white92); }
    QColor white6() const { return toQColor(data_.white6); }
    QColor white8() const { return toQColor(data_.white8); }
    QColor black72() const { return toQColor(data_.black72); }
    QColor white45() const { return toQColor(data_.white45); }
    QColor white() const { return toQColor(data_.white); }
    QColor black() const { return toQColor(data_.black); }
    QColor textStrong() const { return toQColor(data_.textStrong); }
    QColor textBody() const { return toQColor(data_.textBody); }
    QColor textMuted() const { return toQColor(data_.textMuted); }
    QColor iconInactive() const { return toQColor(data_.iconInactive); }
    QColor errorSoft() const { return toQColor(data_.errorSoft); }
    QColor statusPositive() const { return toQColor(data_.statusPositive); }
    QColor watchedMark() const { return toQColor(data_.watchedMark); }
    // A colour, not a flag: whether an item is a favourite has to come from the item's own data.
    // watchedMark and playerLiked are colours in the same way.
    QColor favorite() const { return toQColor(data_.favorite); }
    QColor favoritesEmptyAccent() const { return toQColor(data_.favoritesEmptyAccent); }
    QColor tagClearAction() const { return toQColor(data_.tagClearAction); }
    QColor modalBarrier() const { return toQColor(data_.modalBarrier); }
    QColor primaryGradientEnd() const { return toQColor(data_.primaryGradientEnd); }
    // The accents have one property each and no lookup by name, unlike fileKindColor and
    // downloadColor. QML chooses the property itself, so a further accent needs a new property and
    // a new branch where it is chosen.
    QColor accentEmby() const { return toQColor(data_.accentEmby); }
    QColor accentJellyfin() const { return toQColor(data_.accentJellyfin); }
    QColor accentWebDav() const { return toQColor(data_.accentWebDav); }
    QColor accentM3u8() const { return toQColor(data_.accentM3u8); }
    QColor accentLocal() const { return toQColor(data_.accentLocal); }
    QColor formCardBackground() const { return toQColor(data_.formCardBackground); }
    // A colour, although the name reads like a distance; binding it to a width or margin would
    // fail.
    QColor focusRingGap() const { return toQColor(data_.focusRingGap); }
    QColor credentialWarning() const { return toQColor(data_.credentialWarning); }
    QColor credentialBannerFill() const { return toQColor(data_.credentialBannerFill); }
    QColor credentialCardBackground() const { return toQColor(data_.credentialCardBackground); }
    QColor folderPickerIcon() const { return toQColor(data_.folderPickerIcon); }
    QColor playerSheetBackground() const { return toQColor(data_.playerSheetBackground); }
    QColor playerQueueSheetBackground() const { return toQColor(data_.playerQueueSheetBackground); }
    QColor playerAccent() const { return toQColor(data_.playerAccent); }
    QColor playerWarning() const { return toQColor(data_.playerWarning); }
    QColor playerError() const { return toQColor(data_.playerError); }
    QColor playerLiked() const { return toQColor(data_.playerLiked); }
    QColor liveLineDropped() const { return toQColor(data_.liveLineDropped); }
    QColor keyOnMark() const { return toQColor(data_.keyOnMark); }
    QColor routeErrorBackground() const { return toQColor(data_.routeErrorBackground); }
    QColor routeErrorBadge() const { return toQColor(data_.routeErrorBadge); }

    // This map and the ones below are returned by value, so QML works on a copy and writing to an
    // entry does not change the theme. A misspelt key reads as undefined instead of failing at the
    // lookup. Each read builds and converts the whole map, so code that needs several entries does
    // better to keep the map in a property of its own.
    QVariantMap colorScheme() const;
    // The one control theme value here that is a plain colour and not a map. It is read from
    // theme_, while background is read from data_, so the two are separate values and changing one
    // does not change the other.
    QColor scaffoldBackground() const { return toQColor(theme_.scaffoldBackground); }
    QVariantMap appBarTheme() const;
    QVariantMap cardTheme() const;
    QVariantMap iconTheme() const;
    QVariantMap textTheme() const;
    QVariantMap elevatedButtonTheme() const;
    QVariantMap textButtonTheme() const;
    QVariantMap inputDecorationTheme() const;
    QVariantMap bottomNavigationBarTheme() const;
    QVariantMap floatingActionButtonTheme() const;
    QVariantMap snackBarTheme() const;
    QVariantMap progressIndicatorTheme() const;
    QVariantMap sliderTheme() const;
    QVariantMap switchTheme() const;
    QVariantMap checkboxTheme() const;
    QVariantMap dialogTheme() const;
    QVariantMap bottomSheetTheme() const;
    QVariantMap listTileTheme() const;

    // The map from posterGrid has no entry for the gap between tiles, so a grid that lays out
    // those tiles takes it from here.
    qreal posterGridSpacing() const;
    // Only the width half of the TV rule. isTVLayout also accepts a TV device, so comparing a
    // width with this value by hand would miss a TV whose window is narrower.
    qreal tvLayoutMinWidth() const;
    // No member of this class holds the flag, so it has to be fetched from elsewhere. Whenever
    // that source changes, keyboardHighlightChanged must be emitted, or focus rings keep their old
    // state.
    bool keyboardHighlight() const;

    // A TV device, or a window at least 1200 wide. Pass the window's size.
    Q_INVOKABLE bool isTVLayout(qreal windowWidth, qreal windowHeight) const;

    // {columns, tileWidth, tileHeight, captionHeight} for an inner width in a window.
    Q_INVOKABLE QVariantMap posterGrid(qreal width, qreal windowHeight) const;
    // A binding such as Theme.gutterOf(root.width) follows a resize because it reads root.width. A
    // width copied into a script variable beforehand would not be tracked.
    Q_INVOKABLE qreal gutterOf(qreal width) const;
    // The pixel ratio is an argument, so a binding that reads it from the screen is evaluated
    // again when the window moves to a screen with another ratio. The int result fits the width of
    // an Image's sourceSize, which is integral.
    Q_INVOKABLE int decodeWidthFor(qreal logicalWidth, qreal devicePixelRatio) const;
    // The column count is also an entry of posterGrid's map, so a section can ask for its grid
    // first and pass that count on together with its number of items.
    Q_INVOKABLE int shownInSection(int columns, int total) const;

    // {rest, hover, focus, label} of "neutral", "primary" or "destructive".
    Q_INVOKABLE QVariantMap rolePalette(const QString& role) const;
    // For an accent known only at run time; the fixed palettes come by name from rolePalette.
    Q_INVOKABLE QVariantMap primaryPaletteIn(const QColor& accent) const;

    // The icon colour of a browser item kind; the primary for a kind without its own.
    Q_INVOKABLE QColor fileKindColor(const QString& kind) const;
    // A downloads status colour by name (AppThemeData::downloadColor), at an opacity.
    Q_INVOKABLE QColor downloadColor(const QString& name, double opacity = 1.0) const;
    // {rest, lit} fills of a TV keyboard key style.
    Q_INVOKABLE QVariantMap keyFill(const QString& style) const;

    Q_INVOKABLE QColor tagColor(const QString& text) const;
    // A tag takes this and tagColor in two separate calls. Give both the same string, or the two
    // colours may belong to different tags.
    Q_INVOKABLE QColor tagBackgroundColor(const QString& text) const;

signals:
    // Carries no value: bindings react by reading keyboardHighlight again, so the new state must
    // be in place before this is emitted.
    void keyboardHighlightChanged();

private:
    // Held by value, so the getters need no null check. Replacing it after QML has read a token
    // would leave existing bindings on the old colours, as no signal announces the change.
    AppThemeData data_;
    // Declared after data_ and therefore initialised after it. Keep this order if the
    // constructor's initialiser for it uses data_.
    ThemeData theme_;
};

} // namespace kestro
