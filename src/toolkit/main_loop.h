#pragma once

#include <functional>

#include "toolkit/toolkit_export.h"

namespace kestro {

// Runs `work` on the application's main thread on a later turn of its loop, as channel replies
// and events are delivered.
KESTRO_TOOLKIT_EXPORT void postToMainLoop(std::function<void()> work);

} // namespace kestro
