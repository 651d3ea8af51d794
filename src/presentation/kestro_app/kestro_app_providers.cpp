/*
 * Defines the slots through which the root view calls work owned by other subsystems. Each slot
 * holds just a name and a message saying who provides it, not a function of its own, so callers
 * test `exists` before they read one.
 */
#include "presentation/kestro_app/kestro_app_providers.h"

namespace kestro {

const Provider<PlayerStop> playerStopProvider{"playerStopProvider",
                                              "playerStopProvider is provided by the player"};
const Provider<PendingReportFlush> pendingReportFlushProvider{
    "pendingReportFlushProvider", "pendingReportFlushProvider is provided by the playback reports"};
const Provider<SmbStreamRestart> smbStreamRestartProvider{
    "smbStreamRestartProvider", "smbStreamRestartProvider is provided by the SMB stream server"};
const Provider<SmbConnectionsClear> smbConnectionsClearProvider{
    "smbConnectionsClearProvider", "smbConnectionsClearProvider is provided by the SMB sources"};
const Provider<WhatsNewOpener> whatsNewOpenerProvider{
    "whatsNewOpenerProvider", "whatsNewOpenerProvider is provided by the what's-new dialog"};

} // namespace kestro
