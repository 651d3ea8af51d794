#pragma once

#include <QString>

namespace kestro {

// What a media item is; the JSON form of a value is its name.
enum class MediaKind {
    movie,
    series,
    season,
    episode,
    musicAlbum,
    musicTrack,
    musicArtist,
    photo,
    liveChannel,
    folder,
    collection,
    unknown
};

enum class MediaPersonKind { actor, director, writer, producer, guestStar, composer, other };

enum class MediaMarkerKind { chapter, introStart, introEnd, creditsStart, creditsEnd, unknown };

QString toWire(MediaKind kind); // "episode"
QString toWire(MediaPersonKind kind);
QString toWire(MediaMarkerKind kind);
QString toString(MediaKind kind); // "MediaKind.episode"
QString toString(MediaPersonKind kind);
QString toString(MediaMarkerKind kind);

} // namespace kestro
