#include "presentation/pages/viewer/pdf_page_view.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QtPdf/QPdfDocument>
#include <QtPdf/QPdfPageRenderer>
#include <cmath>

namespace kestro {

PdfPageView::PdfPageView(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

void PdfPageView::setViewer(PdfViewerPageModel* viewer) {
    if (viewer == viewer_)
        return;
    viewer_ = viewer;
    emit viewerChanged();
    polish();
}

void PdfPageView::setPage(int page) {
    if (page == page_)
        return;
    page_ = page;
    emit pageChanged();
    requested_ = {};
    polish();
}

void PdfPageView::componentComplete() {
    QQuickItem::componentComplete();
    polish();
}

void PdfPageView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    polish();
    update();
}

QSize PdfPageView::targetSize() const {
    QPdfDocument* document = viewer_ ? viewer_->document() : nullptr;
    if (!document || width() <= 0 || height() <= 0)
        return {};
    const QSizeF points = document->pagePointSize(page_);
    if (points.isEmpty())
        return {};
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSizeF fitted = points.scaled(QSizeF(width(), height()) * ratio, Qt::KeepAspectRatio);
    return {std::max(1, int(std::lround(fitted.width()))),
            std::max(1, int(std::lround(fitted.height())))};
}

void PdfPageView::updatePolish() {
    QPdfPageRenderer* renderer = viewer_ ? viewer_->renderer() : nullptr;
    const QSize size = targetSize();
    if (!renderer || size.isEmpty() || size == requested_)
        return;
    if (!rendering_)
        rendering_ = connect(renderer, &QPdfPageRenderer::pageRendered, this,
                             [this](int page, QSize, const QImage& image,
                                    QPdfDocumentRenderOptions, quint64 requestId) {
                                 rendered(page, image, requestId);
                             });
    requested_ = size;
    requestId_ = renderer->requestPage(page_, size);
}

void PdfPageView::rendered(int page, const QImage& image, quint64 requestId) {
    if (requestId != requestId_ || page != page_ || image.isNull())
        return;
    image_ = image;
    imageDirty_ = true;
    emit renderedSizeChanged();
    update();
}

QSGNode* PdfPageView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    if (image_.isNull() || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<QSGImageNode*>(old);
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        imageDirty_ = true;
    }
    if (imageDirty_) {
        node->setTexture(window()->createTextureFromImage(image_));
        imageDirty_ = false;
    }
    node->setFiltering(QSGTexture::Linear);
    const QSizeF drawn = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatio);
    node->setRect(QRectF(QPointF((width() - drawn.width()) / 2.0, (height() - drawn.height()) / 2.0),
                         drawn));
    node->setSourceRect(QRectF(QPointF(0, 0), image_.size()));
    return node;
}

} // namespace kestro
