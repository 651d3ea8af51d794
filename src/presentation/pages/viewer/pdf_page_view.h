#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "presentation/pages/viewer/pdf_viewer_page_model.h"

namespace kestro {

// One page of the viewer's document, fitted into the item and rendered at its size in device
// pixels on the renderer's thread; the page shown before stays until the new rendering comes.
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
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    // The page's fitted size in device pixels.
    QSize targetSize() const;
    void rendered(int page, const QImage& image, quint64 requestId);

    QPointer<PdfViewerPageModel> viewer_;
    QMetaObject::Connection rendering_;
    int page_ = 0;
    quint64 requestId_ = 0;
    QSize requested_;
    QImage image_;
    bool imageDirty_ = false;
};

} // namespace kestro
