#pragma once

#include <QHash>
#include <QImage>
#include <QQuickWindow>
#include <QSGTexture>
#include <list>
#include <memory>

#include "domain/danmaku/render/danmaku_overlay_engine.h"

namespace kestro {

// A comment's picture at one pixel ratio.
struct DanmakuTextureKey {
    DanmakuPictureKey picture;
    double ratio = 1;
    bool operator==(const DanmakuTextureKey&) const = default;
};

size_t qHash(const DanmakuTextureKey& key, size_t seed = 0);

// Uploaded pictures by what they show. The ones no comment shows any longer are kept, oldest
// dropped first past the bound, so that a text that comes back or a pause and play costs no
// raster. Used on the render thread only.
class DanmakuTextureCache {
public:
    static constexpr int kReleasedBound = 256;

    // The texture showing `key`; only a miss calls `makePicture` for the image to upload.
    template <typename MakePicture>
    std::shared_ptr<QSGTexture> acquire(QQuickWindow& window, const DanmakuTextureKey& key,
                                        MakePicture&& makePicture) {
        const auto found = index_.constFind(key);
        if (found != index_.constEnd()) {
            order_.splice(order_.end(), order_, found->order);
            return found->texture;
        }
        return upload(window, key, makePicture());
    }

private:
    struct Entry {
        std::shared_ptr<QSGTexture> texture;
        std::list<DanmakuTextureKey>::iterator order;
    };

    std::shared_ptr<QSGTexture> upload(QQuickWindow& window, const DanmakuTextureKey& key,
                                       const QImage& image);
    // Drops the oldest pictures that only the cache holds until the released ones fit.
    void trim();

    // Oldest first.
    std::list<DanmakuTextureKey> order_;
    QHash<DanmakuTextureKey, Entry> index_;
};

} // namespace kestro
