#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "domain/sources/source_item.h"

namespace kestro {

// What the image gallery's route carries.
struct ImageViewerArgs {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QString sourceId MEMBER sourceId)
    Q_PROPERTY(int startIndex MEMBER startIndex)
    Q_PROPERTY(QString directoryPath MEMBER directoryPath)
public:
    QString sourceId;
    // The pictures to page through, in listing order.
    std::vector<SourceItem> images;
    // The picture shown first.
    int startIndex = 0;
    // The folder browsed, whose listing is renewed after a deletion.
    QString directoryPath;

    bool operator==(const ImageViewerArgs&) const = default;
};

// What the PDF viewer's route carries.
struct PdfViewerArgs {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QString sourceId MEMBER sourceId)
    Q_PROPERTY(QString directoryPath MEMBER directoryPath)
public:
    QString sourceId;
    SourceItem item;
    QString directoryPath;

    bool operator==(const PdfViewerArgs&) const = default;
};

} // namespace kestro

Q_DECLARE_METATYPE(kestro::ImageViewerArgs)
Q_DECLARE_METATYPE(kestro::PdfViewerArgs)
