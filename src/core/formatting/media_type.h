#pragma once

#include <QString>

namespace kestro {

// The kind of one entry of a folder listing.
enum class MediaType { video, audio, subtitle, image, document, folder, unknown };

QString toString(MediaType type); // "MediaType.video"

} // namespace kestro
