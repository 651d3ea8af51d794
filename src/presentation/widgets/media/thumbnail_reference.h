#pragma once

#include <QString>
#include <QUrl>

namespace kestro {

// What a stored or given image reference names.
enum class ThumbnailReferenceKind { none, network, local };

// An http(s) address is network; an absolute path, a "file://" URI and the three relative
// folders the thumbnail services write ("thumbnails/", "hero_screenshots/",
// "emby_thumbnails/") are local; anything else (say "network_thumbnails/…") is neither.
ThumbnailReferenceKind thumbnailReferenceKind(const QString& reference);

// The file a local reference names. A "file://" reference is stored unescaped, so its path is
// the text after those seven characters; anything else goes through the path helper, and
// stays as it is when the helper cannot resolve it yet.
QString thumbnailLocalFilePath(const QString& reference);

// The decode width of an image in a box: box width × pixel ratio, at most 1280 pixels.
int thumbnailDecodeWidth(double boxWidth, double devicePixelRatio);

// The Image source of a local file: the file URL with "v=<file version>-<thumbnail version>",
// so that either counter's rise makes a new image instead of a cached one.
QUrl thumbnailLocalSource(const QString& filePath, int fileVersion, int thumbnailVersion);

} // namespace kestro
