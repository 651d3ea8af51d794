#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

#include "toolkit/state/provider_container.h"

namespace kestro {

// Work the root view hands to subsystems that join later. Each slot is provided by its
// subsystem; until then the root view checks `exists` and skips the step.
using PlayerStop = std::function<QCoro::Task<>()>;
using PendingReportFlush = std::function<QCoro::Task<>()>;
// Restart of the SMB stream server after a long background; answers its result text.
using SmbStreamRestart = std::function<QCoro::Task<QString>()>;
using SmbConnectionsClear = std::function<QCoro::Task<bool>()>;
// Opens the what's-new dialog with a changelog and its version.
using WhatsNewOpener = std::function<void(const QString& changelog, const QString& version)>;

extern const Provider<PlayerStop> playerStopProvider;
extern const Provider<PendingReportFlush> pendingReportFlushProvider;
extern const Provider<SmbStreamRestart> smbStreamRestartProvider;
extern const Provider<SmbConnectionsClear> smbConnectionsClearProvider;
extern const Provider<WhatsNewOpener> whatsNewOpenerProvider;

} // namespace kestro
