#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

namespace kestro {

struct MediaItem;

// What a poster card of a media-server item draws, fixed when the card is made.
struct CardData {
    QString title;
    // The poster, else the thumbnail.
    std::optional<QString> imageUrl;
    bool isPlayed = false;
    bool isFavorite = false;
    std::optional<int> year;
    std::optional<double> rating;
    // 0 to 1.
    std::optional<double> progress;

    // Progress only with `showProgress`: the watched fraction when above 0, else the resume
    // position over the duration in whole milliseconds when both are positive.
    static CardData fromMediaItem(const MediaItem& item, bool showProgress = false);

    // The year and the rating (one decimal) joined by "  ·  ", leaving out what is missing.
    QString subtitle() const;
    // The card as the QML card reads it: title, imageUrl, isPlayed, isFavorite, subtitle,
    // progress (0 without one).
    QVariantMap toVariantMap() const;

    bool operator==(const CardData&) const = default;
};

} // namespace kestro
