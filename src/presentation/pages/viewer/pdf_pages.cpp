#include "presentation/pages/viewer/pdf_pages.h"

#include <QMetaEnum>
#include <QPainter>
#include <QThreadPool>
#include <QtPdf/QPdfDocument>
#include <algorithm>
#include <cmath>

#include "toolkit/async/run_on.h"
#include "toolkit/async/thread_pools.h"

namespace kestro {

namespace {

// One thread: Qt Pdf serialises its documents anyway, and one queue keeps the order of open,
// renderings and close.
QThreadPool& pdfPagesThread() {
    return threadPool(QStringLiteral("PdfPages"), 1);
}

QString errorName(QPdfDocument::Error error) {
    return QString::fromLatin1(QMetaEnum::fromType<QPdfDocument::Error>().valueToKey(int(error)));
}

} // namespace

PdfPages::PdfPages(std::unique_ptr<QPdfDocument> document, int pageCount)
    : document_(std::move(document)), pageCount_(pageCount) {}

PdfPages::~PdfPages() {
    // Closing a large document takes time too; it waits for renderings queued before.
    pdfPagesThread().start([document = document_.release()] { delete document; });
}

QCoro::Task<std::shared_ptr<const PdfPages>> PdfPages::open(QString path) {
    return runOn(pdfPagesThread(), [path]() -> std::shared_ptr<const PdfPages> {
        auto document = std::make_unique<QPdfDocument>();
        const QPdfDocument::Error error = document->load(path);
        if (error != QPdfDocument::Error::None)
            throw PdfOpenError(errorName(error));
        // No thread's events reach it: it is called, and deleted, only on the worker.
        document->moveToThread(nullptr);
        const int pageCount = document->pageCount();
        return std::make_shared<PdfPages>(std::move(document), pageCount);
    });
}

QCoro::Task<QImage> PdfPages::render(int page, QSize box, Newest newest, quint64 number) const {
    return runOn(pdfPagesThread(),
                 [self = shared_from_this(), page, box, newest, number]() -> QImage {
                     if (newest->load() != number)
                         return {};
                     const QSizeF points = self->document_->pagePointSize(page);
                     if (points.isEmpty() || box.isEmpty())
                         return {};
                     const QSizeF fitted = points.scaled(QSizeF(box), Qt::KeepAspectRatio);
                     const QSize size(std::max(1, int(std::lround(fitted.width()))),
                                      std::max(1, int(std::lround(fitted.height()))));
                     const QImage drawn = self->document_->render(page, size);
                     if (drawn.isNull())
                         return {};
                     // Qt Pdf leaves the paper transparent; on the viewer's black, black text
                     // vanished.
                     QImage paper(drawn.size(), QImage::Format_RGB32);
                     paper.fill(Qt::white);
                     QPainter painter(&paper);
                     painter.drawImage(0, 0, drawn);
                     painter.end();
                     return paper;
                 });
}

} // namespace kestro
