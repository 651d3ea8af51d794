#pragma once

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "presentation/widgets/focus_kit/tv_focus_ring.h"

namespace kestro {

// The glow behind a focused TV control, or its border in front: one painted layer each.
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

// A select key held on a control: stamped at the key-down the control saw, read at its key-up.
class SelectHold {
public:
    static constexpr std::chrono::milliseconds kLongPress{600};
    enum class Release { none, tap, longPress };

    void press();
    void cancel() { startedAt_.reset(); }
    // At the key-up: none when this control saw no press; a long press when it was held 600 ms
    // or longer and the control has a long-press action, else a tap.
    Release release(bool hasLongPress);

private:
    std::optional<std::chrono::microseconds> startedAt_;
};

// A pointer tap or long press on a control, without any of the key guards.
class PointerPress {
public:
    // The toolkit's pointer long-press time; a select key's hold is SelectHold::kLongPress.
    static constexpr std::chrono::milliseconds kLongPress{500};

    // `longPress` runs once the pointer was held long enough and answers whether it took the
    // hold; a hold nobody took stays a tap.
    void press(std::function<bool()> longPress);
    // True when the release ends a tap: inside the control, with no long press taken.
    bool release(bool inside);
    void cancel();

private:
    std::shared_ptr<void> timer_;
    bool tookLongPress_ = false;
};

// What the kit's controls share: a focus stop that takes the focus when first shown with
// `autofocus`, tells whether it has the focus and whether its focus look shows, and draws a
// border and a glow while that look shows.
class FocusKitControl : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool autofocus READ autofocus WRITE setAutofocus NOTIFY autofocusChanged)
    Q_PROPERTY(bool isFocused READ isFocused NOTIFY isFocusedChanged)
    // A TV device, as the control's window tells.
    Q_PROPERTY(bool isTV READ isTV NOTIFY isFocusedChanged)
    // Focused, and focus is shown: always on a TV, elsewhere while it is moved by keys.
    Q_PROPERTY(bool showsRing READ showsRing NOTIFY showsRingChanged)
    // The colour of the TV border and glow.
    Q_PROPERTY(QColor focusColor READ focusColor WRITE setFocusColor NOTIFY focusColorChanged)
public:
    explicit FocusKitControl(QQuickItem* parent = nullptr);

    bool autofocus() const { return autofocus_; }
    void setAutofocus(bool autofocus);
    bool isFocused() const { return focused_; }
    bool isTV() const;
    bool showsRing() const;
    QColor focusColor() const { return focusColor_; }
    void setFocusColor(const QColor& color);

signals:
    void autofocusChanged();
    void focusColorChanged();
    void isFocusedChanged();
    void showsRingChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    // Runs on every change of the active focus, before isFocusedChanged.
    virtual void handleFocusChange(bool hasFocus) = 0;
    // Whether the control may take the focus when first shown.
    virtual bool takesAutofocus() const { return autofocus_; }

    struct EffectLook {
        QColor color;
        qreal radius;
        qreal borderWidth;
        int durationMillis;
        qreal scale = 1; // the zoom while shown
    };
    // Fades the border and glow (and the zoom) in or out.
    void showFocusEffect(bool shown, const EffectLook& look);
    // Runs `work` once the window has drawn its next frame, when layout and scroll positions
    // have settled, unless the control is gone by then.
    void whenFrameDrawn(std::function<void()> work);
    // Brings the focus effect up to date with the focus, the highlight mode and the look.
    virtual void applyEffect() = 0;
    // Whether `child`, an item just added, is one of the control's own layers.
    static bool isOwnLayer(QQuickItem* child);

    // A pointer tap, and a pointer long press that answers whether the control took it.
    virtual void pointerTap() = 0;
    virtual bool pointerLongPress() { return false; }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    void animate(QObject* target, const QByteArray& property, qreal to, int millis);

    bool autofocus_ = false;
    bool focused_ = false;
    QColor focusColor_ = Qt::white;
    PointerPress pointer_;
    TVFocusEffectLayer* glow_ = nullptr;
    TVFocusEffectLayer* border_ = nullptr;
};

} // namespace kestro
