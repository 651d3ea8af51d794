#include "player/native/asset_loader.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace kestro::velune {

namespace {
const QString kAssetScheme = QStringLiteral("asset://");
const QString kAssetFolder = QStringLiteral(":/assets");
} // namespace

QString AssetLoader::encodeAssetKey(const QString& uri) {
    const qsizetype at = uri.lastIndexOf(kAssetScheme);
    QString key = at < 0 ? uri : uri.mid(at + kAssetScheme.size());
    if (key.startsWith(QLatin1Char('/')))
        key.remove(0, 1);
    QStringList segments = key.split(QLatin1Char('/'));
    for (QString& segment : segments)
        segment = QString::fromLatin1(QUrl::toPercentEncoding(segment, "!*'()"));
    return segments.join(QLatin1Char('/'));
}

QString AssetLoader::load(const QString& uri) {
    // Resources keep their files' own names, so the key is looked up decoded.
    const QString path = QDir::cleanPath(kAssetFolder + QLatin1Char('/') +
                                         QUrl::fromPercentEncoding(encodeAssetKey(uri).toUtf8()));
    if (path.startsWith(kAssetFolder + QLatin1Char('/')) && QFileInfo(path).isFile())
        return path;
    throw AssetNotFoundError(QStringLiteral("Unable to load asset: ") + path);
}

} // namespace kestro::velune
