#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "toolkit/state/notifier.h"

namespace kestro {

class ThumbnailUrlEntry;

// The registry lookups of a media card's thumbnail: the freshest stored thumbnail of the media
// reference (the caller's `thumbnailUrl` while that loads, fails or is none) and whether a
// thumbnail is being made for it. Follows both while the reference stays the same.
class MediaThumbnailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString mediaRefId READ mediaRefId WRITE setMediaRefId NOTIFY mediaRefIdChanged)
    Q_PROPERTY(QString thumbnailUrl READ thumbnailUrl WRITE setThumbnailUrl NOTIFY changed)
    Q_PROPERTY(QString reference READ reference NOTIFY changed)
    Q_PROPERTY(bool generating READ generating NOTIFY changed)

public:
    explicit MediaThumbnailModel(QObject* parent = nullptr);

    const QString& mediaRefId() const { return mediaRefId_; }
    void setMediaRefId(const QString& id);
    const QString& thumbnailUrl() const { return thumbnailUrl_; }
    void setThumbnailUrl(const QString& url);

    QString reference() const;
    bool generating() const;

signals:
    void mediaRefIdChanged();
    void changed();

private:
    void watch();

    QString mediaRefId_;
    QString thumbnailUrl_;
    QPointer<ThumbnailUrlEntry> stored_;
    QPointer<ValueNotifier<bool>> generating_;
    QMetaObject::Connection storedConnection_;
    QMetaObject::Connection generatingConnection_;
};

} // namespace kestro
