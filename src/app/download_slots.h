#pragma once

namespace kestro {

class ProviderContainer;

// Fills the slots the downloads subsystem serves (the player's manager, the home grid's
// downloads card, the title page's download) over one manager made now; the manager's queue
// begins with beginDownloads, after the first frame. Without a database nothing is provided.
void provideDownloadSlots(ProviderContainer& container);
void beginDownloads(ProviderContainer& container);

} // namespace kestro
