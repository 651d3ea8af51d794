#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>

namespace kestro {

// What a viewer page does with a key-down its body receives: handled or not.
class ViewerKeyHandler {
public:
    virtual ~ViewerKeyHandler() = default;
    virtual bool handleViewerKey(int key) = 0;
};

// The body of a full-screen viewer and the focus stop behind it: it holds the focus from the
// first frame, hands the page the keys it gets itself, and routes the keys the top bar's
// buttons leave (back and down return to the body, up stays). The controls (top and bottom
// bar) hide 3 s after the last action, on the view timers; while the top bar has the focus
// they stay. A desktop has no system bars, so the immersive modes change nothing here.
class ViewerChrome : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsVisibleChanged)
    // The focus scope around the top bar's buttons.
    Q_PROPERTY(QQuickItem* topBar READ topBar WRITE setTopBar NOTIFY topBarChanged)
    // The page's model, a ViewerKeyHandler.
    Q_PROPERTY(QObject* keyHandler READ keyHandler WRITE setKeyHandler NOTIFY keyHandlerChanged)
    // Whether the controls start hiding once the page stands; a page that loads first asks
    // with showControls() when it has.
    Q_PROPERTY(bool autoHide READ autoHide WRITE setAutoHide NOTIFY autoHideChanged)
public:
    static constexpr std::chrono::milliseconds kAutoHide{3000};

    explicit ViewerChrome(QQuickItem* parent = nullptr);
    ~ViewerChrome() override;

    bool controlsVisible() const { return controlsVisible_; }
    QQuickItem* topBar() const { return topBar_; }
    void setTopBar(QQuickItem* topBar);
    QObject* keyHandler() const { return keyHandler_; }
    void setKeyHandler(QObject* handler);
    bool autoHide() const { return autoHide_; }
    void setAutoHide(bool autoHide);

    // Shows the controls and restarts the 3 s until they hide.
    Q_INVOKABLE void showControls();
    Q_INVOKABLE void hideControls();
    Q_INVOKABLE void toggleControls();
    // Takes the focus back from the top bar and shows the controls.
    Q_INVOKABLE void focusViewerBody();
    // On a TV device moves the focus to the top bar's first button and keeps the controls up;
    // false elsewhere or when the bar has no button.
    Q_INVOKABLE bool focusTopBarOnTV();

signals:
    void controlsVisibleChanged();
    void topBarChanged();
    void keyHandlerChanged();
    void autoHideChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Takes the focus once the first frame in a window is drawn.
    void focusWhenDrawn();
    void scheduleAutoHide();
    void setControlsVisible(bool visible);
    // A key from inside the top bar that its buttons left.
    bool handleTopBarKey(QKeyEvent* event);

    bool controlsVisible_ = true;
    bool autoHide_ = false;
    bool focusAsked_ = false;
    QPointer<QQuickItem> topBar_;
    QPointer<QObject> keyHandler_;
    std::shared_ptr<void> autoHideTimer_;
};

} // namespace kestro
