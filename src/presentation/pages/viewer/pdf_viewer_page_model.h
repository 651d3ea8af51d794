#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <memory>
#include <optional>

#include "core/network/cancel_token.h"
#include "domain/sources/source_bytes_loader.h"
#include "presentation/pages/viewer/pdf_pages.h"
#include "presentation/pages/viewer/viewer_args.h"
#include "presentation/pages/viewer/viewer_chrome.h"

namespace kestro {

// The text a PDF that cannot be shown reads: the SMB stream's own message, "Preview isn't
// supported…", "File too large to preview", or "Couldn't open this PDF".
QString pdfFailureText(std::exception_ptr error);

// The PDF viewer's state: a local file for the document (the source's own, or a copy in the
// preview folder, deleted when the page goes), the document once it opened, and the page on
// screen. The document opens, and its pages render, on its own worker, never on the UI thread.
class PdfViewerPageModel : public QObject, public ViewerKeyHandler {
    Q_OBJECT
    QML_ELEMENT
    // The route's PdfViewerArgs; read once, and the file resolves then.
    Q_PROPERTY(QVariant args READ args WRITE setArgs NOTIFY argsChanged)
    Q_PROPERTY(kestro::ViewerChrome* chrome READ chrome WRITE setChrome NOTIFY chromeChanged)
    Q_PROPERTY(QString title READ title NOTIFY argsChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
    // Received / total of a download; below 0 while nothing is known.
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadProgressChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY pagesChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY pagesChanged)
    Q_PROPERTY(QString indicatorText READ indicatorText NOTIFY pagesChanged)
public:
    enum class Status { Loading, Ready, Failed };
    Q_ENUM(Status)

    explicit PdfViewerPageModel(QObject* parent = nullptr);
    ~PdfViewerPageModel() override;

    const QVariant& args() const { return args_; }
    void setArgs(const QVariant& args);
    ViewerChrome* chrome() const { return chrome_; }
    void setChrome(ViewerChrome* chrome);
    QString title() const { return viewer_.item.title; }
    Status status() const { return status_; }
    const QString& errorText() const { return errorText_; }
    double downloadProgress() const { return downloadProgress_; }
    int currentPage() const { return currentPage_; }
    int totalPages() const { return totalPages_; }
    QString indicatorText() const;
    // The file shown, once resolved.
    const std::optional<PreviewFile>& resolvedFile() const { return resolvedFile_; }
    // The open document; null until it opened.
    const std::shared_ptr<const PdfPages>& pages() const { return pages_; }

    // The pager settled on a page, counted from 1.
    Q_INVOKABLE void pageChanged(int page);
    Q_INVOKABLE void goToPage(int page);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void exit();

    bool handleViewerKey(int key) override;

signals:
    void argsChanged();
    void chromeChanged();
    void statusChanged();
    void downloadProgressChanged();
    void pagesChanged();
    // Moves the pager to a page counted from 0, over 250 ms.
    void pageRequested(int index);
    void closeRequested();

private:
    QCoro::Task<> resolveFile();
    QCoro::Task<> deleteFile();
    QCoro::Task<> openDocument(PreviewFile file);
    void fail(std::exception_ptr error);

    QVariant args_;
    PdfViewerArgs viewer_;
    QPointer<ViewerChrome> chrome_;
    CancelToken cancelToken_;
    Status status_ = Status::Loading;
    QString errorText_;
    double downloadProgress_ = -1;
    int currentPage_ = 1;
    int totalPages_ = 0;
    std::optional<PreviewFile> resolvedFile_;
    std::shared_ptr<const PdfPages> pages_;
};

} // namespace kestro
