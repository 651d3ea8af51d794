#pragma once

#include <vector>

#include "domain/danmaku/danmaku_services.h"
#include "toolkit/state/async_value.h"
#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

using DanmakuServersStream = Notifier<AsyncValue<std::vector<DanmakuServerEntry>>>;

// Slots the danmaku subsystem provides.
extern const Provider<DanmakuServerRepository> danmakuServerRepositoryProvider;
extern const Provider<DanmakuNotifier> danmakuProvider;
extern const Provider<DanmakuServersStream> danmakuServersProvider;

// Fills the three slots over the registry's library and vault, adds the comment servers to the
// credential sweeper's owners, and schedules the comment-cache janitor. Without a library it
// does nothing. Call once per registry, before the sweeper is first read.
void installDanmaku(ProviderContainer& container);

} // namespace kestro
