#include "data/database/builtin_danmaku_servers.h"

namespace kestro {

namespace {
QString baseUrlOf(const char* host) {
    const QString name = QString::fromUtf8(host);
    if (name.isEmpty())
        return {};
    return QStringLiteral("https://") + name + QStringLiteral("/api/v2");
}
} // namespace

QString builtinDandanplayBaseUrl() {
    return baseUrlOf(KESTRO_DANDANPLAY_HOST);
}
QString builtinDanmuApiBaseUrl() {
    return baseUrlOf(KESTRO_DANMU_API_HOST);
}

} // namespace kestro
