#pragma once

#include <QString>
#include <optional>

#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// The image the home screen's ambient backdrop shows: the one the continue-watching section
// has on screen; none without one.
extern const Provider<ValueNotifier<std::optional<QString>>> heroBackdropUrlProvider;

} // namespace kestro
