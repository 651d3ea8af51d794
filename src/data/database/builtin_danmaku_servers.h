#pragma once

#include <QString>

namespace kestro {

// Base URLs of the two built-in comment servers: "https://" + host + "/api/v2", from the
// build settings KESTRO_DANDANPLAY_HOST and KESTRO_DANMU_API_HOST. Empty when the host is not
// configured; such a server is shown as not configured.
QString builtinDandanplayBaseUrl();
QString builtinDanmuApiBaseUrl();

} // namespace kestro
