#pragma once

#include "toolkit/async/run_on.h"
#include "toolkit/async/thread_pools.h"
#include "toolkit/kestro_error.h"

namespace kestro {

// A failure of the image cache: a download, a file or the index.
class ImageCacheError : public KestroError {
public:
    using KestroError::KestroError;
};

// Where both image caches do their file work (folders, index clean-up).
inline QThreadPool& imageCacheFiles() {
    return threadPool(QStringLiteral("ImageCacheFiles"), 2);
}

} // namespace kestro
