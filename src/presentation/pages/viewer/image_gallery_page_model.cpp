/*
 * Serves the images of a viewer as a list model and keeps the current page, the zoom and the
 * rotation of each. Zoom and rotation are keyed by path, not by row, so they stay with their image
 * when a deletion shifts the rows. Page changes go both ways: goToPage asks the view through
 * pageRequested, and pageChanged records the page reached. Remote keys are mapped onto these same
 * methods, most of which also bring the controls back.
 */
#include "presentation/pages/viewer/image_gallery_page_model.h"

#include <algorithm>
#include <cmath>

#include "domain/tv_focus/tv_remote_keys.h"
#include "presentation/pages/viewer/viewer_actions.h"
#include "toolkit/async/spawn.h"

namespace kestro {

ImageGalleryPageModel::ImageGalleryPageModel(QObject* parent) : QAbstractListModel(parent) {}

// The list is flat: only the invalid root index has rows.
int ImageGalleryPageModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant ImageGalleryPageModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const SourceItem& image = images_[size_t(index.row())];
    switch (role) {
    case TitleRole:
        return image.title;
    case PathRole:
        return image.path;
    case QuarterTurnsRole:
        return rotations_.value(image.path, 0);
    case ZoomRole:
        return zooms_.value(image.path, kMinZoom);
    default:
        return {};
    }
}

QHash<int, QByteArray> ImageGalleryPageModel::roleNames() const {
    return {{TitleRole, "title"},
            {PathRole, "path"},
            {QuarterTurnsRole, "quarterTurns"},
            {ZoomRole, "zoom"}};
}

void ImageGalleryPageModel::setArgs(const QVariant& args) {
    // The first usable arguments win and later ones are ignored. A value of another type is not
    // stored, so proper arguments can still follow.
    if (!args_.isNull() || !args.canConvert<ImageViewerArgs>())
        return;
    args_ = args;
    const ImageViewerArgs viewer = args.value<ImageViewerArgs>();
    beginResetModel();
    sourceId_ = viewer.sourceId;
    directoryPath_ = viewer.directoryPath;
    images_ = viewer.images;
    // The empty case is separate because clamp needs its lower bound not to exceed the upper one,
    // and here the upper would be -1. With three images, a start index of 7 becomes 2 and -1
    // becomes 0.
    currentIndex_ = images_.empty() ? 0 : std::clamp(viewer.startIndex, 0, count() - 1);
    endResetModel();
    emit argsChanged();
    emit countChanged();
    emit currentIndexChanged();
}

void ImageGalleryPageModel::setChrome(ViewerChrome* chrome) {
    if (chrome == chrome_)
        return;
    chrome_ = chrome;
    emit chromeChanged();
}

// The pointer goes into images_ and is valid only until that list changes, so it must not be kept
// across a wait.
const SourceItem* ImageGalleryPageModel::current() const {
    if (currentIndex_ < 0 || currentIndex_ >= count())
        return nullptr;
    return &images_[size_t(currentIndex_)];
}

QString ImageGalleryPageModel::title() const {
    const SourceItem* image = current();
    return image ? image->title : QString();
}

QString ImageGalleryPageModel::indicatorText() const {
    return QStringLiteral("%1 / %2").arg(currentIndex_ + 1).arg(count());
}

// Taking the longer side gives the same width in both orientations. At ratio 1, a 1920 by 1080
// screen gives 1920 and a 960 by 540 one is raised to 1080; 3840 by 2160 at ratio 2 would be 7680
// and is cut to 4096.
int ImageGalleryPageModel::decodeWidth(qreal screenWidth, qreal screenHeight, qreal pixelRatio) {
    const double longest = std::max(screenWidth, screenHeight) * pixelRatio;
    return int(std::lround(std::clamp(longest, 1080.0, 4096.0)));
}

int ImageGalleryPageModel::rowOf(const QString& path) const {
    for (int row = 0; row < count(); ++row) {
        if (images_[size_t(row)].path == path)
            return row;
    }
    return -1;
}

void ImageGalleryPageModel::showControls() {
    if (chrome_)
        chrome_->showControls();
}

void ImageGalleryPageModel::pageChanged(int index) {
    if (index < 0 || index >= count())
        return;
    if (index != currentIndex_) {
        currentIndex_ = index;
        emit currentIndexChanged();
    }
    showControls();
}

void ImageGalleryPageModel::goToPage(int index) {
    if (images_.empty())
        return;
    const int target = std::clamp(index, 0, count() - 1);
    if (target == currentIndex_)
        return;
    // currentIndex_ is left alone here; it moves when pageChanged is called.
    emit pageRequested(target, true);
    showControls();
}

