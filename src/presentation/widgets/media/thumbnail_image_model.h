#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "presentation/widgets/media/thumbnail_reference.h"

namespace kestro {

// What ThumbnailImage.qml draws for one image reference: the Image source (through the image
// cache for network addresses, the file with its version for local ones) and its decode width.
// The file is looked at only when the reference changes; a newer modification time than the one
// seen before raises the file version, and a raised thumbnail version renews every local source.
class ThumbnailImageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(qreal boxWidth READ boxWidth WRITE setBoxWidth NOTIFY sourceChanged)
    Q_PROPERTY(qreal devicePixelRatio READ devicePixelRatio WRITE setDevicePixelRatio
                   NOTIFY sourceChanged)
    Q_PROPERTY(bool network READ network NOTIFY sourceChanged)
    Q_PROPERTY(bool local READ local NOTIFY sourceChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
    Q_PROPERTY(int sourceWidth READ sourceWidth NOTIFY sourceChanged)
    Q_PROPERTY(int fileVersion READ fileVersion NOTIFY sourceChanged)

public:
    explicit ThumbnailImageModel(QObject* parent = nullptr);

    const QString& path() const { return path_; }
    void setPath(const QString& path);
    qreal boxWidth() const { return boxWidth_; }
    void setBoxWidth(qreal width);
    qreal devicePixelRatio() const { return devicePixelRatio_; }
    void setDevicePixelRatio(qreal ratio);

    bool network() const { return kind_ == ThumbnailReferenceKind::network; }
    bool local() const { return kind_ == ThumbnailReferenceKind::local; }
    // Empty when the reference is neither kind: the placeholder shows.
    QUrl source() const;
    int sourceWidth() const { return thumbnailDecodeWidth(boxWidth_, devicePixelRatio_); }
    int fileVersion() const { return fileVersion_; }

signals:
    void pathChanged();
    void sourceChanged();

private:
    void checkFileModification();

    QString path_;
    ThumbnailReferenceKind kind_ = ThumbnailReferenceKind::none;
    QString localPath_;
    qreal boxWidth_ = 0.0;
    qreal devicePixelRatio_ = 1.0;
    int fileVersion_ = 0;
    std::optional<QDateTime> lastModified_;
};

} // namespace kestro
