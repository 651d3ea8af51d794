#include "presentation/providers/home_providers.h"

namespace kestro {

const Provider<ValueNotifier<std::optional<QString>>> heroBackdropUrlProvider{
    "heroBackdropUrlProvider", [](ProviderContainer&) {
        return std::make_shared<ValueNotifier<std::optional<QString>>>(std::nullopt);
    }};

} // namespace kestro
