/*
 * Collects the build's base URLs and tokens under their server ids and looks them up by id.
 */
#include "domain/danmaku/danmaku_builtin_servers.h"

#include "data/database/builtin_danmaku_servers.h"

namespace kestro {

DanmakuBuiltinServers DanmakuBuiltinServers::fromBuild() {
    DanmakuBuiltinServers built;
    built.servers[QStringLiteral("dandanplay")] = {
        builtinDandanplayBaseUrl(), QString::fromLatin1(KESTRO_DANDANPLAY_TOKEN)};
    built.servers[QStringLiteral("danmu_api")] = {builtinDanmuApiBaseUrl(),
                                                  QString::fromLatin1(KESTRO_DANMU_API_TOKEN)};
    return built;
}

DanmakuBuiltinServers& DanmakuBuiltinServers::instance() {
    // Filled on the first call; later calls get the same mutable object, so a replaced entry is
    // seen by every later lookup through it.
    static DanmakuBuiltinServers settings = fromBuild();
    return settings;
}

DanmakuBuiltinServer DanmakuBuiltinServers::of(const QString& id) const {
    const auto found = servers.find(id);
    // Looks up without inserting.
    return found == servers.end() ? DanmakuBuiltinServer{} : found->second;
}

} // namespace kestro
