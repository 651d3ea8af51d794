#pragma once

#include <QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <memory>

#include "toolkit/kestro_error.h"

class QPdfDocument;

namespace kestro {

// A file Qt Pdf could not open; the message is the name of its error ("InvalidFileFormat").
class PdfOpenError : public KestroError {
public:
    using KestroError::KestroError;
};

// An open PDF whose every Qt Pdf call runs on the one "PdfPages" worker: the library holds one
// lock for all its documents, so a call from the UI thread would wait behind a page being drawn,
// and opening a large file takes a long time of its own.
class PdfPages : public std::enable_shared_from_this<PdfPages> {
public:
    // The newest rendering a view wants; a request whose number is no longer the newest when its
    // turn comes is skipped.
    using Newest = std::shared_ptr<const std::atomic<quint64>>;

    // Opens the file on the worker. Throws PdfOpenError.
    static QCoro::Task<std::shared_ptr<const PdfPages>> open(QString path);

    // Use open(); public for make_shared.
    PdfPages(std::unique_ptr<QPdfDocument> document, int pageCount);
    ~PdfPages();
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;

    int pageCount() const { return pageCount_; }
    // Page `page` (from 0) fitted into `box` device pixels with its aspect kept, on white paper;
    // a null image when the request was skipped or the page has no size.
    QCoro::Task<QImage> render(int page, QSize box, Newest newest, quint64 number) const;

private:
    std::unique_ptr<QPdfDocument> document_;
    int pageCount_ = 0;
};

} // namespace kestro
