/*
 * Hosts one QML item at a time in an existing window, using an engine of its own. A type can be
 * preloaded in the background; setContent then builds the item, fits it to the window and retires
 * the one before it. The size handlers and the destructor work on whichever item is current,
 * through a guarded pointer that turns null if the item is destroyed elsewhere.
 */
#include "presentation/app_window.h"
#include "core/image_cache/kestro_image_provider.h"
#include "core/logging/debug_console.h"
#include "toolkit/state/engine_registry.h"

#include <QQmlComponent>
#include <QQmlContext>

namespace kestro {

AppWindow::AppWindow(QQuickWindow* window, QObject* parent)
    : QObject(parent), window_(window), engine_(std::make_unique<QQmlEngine>()) {
    engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Asynchronous loaders (the home grid's later cards) are made between the window's frames.
    engine_->setIncubationController(window_->incubationController());
    KestroImageProvider::install(*engine_);
    // A child item does not follow its parent's size by itself, so both dimensions are copied on
    // change; content_ is null until the first successful setContent.
    connect(window_, &QQuickWindow::widthChanged, this, [this] {
        if (content_) content_->setWidth(window_->width());
    });
    connect(window_, &QQuickWindow::heightChanged, this, [this] {
        if (content_) content_->setHeight(window_->height());
    });
}

AppWindow::~AppWindow() {
    // Runs before the members are destroyed, so the item goes while its engine still exists;
    // deleting null does nothing.
    delete content_.data();
}

void AppWindow::preloadContent(const QString& typeName) {
    // Only one preload is held: a second call drops the component of the first.
    preloaded_ = std::make_unique<QQmlComponent>(engine_.get(), moduleTypeUrl(typeName),
                                                 QQmlComponent::Asynchronous);
}

void AppWindow::setRegistry(ProviderContainer* registry) {
    setEngineRegistry(*engine_, registry);
}

QUrl AppWindow::moduleTypeUrl(const QString& typeName) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Kestro/%1.qml").arg(typeName));
}

QQuickItem* AppWindow::setContent(const QString& typeName, const QVariantMap& initialProperties) {
    // A synchronous component of a type still loading in the background finishes that load.
    QQmlComponent component(engine_.get(), moduleTypeUrl(typeName));
    // Released only now that the component above refers to the same type, so the background load
    // is not abandoned in between. A preload of another type stays held.
    if (preloaded_ && preloaded_->url() == component.url())
        preloaded_.reset();
    if (component.isError()) {
        debugConsole(QStringLiteral("[AppWindow] cannot load %1: %2").arg(typeName, component.errorString()));
        return nullptr;
    }
    QObject* created = component.createWithInitialProperties(initialProperties);
    auto* item = qobject_cast<QQuickItem*>(created);
    // Covers both a failed creation, where created is null, and an object that is not an item,
    // which must be deleted here. The window keeps its present content either way.
    if (!item) {
        debugConsole(QStringLiteral("[AppWindow] not a visual item: %1 %2").arg(typeName, component.errorString()));
        delete created;
        return nullptr;
    }
    QQuickItem* previous = content_;
    // This sets the visual parent only, not the QObject owner, which is why this class deletes its
    // items itself.
    item->setParentItem(window_->contentItem());
    item->setSize(window_->size());
    item->forceActiveFocus();
    content_ = item;
    // Deferred deletion lets the old item finish a handler that may have led to this call; it
    // still exists while contentChanged is emitted.
    if (previous) previous->deleteLater();
    emit contentChanged();
    return item;
}

} // namespace kestro
