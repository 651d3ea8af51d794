#pragma once

#include "toolkit/async/run_on.h"
#include "toolkit/kestro_error.h"

namespace kestro {

// A failure of the image cache: a download, a file or the index.
class ImageCacheError : public KestroError {
public:
    using KestroError::KestroError;
};

} // namespace kestro
