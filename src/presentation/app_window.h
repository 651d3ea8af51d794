#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QVariantMap>
#include <memory>

class QQmlComponent;

namespace kestro {

class ProviderContainer;

// App's hold on the host's one window: the QML engine and the item that fills the window.
// The storage-failure page and the root view take turns as that item; the window itself is
// never closed, since closing the only window ends the app.
class AppWindow : public QObject {
    Q_OBJECT
public:
    explicit AppWindow(QQuickWindow* window, QObject* parent = nullptr);
    ~AppWindow() override;

    QQuickWindow* window() const { return window_; }
    QQmlEngine& engine() { return *engine_; }
    // The registry of every view the engine makes from now on (nullptr while there is none).
    void setRegistry(ProviderContainer* registry);

    // Replaces the window's content with a new instance of a type of the module "Kestro"
    // (such as "StorageFailurePage"). Answers the new item, or nullptr with the QML errors
    // logged when it cannot be created.
    QQuickItem* setContent(const QString& typeName, const QVariantMap& initialProperties = {});

    // Starts loading a type of the module "Kestro" on the engine's loader thread, while the
    // caller goes on with other work. A later setContent of that type waits only for what is
    // left of the load; its errors are the ones setContent reports.
    void preloadContent(const QString& typeName);

    // Where a type of the module "Kestro" lives (Qt 6.4 has no loading by module name).
    static QUrl moduleTypeUrl(const QString& typeName);
    QQuickItem* content() const { return content_; }

signals:
    void contentChanged();

private:
    QPointer<QQuickWindow> window_;
    std::unique_ptr<QQmlEngine> engine_;
    QPointer<QQuickItem> content_;
    // The load preloadContent started, held until setContent takes its type; declared after
    // the engine, so that it goes first.
    std::unique_ptr<QQmlComponent> preloaded_;
};

} // namespace kestro
