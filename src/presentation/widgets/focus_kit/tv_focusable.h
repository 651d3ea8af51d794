#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <chrono>

#include "presentation/widgets/focus_kit/focus_kit_control.h"

namespace kestro {

class TVFocusManager;

// The one wrapper that makes a card, tile, chip or button work by remote and keyboard as well
// as by pointer: `TVFocusable { onSelect: …; onLongPress: …; Card {} }`. It is the focus stop
// (unless `canRequestFocus` is false), activates on the release of a select key whose press it
// saw itself, ignores a press within 400 ms after it took the focus or within the focus
// manager's navigation cooldown, scrolls itself into view when it gains the focus and, while
// its focus shows (`showsRing`), zooms and draws a border and a glow.
class TVFocusable : public FocusKitControl {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enableFocusEffect READ enableFocusEffect WRITE setEnableFocusEffect NOTIFY lookChanged)
    Q_PROPERTY(qreal focusScale READ focusScale WRITE setFocusScale NOTIFY lookChanged)
    Q_PROPERTY(qreal borderRadius READ borderRadius WRITE setBorderRadius NOTIFY lookChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY lookChanged)
    Q_PROPERTY(int animationDuration READ animationDuration WRITE setAnimationDuration NOTIFY lookChanged)
    Q_PROPERTY(bool canRequestFocus READ canRequestFocus WRITE setCanRequestFocus NOTIFY canRequestFocusChanged)
    // Acts on the key-down of a select key instead of its release, without the guards (a play
    // queue row): the repeats and the release that follow are taken and do nothing.
    Q_PROPERTY(bool selectOnPress READ selectOnPress WRITE setSelectOnPress NOTIFY selectOnPressChanged)
    // Whether gaining the focus scrolls the wrapper into view; off where its list places its
    // rows itself before the focus moves (a play queue row).
    Q_PROPERTY(bool scrollsIntoView READ scrollsIntoView WRITE setScrollsIntoView NOTIFY
                   scrollsIntoViewChanged)
public:
    static constexpr std::chrono::milliseconds kAfterFocusGuard{400};

    explicit TVFocusable(QQuickItem* parent = nullptr);
    ~TVFocusable() override;

    bool enableFocusEffect() const { return enableFocusEffect_; }
    void setEnableFocusEffect(bool enable);
    qreal focusScale() const { return focusScale_; }
    void setFocusScale(qreal scale);
    qreal borderRadius() const { return borderRadius_; }
    void setBorderRadius(qreal radius);
    qreal borderWidth() const { return borderWidth_; }
    void setBorderWidth(qreal width);
    int animationDuration() const { return animationDuration_; }
    void setAnimationDuration(int millis);
    bool canRequestFocus() const { return canRequestFocus_; }
    void setCanRequestFocus(bool can);
    bool selectOnPress() const { return selectOnPress_; }
    void setSelectOnPress(bool onPress);
    bool scrollsIntoView() const { return scrollsIntoView_; }
    void setScrollsIntoView(bool scrolls);

signals:
    // A pointer tap or a short select press.
    void select();
    // A pointer long press or a select press held 600 ms or longer. A wrapper nobody connected
    // this to runs select() for a long select press instead.
    void longPress();
    // After the wrapper's own handling of a focus change.
    void focusChange(bool hasFocus);
    void lookChanged();
    void canRequestFocusChanged();
    void selectOnPressChanged();
    void scrollsIntoViewChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void handleFocusChange(bool hasFocus) override;
    bool takesAutofocus() const override { return autofocus() && canRequestFocus_; }
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void pointerTap() override;
    bool pointerLongPress() override;

private:
    void applyEffect() override;
    bool hasLongPress() const;
    // The registry's focus manager when it exists; `create` makes it when it does not.
    TVFocusManager* focusManager(bool create) const;
    void changeLook();

    bool enableFocusEffect_ = true;
    qreal focusScale_ = 1.05;
    qreal borderRadius_ = 12;
    qreal borderWidth_ = 3;
    int animationDuration_ = 200;
    bool canRequestFocus_ = true;
    bool selectOnPress_ = false;
    bool scrollsIntoView_ = true;

    SelectHold hold_;
    std::optional<std::chrono::microseconds> focusedAt_;
    QPointer<QQuickItem> content_;
};

} // namespace kestro
