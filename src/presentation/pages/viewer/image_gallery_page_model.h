#pragma once

#include <QAbstractListModel>
#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "domain/sources/source_item.h"
#include "domain/sources/webdav/webdav_client.h"
#include "presentation/pages/viewer/viewer_args.h"
#include "presentation/pages/viewer/viewer_chrome.h"

namespace kestro {

// The image gallery's state: the pictures (one row each, deletions remove rows), the one on
// screen, each picture's zoom (1 to 5) and quarter turns, and which pictures show a load error,
// so that select retries them. Its keys come from the frame's body.
class ImageGalleryPageModel : public QAbstractListModel, public ViewerKeyHandler {
    Q_OBJECT
    QML_ELEMENT
    // The route's ImageViewerArgs; read once.
    Q_PROPERTY(QVariant args READ args WRITE setArgs NOTIFY argsChanged)
    Q_PROPERTY(kestro::ViewerChrome* chrome READ chrome WRITE setChrome NOTIFY chromeChanged)
    Q_PROPERTY(QString sourceId READ sourceId NOTIFY argsChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(QString title READ title NOTIFY currentIndexChanged)
    // "3 / 12".
    Q_PROPERTY(QString indicatorText READ indicatorText NOTIFY currentIndexChanged)
    Q_PROPERTY(qint64 maxPictureBytes READ maxPictureBytes CONSTANT)
public:
    // A picture is read whole into memory: no larger than the WebDAV client reads at all.
    static constexpr qint64 kMaxPictureBytes = WebDavClient::kMaxReadBytes;
    static constexpr double kMinZoom = 1.0;
    static constexpr double kMaxZoom = 5.0;
    static constexpr double kZoomStep = 1.4;

    enum Role { TitleRole = Qt::UserRole + 1, PathRole, QuarterTurnsRole, ZoomRole };

    explicit ImageGalleryPageModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QVariant& args() const { return args_; }
    void setArgs(const QVariant& args);
    ViewerChrome* chrome() const { return chrome_; }
    void setChrome(ViewerChrome* chrome);
    const QString& sourceId() const { return sourceId_; }
    int count() const { return int(images_.size()); }
    int currentIndex() const { return currentIndex_; }
    QString title() const;
    QString indicatorText() const;
    qint64 maxPictureBytes() const { return kMaxPictureBytes; }

    // The width pictures decode at: the screen's longest side in pixels, within 1080 to 4096.
    Q_INVOKABLE static int decodeWidth(qreal screenWidth, qreal screenHeight, qreal pixelRatio);

    // The pager settled on a page.
    Q_INVOKABLE void pageChanged(int index);
    Q_INVOKABLE void goToPage(int index);
    // Multiplies the zoom of the picture on screen, within 1 to 5.
    Q_INVOKABLE void zoom(double factor);
    Q_INVOKABLE void rotateRight();
    // A page's picture came on screen; from then its zoom exists.
    Q_INVOKABLE void pageBuilt(const QString& path);
    // A pinch or the wheel on a page.
    Q_INVOKABLE void setZoomOf(const QString& path, double scale);
    Q_INVOKABLE double zoomOf(const QString& path) const;
    // While a page shows its load error, select on the page retries it.
    Q_INVOKABLE void registerRetry(const QString& path);
    Q_INVOKABLE void unregisterRetry(const QString& path);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void exit();

    bool handleViewerKey(int key) override;

signals:
    void argsChanged();
    void chromeChanged();
    void countChanged();
    void currentIndexChanged();
    // Moves the pager, over 260 ms when `animated`.
    void pageRequested(int index, bool animated);
    // The page of `path` reads its picture again.
    void retryRequested(const QString& path);
    void closeRequested();

private:
    QCoro::Task<> deleteCurrent();
    const SourceItem* current() const;
    int rowOf(const QString& path) const;
    void showControls();

    QVariant args_;
    QPointer<ViewerChrome> chrome_;
    QString sourceId_;
    QString directoryPath_;
    std::vector<SourceItem> images_;
    int currentIndex_ = 0;
    QHash<QString, double> zooms_;
    QHash<QString, int> rotations_;
    QSet<QString> retries_;
};

} // namespace kestro
