/*
 * Reduces a media item to the plain values a poster card draws and formats them for QML. Missing
 * values stay empty optionals until the map is built, where a missing image becomes an empty
 * string and missing progress becomes 0.
 */
#include "presentation/widgets/media/card_data.h"

#include <QStringList>
#include <algorithm>
#include <chrono>

#include "domain/media/media_item.h"

namespace kestro {

namespace {

std::optional<double> progressOf(const MediaItem& item) {
    // The value is used as a fraction, so 1.2 is cut to 1.0. A stored 0 does not end the search:
    // the resume position below may still give progress.
    if (item.watchedPercent && *item.watchedPercent > 0)
        return std::clamp(*item.watchedPercent, 0.0, 1.0);
    if (item.resumePosition && item.duration) {
        using std::chrono::duration_cast;
        using std::chrono::milliseconds;
        const auto position = duration_cast<milliseconds>(*item.resumePosition).count();
        const auto total = duration_cast<milliseconds>(*item.duration).count();
        // Testing the total also keeps the division from meeting zero. A position of 30000 in
        // 120000 gives 0.25, and one past the end gives 1.0.
        if (position > 0 && total > 0)
            return std::clamp(double(position) / double(total), 0.0, 1.0);
    }
    return std::nullopt;
}

} // namespace

CardData CardData::fromMediaItem(const MediaItem& item, bool showProgress) {
    CardData data;
    data.title = item.title;
    data.imageUrl = item.images.posterUrl ? item.images.posterUrl : item.images.thumbUrl;
    data.isPlayed = item.isPlayed;
    data.isFavorite = item.isFavorite;
    data.year = item.productionYear;
    data.rating = item.communityRating;
    if (showProgress)
        data.progress = progressOf(item);
    return data;
}

QString CardData::subtitle() const {
    QStringList parts;
    if (year)
        parts << QString::number(*year);
    if (rating)
        parts << QString::number(*rating, 'f', 1);
    return parts.join(QStringLiteral("  ·  "));
}

QVariantMap CardData::toVariantMap() const {
    return {{QStringLiteral("title"), title},
            {QStringLiteral("imageUrl"), imageUrl.value_or(QString())},
            {QStringLiteral("isPlayed"), isPlayed},
            {QStringLiteral("isFavorite"), isFavorite},
            {QStringLiteral("subtitle"), subtitle()},
            {QStringLiteral("progress"), progress.value_or(0.0)}};
}

} // namespace kestro
