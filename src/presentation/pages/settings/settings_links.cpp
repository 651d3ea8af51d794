#include "presentation/pages/settings/settings_rules.h"

namespace kestro {

// Only this file sees the build's privacy base, so that changing it rebuilds one file.
QString privacyBaseUrl() {
    return QStringLiteral(KESTRO_PRIVACY_BASE_URL);
}

} // namespace kestro
