#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestro {

class ProviderContainer;

// The storage row: the thumbnail caches' size, measured again when the page opens, and their
// clear after a question.
class CacheSettingsTileModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)

public:
    explicit CacheSettingsTileModel(QObject* parent = nullptr);

    QString sizeText() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void openClearDialog();

signals:
    void changed();

private:
    ProviderContainer& container() const;
    QCoro::Task<> confirmAndClear();

    bool started_ = false;
};

// Deletes the saved thumbnails and forgets every media reference's thumbnail, under the
// thumbnail service's cache lock so that no save runs between the two; the first step that
// fails ends the clear. Hero images, downloads and logs stay.
QCoro::Task<> clearThumbnailCaches(ProviderContainer& ref);

} // namespace kestro
