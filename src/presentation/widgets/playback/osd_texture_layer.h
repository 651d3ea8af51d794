#pragma once

#include <QCoroTask>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace kestro {

class ProviderContainer;

// The player's end of the OSD plane's texture route, above the video-plane view: the place of
// the texture OSD layer the provider publishes (never here, so it shows nothing), and, while it
// lives, the page's three registrations with the OSD plane. The handlers registered once read
// the current callbacks, so a later change reaches them. UI thread.
class OsdTextureLayer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    struct Callbacks {
        // Re-attaches the video output.
        std::function<QCoro::Task<>()> reattach;
        // Loads test danmaku and answers how many comments are loaded.
        std::function<int()> testDanmaku;
        // Shows or hides the statistics overlay.
        std::function<void(bool)> showStats;
    };

    // Listens to the texture OSD provider of `container`, or, without one, of the registry of
    // the engine that makes it.
    explicit OsdTextureLayer(QQuickItem* parent = nullptr, ProviderContainer* container = nullptr);
    ~OsdTextureLayer() override;

    void classBegin() override;

    void setCallbacks(Callbacks callbacks);
    // Builds since creation; each shows nothing and clears the live flag.
    int builds() const { return builds_; }
    bool live() const { return live_; }

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void follow(ProviderContainer& container);
    void sync();
    void rebuild(bool kickPending);
    // Asked for on a resume and on a change of the window's metrics.
    void requestKick();
    QCoro::Task<> kickAfterFrame();
    void watchWindow(QQuickWindow* window);

    Callbacks callbacks_;
    std::function<void()> unregisterReattach_;
    std::function<void()> unregisterDanmaku_;
    std::function<void()> unregisterStats_;
    bool following_ = false;
    bool live_ = false;
    bool kickPending_ = false;
    bool frameCallbackScheduled_ = false;
    int builds_ = 0;
    QList<QMetaObject::Connection> observers_;
    QList<QMetaObject::Connection> windowObservers_;
};

} // namespace kestro
