#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <cstdint>

#include "toolkit/toolkit_export.h"

class QQuickWindow;
class QSGTexture;

namespace kestro {

// Something that renders into a texture of its own (a video output). Called on the scene
// graph's render thread with the window's OpenGL context current.
class KESTRO_TOOLKIT_EXPORT TextureSource {
public:
    virtual ~TextureSource();
    // The texture to draw now, owned by the source; nullptr while there is no frame yet.
    virtual QSGTexture* texture(QQuickWindow* window) = 0;
    virtual QSize textureSize() const = 0;
};

// Texture ids that the QML Texture item resolves to the sources registered here.
class KESTRO_TOOLKIT_EXPORT TextureRegistry : public QObject {
    Q_OBJECT
public:
    static TextureRegistry& instance();

    std::int64_t registerTexture(TextureSource* source);
    void unregisterTexture(std::int64_t id);
    // Asks every item showing the id to draw again; may be called from any thread.
    void markFrameAvailable(std::int64_t id);
    TextureSource* source(std::int64_t id) const;

signals:
    void frameAvailable(qint64 id);
    void textureUnregistered(qint64 id);

private:
    mutable QMutex mutex_;
    QHash<std::int64_t, TextureSource*> sources_;
    std::int64_t nextId_ = 1;
};

} // namespace kestro
