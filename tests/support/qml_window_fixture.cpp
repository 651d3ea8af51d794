/*
 * Hosts one QML root item at a time in a real window. load() and loadSource() each prepare a
 * component and hand it to create(), which makes the item, swaps it in for the previous root and
 * sizes it to the window. A frame counter raised by frameSwapped serves the waits: show() and
 * waitForFrame() note its value, then turn the event loop until it has grown.
 */
#include "support/qml_window_fixture.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <gtest/gtest.h>

#include "support/run_task.h"

namespace kestro::test {

QQuickItem* findVisualItem(QQuickItem* root, const QString& objectName) {
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findVisualItem(child, objectName))
            return found;
    }
    return nullptr;
}

QmlWindowFixture::QmlWindowFixture(QSize size)
    : engine_(std::make_unique<QQmlEngine>()), window_(std::make_unique<QQuickWindow>()) {
    engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // As AppWindow does: asynchronous loaders are made between the window's frames.
    engine_->setIncubationController(window_->incubationController());
    window_->resize(size);
    window_->setTitle(QStringLiteral("Kestro test window"));
    QObject::connect(window_.get(), &QQuickWindow::frameSwapped, window_.get(),
                     [this] { ++frames_; });
    // create() sizes an item once; this keeps it filling the window afterwards. root_ is a
    // QPointer, so a resize with no item loaded, or after the item was deleted, does nothing.
    auto follow = [this] {
        if (root_)
            root_->setSize(window_->size());
    };
    QObject::connect(window_.get(), &QQuickWindow::widthChanged, window_.get(), follow);
    QObject::connect(window_.get(), &QQuickWindow::heightChanged, window_.get(), follow);
}

QmlWindowFixture::~QmlWindowFixture() {
    // The item goes before the window whose content item is its visual parent.
    delete root_.data();
    window_.reset();
    // Items deleted later still reach into the engine: let them go first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    engine_.reset();
}

QQuickItem* QmlWindowFixture::load(const QUrl& url, const QVariantMap& initialProperties) {
    QQmlComponent component(engine_.get(), url);
    return create(component, initialProperties);
}

QQuickItem* QmlWindowFixture::loadSource(const QByteArray& qml,
                                         const QVariantMap& initialProperties) {
    QQmlComponent component(engine_.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/kestro-test/Inline.qml")));
    return create(component, initialProperties);
}

QQuickItem* QmlWindowFixture::create(QQmlComponent& component,
                                     const QVariantMap& initialProperties) {
    errors_.clear();
    if (component.isLoading()) {
        // This wait uses the default of five seconds. A component still loading after that is not
        // ready and takes the failure branch below.
        processEventsUntil([&] { return !component.isLoading(); });
    }
    if (!component.isReady()) {
        errors_ = component.errorString();
        ADD_FAILURE() << "cannot load " << component.url().toString().toStdString() << ": "
                      << errors_.toStdString();
        return nullptr;
    }
    QObject* created = component.createWithInitialProperties(initialProperties);
    auto* item = qobject_cast<QQuickItem*>(created);
    if (!item) {
        errors_ =
            created ? QStringLiteral("the root object is not an Item") : component.errorString();
        ADD_FAILURE() << "cannot create " << component.url().toString().toStdString() << ": "
                      << errors_.toStdString();
        // No parent or pointer has taken the object yet, so it is freed here; when creation itself
        // failed this deletes null.
        delete created;
        return nullptr;
    }
    // Both failure returns come earlier, so a failed load leaves the old root in place.
    delete root_.data();
    root_ = item;
    item->setParentItem(window_->contentItem());
    item->setSize(window_->size());
    return item;
}

bool QmlWindowFixture::show(std::chrono::milliseconds timeout) {
    // Noted before show(), so that only a later frame ends the wait: after 3 frames it takes a
    // fourth.
    const int before = frames_;
    window_->show();
    window_->requestActivate();
    return processEventsUntil([&] { return window_->isExposed() && frames_ > before; }, timeout);
}

bool QmlWindowFixture::waitForFrame(std::chrono::milliseconds timeout) {
    const int before = frames_;
    window_->update();
    return processEventsUntil([&] { return frames_ > before; }, timeout);
}

QImage QmlWindowFixture::grab() {
    return window_->grabWindow();
}

} // namespace kestro::test
