#pragma once

#include "data/models/media_source.h"

namespace kestro {

// The source's configuration as the kind's typed record: through the source registry, else by
// the kind's own reader (MediaSource::configByKind). Throws the reader's error, or
// ConfigTypeError when the kind's record is not a T. Defined for the six configuration records.
template <typename T> T typedConfigOf(const MediaSource& source);

} // namespace kestro
