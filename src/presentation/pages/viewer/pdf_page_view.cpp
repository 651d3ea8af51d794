/*
 * Draws a PDF page as a scene graph texture. Changes of viewer, page, size or screen end in
 * polish(), and updatePolish() starts renderPage() when the wanted pixel size differs from
 * requested_. The finished image returns to the item through the coroutine, which sets imageDirty_
 * and calls update(); updatePaintNode() then uploads it. That last step runs on the render thread
 * while the GUI thread is blocked, so image_ needs no lock.
 */
#include "presentation/pages/viewer/pdf_page_view.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <cmath>

#include "toolkit/async/spawn.h"

namespace kestro {

namespace {

const QString kPdfPageViewTag = QStringLiteral("PdfPageView");

} // namespace

PdfPageView::PdfPageView(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

PdfPageView::~PdfPageView() {
    // Renderings still queued for this page are skipped.
    ++*newest_;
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
    // Forgets the last box; updatePolish() would otherwise find the size unchanged and keep the
    // former page's picture.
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

void PdfPageView::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // A window on another screen draws at that screen's ratio.
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        polish();
}

QSize PdfPageView::boxSize() const {
    if (width() <= 0 || height() <= 0)
        return {};
    // An item of 400 x 300 at ratio 1.5 asks for 600 x 450 pixels; without a window the ratio
    // counts as 1.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    return {int(std::lround(width() * ratio)), int(std::lround(height() * ratio))};
}

void PdfPageView::updatePolish() {
    std::shared_ptr<const PdfPages> pages = viewer_ ? viewer_->pages() : nullptr;
    const QSize box = boxSize();
    // requested_ is left alone while pages or size are missing, so a later polish can still start
    // the rendering.
    if (!pages || box.isEmpty() || box == requested_)
        return;
    requested_ = box;
    spawn(renderPage(std::move(pages), page_, box), kPdfPageViewTag);
}

QCoro::Task<> PdfPageView::renderPage(std::shared_ptr<const PdfPages> pages, int page, QSize box) {
    QPointer<PdfPageView> self(this);
    const std::shared_ptr<std::atomic<quint64>> newest = newest_;
    // Makes earlier requests stale: once request 2 is numbered, request 1 finds 2 in the counter
    // and its image is dropped below.
    const quint64 number = ++*newest;
    QCoro::Task<QImage> rendering = pages->render(page, box, newest, number);
    const QImage image = co_await std::move(rendering);
    if (!self || newest->load() != number || image.isNull())
        co_return;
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
        // A new node has no texture yet, even when image_ was already uploaded to an earlier node.
        imageDirty_ = true;
    }
    if (imageDirty_) {
        node->setTexture(window()->createTextureFromImage(image_));
        imageDirty_ = false;
    }
    node->setFiltering(QSGTexture::Linear);
    // An image of 600 x 800 in an item of 400 x 400 is drawn 300 x 400, starting at x = 50.
    const QSizeF drawn = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatio);
    node->setRect(
        QRectF(QPointF((width() - drawn.width()) / 2.0, (height() - drawn.height()) / 2.0), drawn));
    node->setSourceRect(QRectF(QPointF(0, 0), image_.size()));
    return node;
}

} // namespace kestro
