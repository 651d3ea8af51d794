#include "toolkit/texture_item.h"

#include <QQmlEngine>
#include <QSGSimpleTextureNode>

#include "toolkit/texture_registry.h"

namespace kestro {

TextureItem::TextureItem(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
    auto& registry = TextureRegistry::instance();
    connect(&registry, &TextureRegistry::frameAvailable, this, [this](qint64 id) {
        if (id == textureId_) update();
    }, Qt::QueuedConnection);
    connect(&registry, &TextureRegistry::textureUnregistered, this, [this](qint64 id) {
        if (id == textureId_) update();
    }, Qt::QueuedConnection);
}

void TextureItem::setTextureId(qint64 id) {
    if (id == textureId_) return;
    textureId_ = id;
    emit textureIdChanged();
    update();
}

void TextureItem::registerQmlType() {
    qmlRegisterType<TextureItem>("Kestro.Toolkit", 1, 0, "Texture");
}

QSGNode* TextureItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    TextureSource* source = TextureRegistry::instance().source(textureId_);
    QSGTexture* texture = source ? source->texture(window()) : nullptr;
    if (!texture || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<QSGSimpleTextureNode*>(old);
    if (!node) {
        node = new QSGSimpleTextureNode();
        node->setOwnsTexture(false);
        node->setFiltering(QSGTexture::Linear);
    }
    node->setTexture(texture);
    node->setRect(boundingRect());
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}

} // namespace kestro
