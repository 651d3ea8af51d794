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
    explicit ThemeViewModel(QObject* parent = nullptr);

    bool dark() const { return data_.brightness == Brightness::dark; }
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
    QColor transparent() const { return toQColor(data_.transparent); }
    QColor divider() const { return toQColor(data_.divider); }
    QColor cardColor() const { return toQColor(data_.cardColor); }
    qreal emphasisOpacity() const { return data_.emphasisOpacity; }
    qreal radiusLarge() const { return data_.radiusLarge; }
    QColor accentGold() const { return toQColor(data_.accentGold); }
    QColor white92() const { return toQColor(data_.white92); }
    QColor white6() const { return toQColor(data_.white6); }
    QColor white8() const { return toQColor(data_.white8); }
    QColor black72() const { return toQColor(data_.black72); }
    QColor white45() const { return toQColor(data_.white45); }
    QColor white() const { return toQColor(data_.white); }
    QColor black() const { return toQColor(data_.black); }

    QVariantMap colorScheme() const;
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

    qreal posterGridSpacing() const;
    qreal tvLayoutMinWidth() const;
    bool keyboardHighlight() const;

    // A TV device, or a window at least 1200 wide. Pass the window's size.
    Q_INVOKABLE bool isTVLayout(qreal windowWidth, qreal windowHeight) const;

    // {columns, tileWidth, tileHeight, captionHeight} for an inner width in a window.
    Q_INVOKABLE QVariantMap posterGrid(qreal width, qreal windowHeight) const;
    Q_INVOKABLE qreal gutterOf(qreal width) const;
    Q_INVOKABLE int decodeWidthFor(qreal logicalWidth, qreal devicePixelRatio) const;
    Q_INVOKABLE int shownInSection(int columns, int total) const;

    // {rest, hover, focus, label} of "neutral", "primary" or "destructive".
    Q_INVOKABLE QVariantMap rolePalette(const QString& role) const;
    Q_INVOKABLE QVariantMap primaryPaletteIn(const QColor& accent) const;

    Q_INVOKABLE QColor tagColor(const QString& text) const;
    Q_INVOKABLE QColor tagBackgroundColor(const QString& text) const;

signals:
    void keyboardHighlightChanged();

private:
    AppThemeData data_;
    ThemeData theme_;
};

} // namespace kestro
