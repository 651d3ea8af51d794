#pragma once

#include <QQuickItem>

#include "toolkit/toolkit_export.h"

namespace kestro {

// The QML `Texture` item: draws the texture registered under `textureId`, scaled to the item.
class KESTRO_TOOLKIT_EXPORT TextureItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(qint64 textureId READ textureId WRITE setTextureId NOTIFY textureIdChanged)
public:
    explicit TextureItem(QQuickItem* parent = nullptr);

    qint64 textureId() const { return textureId_; }
    void setTextureId(qint64 id);

    // Registers the item as `Texture` in the QML module "Kestro.Toolkit".
    static void registerQmlType();

signals:
    void textureIdChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    qint64 textureId_ = 0;
};

} // namespace kestro
