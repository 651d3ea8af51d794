#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "presentation/widgets/focus_kit/focus_kit_controls.h"

namespace kestro {

// The behaviour of BaseGradientCard.qml, the focusable gradient card of the add-source grid
// and the home grid: a list row's select rules (a tap on the release of its own press, a
// long press after 600 ms when it has a handler), hover, and a sort mode in which it runs
// neither. The card draws its own border, so it has no TV effect of its own.
class BaseGradientCardItem : public FocusableListTileItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isInSortMode READ isInSortMode WRITE setInSortMode NOTIFY stateChanged)
    Q_PROPERTY(bool isSelected READ isSelected WRITE setSelected NOTIFY stateChanged)
    Q_PROPERTY(bool hovered READ hovered NOTIFY stateChanged)
    // Hovered, focused or selected.
    Q_PROPERTY(bool isActive READ isActive NOTIFY stateChanged)
public:
    explicit BaseGradientCardItem(QQuickItem* parent = nullptr);

    bool isInSortMode() const { return sortMode_; }
    void setInSortMode(bool sortMode);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool hovered() const { return hovered_; }
    bool isActive() const { return hovered_ || isFocused() || selected_; }

signals:
    void stateChanged();

protected:
    void applyEffect() override {}
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void pointerTap() override;
    bool pointerLongPress() override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;

private:
    bool sortMode_ = false;
    bool selected_ = false;
    bool hovered_ = false;
};

// The brand table and the card sizes for QML.
class SourceBrands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {key, label, logo (empty without one), icon, start, end} of a type key.
    Q_INVOKABLE QVariantMap brand(const QString& key) const;
    // The gradient card's content sizes in a window: {borderRadius, iconSize, titleFontSize,
    // subtitleFontSize, contentPadding, iconSpacing, activeBorderWidth}.
    Q_INVOKABLE QVariantMap cardSizes(qreal windowWidth, qreal windowHeight) const;
};

} // namespace kestro
