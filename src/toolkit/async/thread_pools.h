#pragma once

#include <QString>
#include <QStringList>
#include <QThreadPool>

#include "toolkit/toolkit_export.h"

namespace kestro {

// The process's named worker pools. The first call with a name makes the pool with at most
// `maxThreads` threads; later calls answer the same pool. Pools live for the process.
KESTRO_TOOLKIT_EXPORT QThreadPool& threadPool(const QString& name, int maxThreads);

// "name (max N)" of each pool made so far, in the order they were made: for diagnostics.
KESTRO_TOOLKIT_EXPORT QStringList threadPoolNames();

} // namespace kestro
