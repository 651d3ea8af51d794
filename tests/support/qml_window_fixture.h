#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <memory>

class QQmlComponent;

namespace kestro::test {

// A real QQuickWindow (xcb under Xvfb, or offscreen where a test checks focus) with its own
// QQmlEngine. A loaded component's root item fills the window; show() waits until the window is
// exposed and has drawn, and grab() reads back what is on screen for pixel checks. Load failures
// fail the running test.
// The first item named `objectName` at or below `root` in the visual tree. Unlike findChild, it
// finds the items that a Repeater or a view made, which are no QObject children of the scene.
QQuickItem* findVisualItem(QQuickItem* root, const QString& objectName);

class QmlWindowFixture {
public:
    explicit QmlWindowFixture(QSize size = QSize(800, 600));
    ~QmlWindowFixture();
    QmlWindowFixture(const QmlWindowFixture&) = delete;
    QmlWindowFixture& operator=(const QmlWindowFixture&) = delete;

    QQuickWindow& window() { return *window_; }
    QQmlEngine& engine() { return *engine_; }
    QQuickItem* root() const { return root_; }

    QQuickItem* load(const QUrl& url, const QVariantMap& initialProperties = {});
    // A type of the module "Kestro", such as "StorageFailurePage". Defined with the tests' app
    // support (kestro_module_types.cpp), since the module lives in the presentation layer.
    QQuickItem* loadType(const QString& typeName, const QVariantMap& initialProperties = {});
    // QML source text, for items that need no file of their own.
    QQuickItem* loadSource(const QByteArray& qml, const QVariantMap& initialProperties = {});
    // The errors of the last failed load.
    QString errors() const { return errors_; }

    // Shows the window and waits until it is exposed and a frame has been swapped.
    bool show(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Asks for a new frame and waits until it has been swapped.
    bool waitForFrame(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    int framesSwapped() const { return frames_; }
    // The window's current content, rendered and read back.
    QImage grab();

private:
    QQuickItem* create(QQmlComponent& component, const QVariantMap& initialProperties);

    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    QPointer<QQuickItem> root_;
    QString errors_;
    int frames_ = 0;
};

} // namespace kestro::test
