/*
 * Defines the focus manager's provider, whose factory reads no other provider.
 */
#include "domain/tv_focus/tv_focus_providers.h"

namespace kestro {

const Provider<TVFocusManager> tvFocusManagerProvider{
    "tvFocusManagerProvider",
    [](ProviderContainer&) { return std::make_shared<TVFocusManager>(); }};

} // namespace kestro
