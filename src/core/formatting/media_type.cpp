/*
 * Maps each MediaType to a fixed, untranslated text made of the type name and the enumerator name.
 */
#include "core/formatting/media_type.h"

namespace kestro {

QString toString(MediaType type) {
    switch (type) {
    case MediaType::video:
        return QStringLiteral("MediaType.video");
    case MediaType::audio:
        return QStringLiteral("MediaType.audio");
    case MediaType::subtitle:
        return QStringLiteral("MediaType.subtitle");
    case MediaType::image:
        return QStringLiteral("MediaType.image");
    case MediaType::document:
        return QStringLiteral("MediaType.document");
    case MediaType::folder:
        return QStringLiteral("MediaType.folder");
    case MediaType::unknown:
        return QStringLiteral("MediaType.unknown");
    }
    // Reached only by a value outside the enumerators. Without a default label, compilers can warn
    // when a new enumerator lacks its case.
    return {};
}

} // namespace kestro
