/*
 * Supplies the default refresh: nothing to do, and no counts.
 */
#include "domain/sources/source_adapter.h"

namespace kestro {

QCoro::Task<RefreshResult> SourceAdapter::refresh() { co_return RefreshResult{}; }

} // namespace kestro
