/*
 * Uploads comment pictures as textures and evicts the least recently acquired ones once too many
 * are held by the cache alone.
 */
#include "presentation/widgets/danmaku/danmaku_texture_cache.h"

namespace kestro {

// Equal keys must hash equally, so only fields that operator== compares may go in.
size_t qHash(const DanmakuTextureKey& key, size_t seed) {
    return qHashMulti(seed, key.picture.text, key.picture.color, key.picture.fontSize,
                      key.picture.opacity, key.ratio);
}

std::shared_ptr<QSGTexture> DanmakuTextureCache::upload(QQuickWindow& window,
                                                        const DanmakuTextureKey& key,
                                                        const QImage& image) {
    QQuickWindow::CreateTextureOptions options(QQuickWindow::TextureHasAlphaChannel);
    options |= QQuickWindow::TextureCanUseAtlas;
    std::shared_ptr<QSGTexture> texture(window.createTextureFromImage(image, options));
    order_.push_back(key);
    index_.insert(key, Entry{texture, std::prev(order_.end())});
    // The local pointer still counts as a user here, so the new texture cannot be evicted.
    trim();
    return texture;
}

void DanmakuTextureCache::trim() {
    int released = 0;
    // A use count of 1 means the cache is the only owner. With 258 such textures the two oldest
    // go; those in use are skipped.
    for (const Entry& entry : index_)
        released += entry.texture.use_count() == 1 ? 1 : 0;
    for (auto it = order_.begin(); released > kReleasedBound && it != order_.end();) {
        const auto entry = index_.find(*it);
        if (entry->texture.use_count() == 1) {
            index_.erase(entry);
            it = order_.erase(it);
            --released;
        } else {
            ++it;
        }
    }
}

} // namespace kestro
