#pragma once

#include "toolkit/state/provider_container.h"

namespace kestro {

class StreamingSidecarLoader;
class SubtitleNotifier;
class SubtitleStyleNotifier;
struct TextureOsdProvider;

// The one subtitle holder for the shared player; it outlives player screens.
extern const Provider<SubtitleNotifier> subtitleProvider;
// The user's subtitle style over the preferences store.
extern const Provider<SubtitleStyleNotifier> subtitleStyleProvider;
// The process's one streamed-sidecar loader; it reads the source byte loader at each download.
extern const Provider<StreamingSidecarLoader> streamingSidecarLoaderProvider;
// What the player screen's texture OSD layer listens to; nothing publishes a layer here.
extern const Provider<TextureOsdProvider> textureOsdProvider;

} // namespace kestro
