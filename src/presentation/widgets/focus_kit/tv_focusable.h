#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>

#include "presentation/widgets/focus_kit/tv_focus_ring.h"

class QPropertyAnimation;

namespace kestro {

class TVFocusManager;

// The glow behind a focused TV wrapper, or its border in front: one painted layer each.
class TVFocusEffectLayer : public BoxLayer {
    Q_OBJECT
public:
    enum class Kind { glow, border };
    TVFocusEffectLayer(Kind kind, QQuickItem* box);
    void setLook(QColor color, qreal radius, qreal borderWidth);
    void paint(QPainter* painter) override;

private:
    Kind kind_;
    QColor color_ = Qt::white;
    qreal radius_ = 12;
    qreal borderWidth_ = 3;
};

// The one wrapper that makes a card, tile, chip or button work by remote and keyboard as well
// as by pointer: `TVFocusable { onSelect: …; onLongPress: …; Card {} }`. It is the focus stop
// (unless `canRequestFocus` is false), activates on the release of a select key whose press it
// saw itself, ignores a press within 400 ms after it took the focus or within the focus
// manager's navigation cooldown, scrolls itself into view when it gains the focus and, on TV
// devices, zooms and draws a border and a glow while focused.
class TVFocusable : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool autofocus READ autofocus WRITE setAutofocus NOTIFY autofocusChanged)
    Q_PROPERTY(bool enableFocusEffect READ enableFocusEffect WRITE setEnableFocusEffect NOTIFY lookChanged)
    Q_PROPERTY(qreal focusScale READ focusScale WRITE setFocusScale NOTIFY lookChanged)
    Q_PROPERTY(qreal borderRadius READ borderRadius WRITE setBorderRadius NOTIFY lookChanged)
    Q_PROPERTY(QColor focusColor READ focusColor WRITE setFocusColor NOTIFY lookChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY lookChanged)
    Q_PROPERTY(int animationDuration READ animationDuration WRITE setAnimationDuration NOTIFY lookChanged)
    Q_PROPERTY(bool canRequestFocus READ canRequestFocus WRITE setCanRequestFocus NOTIFY canRequestFocusChanged)
    // Whether the wrapper has the focus now.
    Q_PROPERTY(bool isFocused READ isFocused NOTIFY isFocusedChanged)
    // Whether the TV focus effect is drawn: `enableFocusEffect` on a TV device.
    Q_PROPERTY(bool showsFocusEffect READ showsFocusEffect NOTIFY isFocusedChanged)
public:
    static constexpr std::chrono::milliseconds kAfterFocusGuard{400};
    static constexpr std::chrono::milliseconds kLongPress{600};
    // The toolkit's pointer long-press time; a select key's hold is kLongPress.
    static constexpr std::chrono::milliseconds kPointerLongPress{500};

    explicit TVFocusable(QQuickItem* parent = nullptr);
    ~TVFocusable() override;

    bool autofocus() const { return autofocus_; }
    void setAutofocus(bool autofocus);
    bool enableFocusEffect() const { return enableFocusEffect_; }
    void setEnableFocusEffect(bool enable);
    qreal focusScale() const { return focusScale_; }
    void setFocusScale(qreal scale);
    qreal borderRadius() const { return borderRadius_; }
    void setBorderRadius(qreal radius);
    QColor focusColor() const { return focusColor_; }
    void setFocusColor(const QColor& color);
    qreal borderWidth() const { return borderWidth_; }
    void setBorderWidth(qreal width);
    int animationDuration() const { return animationDuration_; }
    void setAnimationDuration(int millis);
    bool canRequestFocus() const { return canRequestFocus_; }
    void setCanRequestFocus(bool can);
    bool isFocused() const { return focused_; }
    bool showsFocusEffect() const;

signals:
    // A pointer tap or a short select press.
    void select();
    // A pointer long press or a select press held 600 ms or longer. A wrapper nobody connected
    // this to runs select() for a long select press instead.
    void longPress();
    // After the wrapper's own handling of a focus change.
    void focusChange(bool hasFocus);
    void autofocusChanged();
    void lookChanged();
    void canRequestFocusChanged();
    void isFocusedChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    void handleFocusChange(bool hasFocus);
    void applyEffect();
    void animate(QObject* target, const QByteArray& property, qreal to);
    bool hasLongPress() const;
    // The registry's focus manager when it exists; `create` makes it when it does not.
    TVFocusManager* focusManager(bool create) const;

    bool autofocus_ = false;
    bool enableFocusEffect_ = true;
    qreal focusScale_ = 1.05;
    qreal borderRadius_ = 12;
    QColor focusColor_ = Qt::white;
    qreal borderWidth_ = 3;
    int animationDuration_ = 200;
    bool canRequestFocus_ = true;

    bool focused_ = false;
    std::optional<std::chrono::microseconds> pressStartedAt_;
    std::optional<std::chrono::microseconds> focusedAt_;
    QPointer<QQuickItem> content_;
    TVFocusEffectLayer* glow_ = nullptr;
    TVFocusEffectLayer* border_ = nullptr;
    QMetaObject::Connection scrollAfterFrame_;
    std::shared_ptr<void> pointerLongPress_;
    bool pointerLongPressFired_ = false;
};

} // namespace kestro
