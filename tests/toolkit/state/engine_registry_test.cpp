/*
 * Checks how an object finds the ProviderContainer attached to its QML engine. The fixture
 * attaches one registry, then has the engine build a small item tree. The tests look the registry
 * up from that tree, from C++ objects hung beneath it and from objects without an engine.
 * registryOf answers with a reference or throws, while registryIfAny answers with a pointer that
 * may be null.
 */
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

using namespace kestro;

namespace {

// An engine with a registry, and an item tree that engine made from QML.
class EngineRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        setEngineRegistry(engine, &registry);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nItem { Item { objectName: 'inner' } }", QUrl());
        made.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_NE(made, nullptr) << component.errorString().toStdString();
    }

    // Members are destroyed in reverse order: the items go first, then the engine, and the
    // registry last, so the engine's registry pointer stays valid for the engine's whole life.
    ProviderContainer registry;
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> made;
};

TEST_F(EngineRegistryTest, ObjectsTheEngineMadeAndTheirChildrenReadItsRegistry) {
    QObject* inner = made->findChild<QObject*>(QStringLiteral("inner"));
    ASSERT_NE(inner, nullptr);
    // Made in C++ under QML objects: one by object parent, one by visual parent only.
    auto* child = new QObject(inner);
    QQuickItem visualChild;
    visualChild.setParentItem(made.get());

    const std::initializer_list<const QObject*> readers{made.get(), inner, child, &visualChild};
    for (const QObject* object : readers) {
        EXPECT_EQ(&registryOf(object), &registry) << object->metaObject()->className();
        EXPECT_EQ(registryIfAny(object), &registry);
    }
    visualChild.setParentItem(nullptr);
}

TEST_F(EngineRegistryTest, WithoutAnEngineWithARegistryReadingFailsAndSaysWhy) {
    QObject loose;
    QQuickItem looseItem;
    EXPECT_EQ(registryIfAny(&loose), nullptr);
    EXPECT_EQ(registryIfAny(nullptr), nullptr);
    try {
        registryOf(&looseItem);
        ADD_FAILURE() << "an object without an engine read a registry";
    } catch (const RegistryMissingError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("QQuickItem has no engine with a registry")))
            << error.message().toStdString();
    }

    // Taken away, as start-up does before it disposes the registry.
    setEngineRegistry(engine, nullptr);
    EXPECT_EQ(registryIfAny(made.get()), nullptr);
    EXPECT_THROW(registryOf(made.get()), RegistryMissingError);

    ProviderContainer next;
    // The lookup follows the engine's current registry: the same item, made under the first one,
    // now yields the second.
    setEngineRegistry(engine, &next);
    EXPECT_EQ(&registryOf(made.get()), &next);
}

} // namespace
