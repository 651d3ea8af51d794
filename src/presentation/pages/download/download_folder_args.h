#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestro {

// What a download folder page's route carries: the group it shows and, below the group's own
// level, the folder path within it ("Season 1", "Season 1/Extras"). Each level is a route.
struct DownloadFolderArgs {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QString groupKey MEMBER groupKey)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString subPath MEMBER subPath)
public:
    QString groupKey; // the group's relative path, or "root:" and an id
    QString name;     // the group's folder name
    QString subPath;  // empty at the group's own level

    bool operator==(const DownloadFolderArgs&) const = default;
};

} // namespace kestro

Q_DECLARE_METATYPE(kestro::DownloadFolderArgs)
