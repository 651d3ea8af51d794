#include "toolkit/async/shared_future.h"

namespace kestro {

PromiseAbandonedError::PromiseAbandonedError()
    : KestroError(QStringLiteral("the promise was abandoned before it was settled")) {}

} // namespace kestro
