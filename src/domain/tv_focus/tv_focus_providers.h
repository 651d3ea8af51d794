#pragma once

#include "domain/tv_focus/tv_focus_manager.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// The app's one focus manager, made at first read; views read it without watching it.
extern const Provider<TVFocusManager> tvFocusManagerProvider;

} // namespace kestro
