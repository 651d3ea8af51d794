#include "domain/sources/registry/source_registry.h"

namespace kestro {

SourceRegistry& SourceRegistry::I() {
    static SourceRegistry registry;
    return registry;
}

const SourceDescriptorBase* SourceRegistry::lookup(const QString& typeId) const {
    for (const auto& descriptor : descriptors_) {
        if (descriptor->typeId() == typeId)
            return descriptor.get();
    }
    return nullptr;
}

const SourceDescriptorBase& SourceRegistry::require(const QString& typeId) const {
    if (const SourceDescriptorBase* descriptor = lookup(typeId))
        return *descriptor;
    throw SourceRegistryStateError(QStringLiteral("No descriptor registered for typeId: ") +
                                   typeId);
}

} // namespace kestro
