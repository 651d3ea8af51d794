/*
 * Takes a PDF from its source to an open document, and handles the viewer's paging, keys and
 * deletion. setArgs() starts resolveFile(), which gets a local file and passes it to
 * openDocument(); the status ends as Ready there, or as Failed through fail(). The page can close
 * during any wait, so the coroutines check a QPointer to the model before they touch it again.
 * goToPage() only emits pageRequested; currentPage_ follows when pageChanged() reports the page
 * reached.
 */
#include "presentation/pages/viewer/pdf_viewer_page_model.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "core/localization/texts.h"
#include "core/logging/file_log_service.h"
#include "domain/sources/smb/smb_stream_unavailable_exception.h"
#include "domain/tv_focus/tv_remote_keys.h"
#include "presentation/pages/viewer/viewer_actions.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/thread_pools.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {

namespace {

const QString kPdfViewerPageModelTag = QStringLiteral("PdfViewer");

QString smbReasonName(SmbStreamFailure reason) {
    return reason == SmbStreamFailure::unsupportedPlatform ? QStringLiteral("unsupportedPlatform")
                                                           : QStringLiteral("streamSetupFailed");
}

// A preview copy nobody shows any more; a failure to delete it leaves it to start-up's purge.
void removeInBackground(const QString& file) {
    // The path is captured by value because the model's destructor calls this too, and the model
    // may be gone when the worker runs.
    spawn(runOn(threadPool(QStringLiteral("PreviewFiles"), 1), [file] { QFile::remove(file); }),
          kPdfViewerPageModelTag);
}

} // namespace

// Rethrows the stored exception so that the catch clauses can choose by type. A PdfOpenError falls
// to the last clause: its error name goes to the log in openDocument(), not to the screen.
QString pdfFailureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const SmbStreamUnavailableException& smb) {
        return smb.toString();
    } catch (const UnsupportedSourceException&) {
        return qtTrId("viewer.previewUnsupported");
    } catch (const FileTooLargeException&) {
        return qtTrId("viewer.fileTooLarge");
    } catch (...) {
        return qtTrId("viewer.pdfFailed");
    }
}

PdfViewerPageModel::PdfViewerPageModel(QObject* parent) : QObject(parent) {}

PdfViewerPageModel::~PdfViewerPageModel() {
    if (!cancelToken_.isCancelled())
        cancelToken_.cancel(QStringLiteral("viewer closed"));
    // resolvedFile_ is set once openDocument() starts. A copy that arrives after the model is gone
    // is removed by resolveFile() instead. A file that isn't temporary is the source's own and
    // must stay.
    if (resolvedFile_ && resolvedFile_->isTemporary)
        removeInBackground(resolvedFile_->path);
}

void PdfViewerPageModel::setArgs(const QVariant& args) {
    // The first valid arguments win, so the file is resolved once. A value of another type is
    // ignored and leaves room for a later valid one.
    if (!args_.isNull() || !args.canConvert<PdfViewerArgs>())
        return;
    args_ = args;
    viewer_ = args.value<PdfViewerArgs>();
    emit argsChanged();
    spawn(resolveFile(), kPdfViewerPageModelTag);
}

void PdfViewerPageModel::setChrome(ViewerChrome* chrome) {
    if (chrome == chrome_)
        return;
    chrome_ = chrome;
    emit chromeChanged();
}

QString PdfViewerPageModel::indicatorText() const {
    return QStringLiteral("%1 / %2").arg(currentPage_).arg(totalPages_);
}

QCoro::Task<> PdfViewerPageModel::resolveFile() {
    QPointer<PdfViewerPageModel> self(this);
    // Copied before the first wait, since the catch blocks log the title when the model may no
    // longer exist.
    const QString sourceId = viewer_.sourceId;
    const QString path = viewer_.item.path;
    const QString title = viewer_.item.title;
    const CancelToken token = cancelToken_;
    fileLog().info(kPdfViewerPageModelTag, QStringLiteral("resolving ") + sourceId + u':' + path);
    try {
        SourceBytesLoader& loader = registryOf(this).read(sourceBytesLoaderProvider);
        ByteProgress progress = [self](qint64 received, qint64 total) {
            // An unknown total would mean dividing by zero, so the progress keeps its value below
            // 0. With a known total, 512 of 2048 bytes gives 0.25.
            if (!self || total <= 0)
                return;
            self->downloadProgress_ = double(received) / double(total);
            emit self->downloadProgressChanged();
        };
        QCoro::Task<PreviewFile> resolving =
            loader.resolveLocalFile(sourceId, path, token, std::move(progress));
        const PreviewFile file = co_await std::move(resolving);
        // The destructor has already run and never knew of this file, so the temporary copy has to
        // be removed here.
        if (!self) {
            if (file.isTemporary)
                removeInBackground(file.path);
            co_return;
        }
        fileLog().info(
            kPdfViewerPageModelTag,
            QStringLiteral("resolved -> %1 (temp=%2, %3 bytes)")
                .arg(file.path, file.isTemporary ? QStringLiteral("true") : QStringLiteral("false"))
                .arg(QFileInfo(file.path).size()));
        QCoro::Task<> opening = openDocument(file);
        // openDocument() handles PdfOpenError itself; other exceptions from it surface at this
        // wait and reach the catch blocks below.
        co_await std::move(opening);
    } catch (const SmbStreamUnavailableException& smb) {
        fileLog().warning(kPdfViewerPageModelTag, QStringLiteral("No stream for ") + title +
                                                      QStringLiteral(": ") +
                                                      smbReasonName(smb.reason()) + u' ');
        if (self)
            self->fail(std::current_exception());
    } catch (...) {
        fileLog().error(kPdfViewerPageModelTag,
                        QStringLiteral("resolve failed: ") + failureText(std::current_exception()));
        if (self)
            self->fail(std::current_exception());
    }
}

