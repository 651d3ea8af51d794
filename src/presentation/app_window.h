#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QVariantMap>
#include <memory>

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

    // Where a type of the module "Kestro" lives (Qt 6.4 has no loading by module name).
    static QUrl moduleTypeUrl(const QString& typeName);
    QQuickItem* content() const { return content_; }

signals:
    void contentChanged();

private:
    QPointer<QQuickWindow> window_;
    std::unique_ptr<QQmlEngine> engine_;
    QPointer<QQuickItem> content_;
};

} // namespace kestro
