#include "toolkit/texture_registry.h"

namespace kestro {

TextureSource::~TextureSource() = default;

TextureRegistry& TextureRegistry::instance() {
    static TextureRegistry registry;
    return registry;
}

std::int64_t TextureRegistry::registerTexture(TextureSource* source) {
    QMutexLocker lock(&mutex_);
    const auto id = nextId_++;
    sources_.insert(id, source);
    return id;
}

void TextureRegistry::unregisterTexture(std::int64_t id) {
    {
        QMutexLocker lock(&mutex_);
        if (!sources_.remove(id)) return;
    }
    emit textureUnregistered(id);
}

void TextureRegistry::markFrameAvailable(std::int64_t id) { emit frameAvailable(id); }

TextureSource* TextureRegistry::source(std::int64_t id) const {
    QMutexLocker lock(&mutex_);
    return sources_.value(id, nullptr);
}

} // namespace kestro
