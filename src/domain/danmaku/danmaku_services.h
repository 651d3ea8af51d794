#pragma once

namespace kestro {

// The comment-overlay services the registry holds; the danmaku subsystem defines them.
class DanmakuNotifier;
class DanmakuServerRepository;
struct DanmakuServerEntry;

} // namespace kestro
