#pragma once

#include "toolkit/kestro_error.h"
#include "toolkit/toolkit_export.h"

class QObject;
class QQmlEngine;

namespace kestro {

class ProviderContainer;

// A view model asked for its registry while no engine with a registry made it or holds it.
class KESTRO_TOOLKIT_EXPORT RegistryMissingError : public KestroError {
public:
    using KestroError::KestroError;
};

// Makes `registry` the state registry of every object that `engine` creates (nullptr takes it
// away). The registry must outlive the engine or be taken away first.
KESTRO_TOOLKIT_EXPORT void setEngineRegistry(QQmlEngine& engine, ProviderContainer* registry);

// The registry of the engine that made `object`, or of the nearest parent (object or item) an
// engine made. Throws RegistryMissingError when there is none: from the constructor of a
// QML-made object the engine is not known yet, so read it from classBegin() on.
KESTRO_TOOLKIT_EXPORT ProviderContainer& registryOf(const QObject* object);

// The same registry, or nullptr: only for views that stand before start-up has made the
// registry (the storage-failure view's focus scope and buttons).
KESTRO_TOOLKIT_EXPORT ProviderContainer* registryIfAny(const QObject* object);

} // namespace kestro
