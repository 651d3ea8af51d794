#pragma once

#include <QString>
#include <optional>

#include "core/formatting/media_type.h"

namespace kestro {

// File-type tests by extension; extensions compare in lower case.
namespace FileExtensions {

// The text after the last "." in lower case (empty when the name ends with "."); nothing when
// the name holds no ".".
std::optional<QString> extensionOf(const QString& name);

// A name without "." is neither video nor audio.
bool isVideo(const QString& name);
bool isAudio(const QString& name);

// These test the last "."-separated segment, so a name without "." is tested whole: the bare name
// "png" counts as an image.
bool isImage(const QString& name);
bool isSubtitle(const QString& name);
bool isDocument(const QString& name);
bool isAnimatedImage(const QString& name);
bool isVectorImage(const QString& name);

// A video name without its last extension; any other name unchanged.
QString stripVideoExtension(const QString& name);

} // namespace FileExtensions

// The type of a folder-listing entry from its name, the first test that holds winning: video,
// audio, subtitle, image, document; otherwise unknown.
MediaType mediaTypeOfFileName(const QString& title);

} // namespace kestro
