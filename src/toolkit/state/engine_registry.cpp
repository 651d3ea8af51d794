#include "toolkit/state/engine_registry.h"

#include <QHash>
#include <QQmlEngine>
#include <QQuickItem>

namespace kestro {

namespace {
// Every engine's registry; an engine's entry goes with the engine.
QHash<const QQmlEngine*, ProviderContainer*>& engineRegistries() {
    static QHash<const QQmlEngine*, ProviderContainer*> registries;
    return registries;
}

// The engine of the object or of its nearest ancestor that has one; items made in C++ under
// a QML item have a visual parent before (or instead of) an object parent.
QQmlEngine* engineOf(const QObject* object) {
    while (object) {
        if (QQmlEngine* engine = qmlEngine(object))
            return engine;
        const QObject* next = object->parent();
        if (!next) {
            if (const auto* item = qobject_cast<const QQuickItem*>(object))
                next = item->parentItem();
        }
        object = next;
    }
    return nullptr;
}
} // namespace

void setEngineRegistry(QQmlEngine& engine, ProviderContainer* registry) {
    const bool known = engineRegistries().contains(&engine);
    engineRegistries().insert(&engine, registry);
    if (!known) {
        QObject::connect(&engine, &QObject::destroyed,
                         [key = &engine] { engineRegistries().remove(key); });
    }
}

ProviderContainer* registryIfAny(const QObject* object) {
    QQmlEngine* engine = engineOf(object);
    return engine ? engineRegistries().value(engine) : nullptr;
}

ProviderContainer& registryOf(const QObject* object) {
    if (ProviderContainer* registry = registryIfAny(object))
        return *registry;
    const QString name = object ? QString::fromUtf8(object->metaObject()->className())
                                : QStringLiteral("(no object)");
    throw RegistryMissingError(
        QStringLiteral("%1 has no engine with a registry: it was not made by a QML engine that "
                       "start-up or a test gave a registry, nor parented under an object that was")
            .arg(name));
}

} // namespace kestro
