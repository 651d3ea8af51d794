#pragma once

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <atomic>
#include <memory>

#include "presentation/pages/viewer/pdf_pages.h"
#include "presentation/pages/viewer/pdf_viewer_page_model.h"

namespace kestro {

// One page of the viewer's document, fitted into the item and rendered at its size in device
// pixels on the document's worker; the page shown before stays until the new rendering comes.
class PdfPageView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestro::PdfViewerPageModel* viewer READ viewer WRITE setViewer NOTIFY viewerChanged)
    // Counted from 0.
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    // The pixels of the rendering on screen.
    Q_PROPERTY(QSize renderedSize READ renderedSize NOTIFY renderedSizeChanged)
public:
    explicit PdfPageView(QQuickItem* parent = nullptr);
    ~PdfPageView() override;

    PdfViewerPageModel* viewer() const { return viewer_; }
    void setViewer(PdfViewerPageModel* viewer);
    int page() const { return page_; }
    void setPage(int page);
    QSize renderedSize() const { return image_.size(); }

signals:
    void viewerChanged();
    void pageChanged();
    void renderedSizeChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    // The item's size in device pixels.
    QSize boxSize() const;
    QCoro::Task<> renderPage(std::shared_ptr<const PdfPages> pages, int page, QSize box);

    QPointer<PdfViewerPageModel> viewer_;
    int page_ = 0;
    // The number of the newest rendering asked for; older ones are skipped or dropped.
    std::shared_ptr<std::atomic<quint64>> newest_ = std::make_shared<std::atomic<quint64>>(0);
    QSize requested_;
    QImage image_;
    bool imageDirty_ = false;
};

} // namespace kestro