QCoro::Task<> PdfViewerPageModel::openDocument(PreviewFile file) {
    QPointer<PdfViewerPageModel> self(this);
    // Stored before opening, so that the destructor removes a temporary copy even when the
    // document fails to open or the page closes meanwhile.
    resolvedFile_ = file;
    std::shared_ptr<const PdfPages> pages;
    try {
        QCoro::Task<std::shared_ptr<const PdfPages>> opening = PdfPages::open(file.path);
        pages = co_await std::move(opening);
    } catch (const PdfOpenError& error) {
        // The file is there but Qt Pdf refuses it: the page says it cannot open this PDF.
        fileLog().error(kPdfViewerPageModelTag,
                        QStringLiteral("render error: ") + QString::fromUtf8(error.what()));
        if (self)
            self->fail(std::current_exception());
        co_return;
    }
    // Returning drops the reference in `pages`; when it is the last one, ~PdfPages queues the
    // closing on the worker.
    if (!self)
        co_return;
    pages_ = std::move(pages);
    totalPages_ = pages_->pageCount();
    currentPage_ = 1;
    fileLog().info(kPdfViewerPageModelTag, QStringLiteral("loaded %1 pages").arg(totalPages_));
    emit pagesChanged();
    // Ready comes after the document and page numbers are in place, so a handler of statusChanged
    // can read them and call goToPage().
    status_ = Status::Ready;
    emit statusChanged();
    if (chrome_)
        chrome_->showControls();
}

void PdfViewerPageModel::fail(std::exception_ptr error) {
    // The text is set before the signal because errorText shares statusChanged with status.
    errorText_ = pdfFailureText(error);
    status_ = Status::Failed;
    emit statusChanged();
}

void PdfViewerPageModel::pageChanged(int page) {
    // Until a document opens, totalPages_ is 0 and this refuses each page number.
    if (page < 1 || page > totalPages_ || page == currentPage_)
        return;
    currentPage_ = page;
    emit pagesChanged();
}

void PdfViewerPageModel::goToPage(int page) {
    // The check for 0 pages also protects std::clamp, whose upper bound must not lie below its
    // lower bound of 1.
    if (!pages_ || totalPages_ == 0 || status_ != Status::Ready)
        return;
    // On page 12 of 12, Right asks for 13, which clamps to 12 and equals the current page, so
    // nothing moves.
    const int target = std::clamp(page, 1, totalPages_);
    if (target == currentPage_)
        return;
    // The pager counts from 0: page 5 is requested as index 4.
    emit pageRequested(target - 1);
    if (chrome_)
        chrome_->showControls();
}

bool PdfViewerPageModel::handleViewerKey(int key) {
    if (TVRemoteKeys::isBackKey(key)) {
        // Both kinds of back key are reported as handled, but a system back key doesn't call
        // exit() here.
        if (!TVRemoteKeys::isSystemBackKey(key))
            exit();
        return true;
    }
    if (TVRemoteKeys::isSelectKey(key)) {
        if (chrome_ && !chrome_->focusTopBarOnTV())
            chrome_->toggleControls();
        return true;
    }
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        goToPage(currentPage_ - 1);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        goToPage(currentPage_ + 1);
        return true;
    default:
        return false;
    }
}

void PdfViewerPageModel::exit() {
    // Marked before closeRequested, as a handler of that signal may take the page down, and the
    // registry is looked up through this object.
    markViewerExit(*this);
    emit closeRequested();
}

void PdfViewerPageModel::confirmDelete() {
    spawn(deleteFile(), kPdfViewerPageModelTag);
}

QCoro::Task<> PdfViewerPageModel::deleteFile() {
    QPointer<PdfViewerPageModel> self(this);
    QCoro::Task<bool> deleting = confirmAndDeleteFile(this, viewer_.sourceId, viewer_.item.path,
                                                      viewer_.item.title, viewer_.directoryPath);
    const bool deleted = co_await std::move(deleting);
    // A cancelled or failed deletion leaves the viewer open on its file.
    if (self && deleted)
        exit();
}

} // namespace kestro
