/*
 * Sorts image references by their prefix and supplies what is needed to load them: a file path, a
 * decode width and a versioned URL. The functions keep no state between calls, and a caller is
 * expected to classify a reference first, since thumbnailLocalFilePath() does not check that it is
 * local.
 */
#include "presentation/widgets/media/thumbnail_reference.h"

#include <QUrlQuery>
#include <algorithm>
#include <cmath>

#include "domain/thumbnail/thumbnail_path_helper.h"

namespace kestro {

namespace {
constexpr int kMaxDecodeWidth = 1280;
const QString kFileScheme = QStringLiteral("file://");
} // namespace

ThumbnailReferenceKind thumbnailReferenceKind(const QString& reference) {
    if (reference.isEmpty())
        return ThumbnailReferenceKind::none;
    if (reference.startsWith(QLatin1String("http://")) ||
        reference.startsWith(QLatin1String("https://")))
        return ThumbnailReferenceKind::network;
    static const QLatin1String localPrefixes[] = {
        QLatin1String("/"), QLatin1String("file://"), QLatin1String("thumbnails/"),
        QLatin1String("hero_screenshots/"), QLatin1String("emby_thumbnails/")};
    // The match is case-sensitive and looks at the start only, so a folder name further inside a
    // reference does not count.
    for (const QLatin1String prefix : localPrefixes) {
        if (reference.startsWith(prefix))
            return ThumbnailReferenceKind::local;
    }
    return ThumbnailReferenceKind::none;
}

QString thumbnailLocalFilePath(const QString& reference) {
    if (reference.isEmpty())
        return {};
    if (reference.startsWith(kFileScheme))
        return reference.mid(kFileScheme.size());
    try {
        return ThumbnailPathHelper::toAbsolutePathSync(reference);
    } catch (...) {
        return reference;
    }
}

int thumbnailDecodeWidth(double boxWidth, double devicePixelRatio) {
    // Written as a negation so that NaN ends here too, along with zero and negative widths.
    if (!(boxWidth > 0.0))
        return 0;
    // A ratio below 1 counts as 1. A box of 100.3 at 1.5 gives 150.45, so 151; a box of 1000 at 2
    // gives 2000, so 1280. The limit is applied before the cast, which keeps huge widths within
    // int.
    const double pixels = std::ceil(boxWidth * std::max(devicePixelRatio, 1.0));
    return static_cast<int>(std::min(pixels, double(kMaxDecodeWidth)));
}

QUrl thumbnailLocalSource(const QString& filePath, int fileVersion, int thumbnailVersion) {
    QUrl url = QUrl::fromLocalFile(filePath);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("v"),
                       QStringLiteral("%1-%2").arg(fileVersion).arg(thumbnailVersion));
    url.setQuery(query);
    return url;
}

} // namespace kestro