void ImageGalleryPageModel::zoom(double factor) {
    const SourceItem* image = current();
    // An image without a zoom entry has not been announced through pageBuilt, and the request is
    // ignored.
    if (!image || !zooms_.contains(image->path))
        return;
    setZoomOf(image->path, zooms_.value(image->path) * factor);
    showControls();
}

void ImageGalleryPageModel::pageBuilt(const QString& path) {
    if (!zooms_.contains(path))
        zooms_.insert(path, kMinZoom);
}

void ImageGalleryPageModel::setZoomOf(const QString& path, double scale) {
    const double clamped = std::clamp(scale, kMinZoom, kMaxZoom);
    // The fallback -1.0 stands for a path without an entry, so its first zoom is stored. At a
    // limit, a further step clamps to the same value and no signal is sent.
    if (zooms_.value(path, -1.0) == clamped)
        return;
    zooms_.insert(path, clamped);
    const int row = rowOf(path);
    if (row >= 0)
        emit dataChanged(index(row), index(row), {ZoomRole});
}

double ImageGalleryPageModel::zoomOf(const QString& path) const {
    return zooms_.value(path, kMinZoom);
}

void ImageGalleryPageModel::rotateRight() {
    const SourceItem* image = current();
    if (!image)
        return;
    // Quarter turns run 0, 1, 2, 3 and then back to 0.
    rotations_.insert(image->path, (rotations_.value(image->path, 0) + 1) % 4);
    emit dataChanged(index(currentIndex_), index(currentIndex_), {QuarterTurnsRole});
    showControls();
}

void ImageGalleryPageModel::registerRetry(const QString& path) {
    retries_.insert(path);
}

void ImageGalleryPageModel::unregisterRetry(const QString& path) {
    retries_.remove(path);
}

// Returns whether the key was consumed. Left on the first page is still consumed, although
// goToPage clamps -1 to 0 and does nothing.
bool ImageGalleryPageModel::handleViewerKey(int key) {
    if (TVRemoteKeys::isBackKey(key)) {
        // A system back key is reported as handled without calling exit here.
        if (!TVRemoteKeys::isSystemBackKey(key))
            exit();
        return true;
    }
    if (TVRemoteKeys::isSelectKey(key)) {
        const SourceItem* image = current();
        // A registered retry for the current image takes precedence over the controls. Otherwise
        // the top bar is offered the focus first, and the controls are toggled only if it does not
        // take it.
        if (image && retries_.contains(image->path)) {
            emit retryRequested(image->path);
            showControls();
        } else if (chrome_ && !chrome_->focusTopBarOnTV()) {
            chrome_->toggleControls();
        }
        return true;
    }
    switch (key) {
    case Qt::Key_Left:
        goToPage(currentIndex_ - 1);
        return true;
    case Qt::Key_Right:
        goToPage(currentIndex_ + 1);
        return true;
    case Qt::Key_Up:
        zoom(kZoomStep);
        return true;
    case Qt::Key_Down:
        zoom(1.0 / kZoomStep);
        return true;
    default:
        return false;
    }
}

void ImageGalleryPageModel::exit() {
    markViewerExit(*this);
    emit closeRequested();
}

void ImageGalleryPageModel::confirmDelete() {
    // deleteCurrent dereferences the current image at once, so it must not be started without one.
    if (current())
        spawn(deleteCurrent(), QStringLiteral("ImageGallery"));
}

QCoro::Task<> ImageGalleryPageModel::deleteCurrent() {
    QPointer<ImageGalleryPageModel> self(this);
    // A copy, because the list may change while the confirmation and the deletion are awaited. For
    // the same reason the row is searched again by path afterwards.
    const SourceItem image = *current();
    QCoro::Task<bool> deleting =
        confirmAndDeleteFile(this, sourceId_, image.path, image.title, directoryPath_);
    const bool deleted = co_await std::move(deleting);
    if (!self || !deleted)
        co_return;
    zooms_.remove(image.path);
    rotations_.remove(image.path);
    const int row = rowOf(image.path);
    if (row >= 0) {
        beginRemoveRows({}, row, row);
        images_.erase(images_.begin() + row);
        endRemoveRows();
        emit countChanged();
    }
    // Deleting the last of three images moves the index from 2 to 1. Deleting the middle one
    // leaves it at 1, which is now the following image, so currentIndexChanged is sent even when
    // the number stays the same.
    if (currentIndex_ >= count())
        currentIndex_ = std::max(0, count() - 1);
    emit currentIndexChanged();
    if (images_.empty()) {
        exit();
        co_return;
    }
    emit pageRequested(currentIndex_, false);
}

} // namespace kestro
