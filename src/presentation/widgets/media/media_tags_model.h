#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kestro {

class MediaTagsStream;

// The tag chips of a media card: the first three tags of the media reference, each a map of
// "name" and "colorHex", following the database; none while they load or when they fail.
class MediaTagsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString mediaRefId READ mediaRefId WRITE setMediaRefId NOTIFY changed)
    Q_PROPERTY(QVariantList tags READ tags NOTIFY changed)
public:
    static constexpr int kShownTags = 3;

    explicit MediaTagsModel(QObject* parent = nullptr);

    const QString& mediaRefId() const { return mediaRefId_; }
    void setMediaRefId(const QString& id);
    QVariantList tags() const;

signals:
    void changed();

private:
    QString mediaRefId_;
    QPointer<MediaTagsStream> stream_;
    QMetaObject::Connection connection_;
};

} // namespace kestro
