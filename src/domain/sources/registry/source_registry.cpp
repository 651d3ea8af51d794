/*
 * Keeps the descriptors of the source kinds and finds them by type id. Creating an adapter goes
 * through the throwing lookup and then hands over to the descriptor's own factory. Also here is
 * the helper that turns a form request into the initial properties of a form.
 */
#include "domain/sources/registry/source_registry.h"

namespace kestro {

QString toString(SourceGroup group) {
    switch (group) {
    case SourceGroup::mediaServer:
        return QStringLiteral("SourceGroup.mediaServer");
    case SourceGroup::fileSystem:
        return QStringLiteral("SourceGroup.fileSystem");
    case SourceGroup::liveStream:
        return QStringLiteral("SourceGroup.liveStream");
    case SourceGroup::local:
        return QStringLiteral("SourceGroup.local");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new group is not handled.
    return QStringLiteral("SourceGroup.mediaServer");
}

SourceForm sourceFormOf(QString component, const SourceFormRequest& request,
                        SourceFormPrefills takes) {
    SourceForm form{std::move(component), {}};
    QVariantMap& properties = form.initialProperties;
    if (request.existingSource)
        properties.insert(QStringLiteral("existingSource"),
                          QVariant::fromValue(*request.existingSource));
    // Needs both the form's consent and a value; otherwise the key is left out, not set to an
    // empty value.
    if (takes.host && request.prefilledHost)
        properties.insert(QStringLiteral("prefilledHost"), *request.prefilledHost);
    if (takes.port && request.prefilledPort)
        properties.insert(QStringLiteral("prefilledPort"), *request.prefilledPort);
    // Tests whether a value is present, not what it is, so a prefilled false is still passed on.
    if (takes.isHttps && request.prefilledIsHttps)
        properties.insert(QStringLiteral("prefilledIsHttps"), *request.prefilledIsHttps);
    if (takes.name && request.prefilledName)
        properties.insert(QStringLiteral("prefilledName"), *request.prefilledName);
    return form;
}

SourceRegistry& SourceRegistry::instance() {
    static SourceRegistry registry;
    return registry;
}

void SourceRegistry::registerDescriptor(std::shared_ptr<const SourceDescriptorBase> descriptor) {
    const QString typeId = descriptor->typeId();
    // Checked before the list is touched, which keeps type ids unique and lets lookup stop at its
    // first match. The descriptor must not be null, as its id has already been read.
    if (lookup(typeId))
        throw SourceRegistryStateError(QStringLiteral("Duplicated source typeId: ") + typeId);
    descriptors_.push_back(std::move(descriptor));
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

std::shared_ptr<SourceAdapter> SourceRegistry::createAdapter(const MediaSource& source,
                                                             const AdapterContext& context) const {
    // The wire name of the source's type is the key, so a descriptor has to be registered under
    // exactly that text.
    return require(toWire(source.type)).createAdapter(source, context);
}

std::vector<const SourceDescriptorBase*> SourceRegistry::listDescriptors() const {
    // The pointers do not own the descriptors and are good only while the registry holds them.
    // Registering more kinds does not move the descriptors themselves.
    std::vector<const SourceDescriptorBase*> all;
    all.reserve(descriptors_.size());
    for (const auto& descriptor : descriptors_)
        all.push_back(descriptor.get());
    return all;
}

} // namespace kestro
