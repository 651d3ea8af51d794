#include "domain/danmaku/danmaku_providers.h"

namespace kestro {

const Provider<DanmakuServerRepository> danmakuServerRepositoryProvider{
    "danmakuServerRepositoryProvider",
    "danmakuServerRepositoryProvider is provided by the danmaku subsystem"};

const Provider<DanmakuNotifier> danmakuProvider{
    "danmakuProvider", "danmakuProvider is provided by the danmaku subsystem"};

const Provider<DanmakuServersStream> danmakuServersProvider{
    "danmakuServersProvider", "danmakuServersProvider is provided by the danmaku subsystem"};

} // namespace kestro
