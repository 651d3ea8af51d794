/*
 * Names the media, person and marker kinds by using the enum value as an index into a parallel
 * array. toWire gives the bare name, and toString puts the enum's name in front of it.
 */
#include "domain/media/media_kind.h"

#include <array>

namespace kestro {

namespace {
// Order must match the enum: episode has value 3 and finds the fourth name. An enumerator inserted
// without its name here shifts those after it.
constexpr std::array kMediaKindNames{"movie",       "series",     "season",      "episode",
                                     "musicAlbum",  "musicTrack", "musicArtist", "photo",
                                     "liveChannel", "folder",     "collection",  "unknown"};
constexpr std::array kPersonKindNames{"actor",     "director", "writer", "producer",
                                      "guestStar", "composer", "other"};
constexpr std::array kMarkerKindNames{"chapter",      "introStart", "introEnd",
                                      "creditsStart", "creditsEnd", "unknown"};

// The index is unchecked, so value must be a declared enumerator.
template <typename Names, typename Enum> QString nameOf(const Names& names, Enum value) {
    return QString::fromLatin1(names[static_cast<std::size_t>(value)]);
}
} // namespace

QString toWire(MediaKind kind) {
    return nameOf(kMediaKindNames, kind);
}
QString toWire(MediaPersonKind kind) {
    return nameOf(kPersonKindNames, kind);
}
QString toWire(MediaMarkerKind kind) {
    return nameOf(kMarkerKindNames, kind);
}
QString toString(MediaKind kind) {
    return QStringLiteral("MediaKind.") + toWire(kind);
}
QString toString(MediaPersonKind kind) {
    return QStringLiteral("MediaPersonKind.") + toWire(kind);
}
QString toString(MediaMarkerKind kind) {
    return QStringLiteral("MediaMarkerKind.") + toWire(kind);
}

} // namespace kestro
